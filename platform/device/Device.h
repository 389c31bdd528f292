#pragma once

// The simulated phone as a place on disk: one device directory holds everything that outlives an
// application's process — each installed application's sandbox, the keychain, the pasteboards,
// the photo album and the device's identifiers:
//
//   <deviceDir>/apps/<bundleId>/      sandbox root of an application (Foundation fills it)
//   <deviceDir>/keychain/             keychain items (see Keychain); survive deleting an app
//   <deviceDir>/pasteboards/          one file per pasteboard (see PasteboardStore)
//   <deviceDir>/photos/               the photo album (see PhotoAlbum)
//   <deviceDir>/identity/             vendor identifiers (see identifierForVendor)
//
// Nothing here assumes that two applications share memory: what they exchange goes through those
// files, so a second Device object on the same directory — in this process or another — sees the
// same pasteboards and keychain. What only the simulator sets (the network, the camera) lives in
// memory, in this object.
//
// The process has one current device, set by the phone, the simulator or a test; the platform's
// shared entry points (UIPasteboard::generalPasteboard, SecItemAdd, Reachability, OpenUDID)
// answer for it. Until one is set, a scratch device in a fresh temporary folder answers, and that
// folder is removed when the process ends.
//
//   auto device = Device::create(dir);
//   Device::setCurrent(device.value());
//   device.value()->installApplication("com.qh.fieldlark");

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/Forward.h"
#include "platform/foundation/Result.h"

namespace platform {

class Device : public std::enable_shared_from_this<Device> {
public:
    // Makes the directory and its folders where they are missing.
    static Result<std::shared_ptr<Device>> create(std::filesystem::path directory);
    static std::shared_ptr<Device> current();
    // From now on the program makes its files and folders owner-only (0600, 0700): every device
    // does it when made, and a program that writes into a device directory before the device is
    // made (the simulator's lock and settings) does it first.
    static void makeFilesOwnerOnly();
    // A null device puts the scratch device back.
    static void setCurrent(std::shared_ptr<Device> device);

    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const std::filesystem::path& directory() const { return directory_; }

    // Applications. A bundle identifier must be a plain file name (no "/", not "." or "..").
    static bool isValidBundleIdentifier(const std::string& bundleIdentifier);
    // <deviceDir>/apps/<bundleId>; an error for an invalid identifier.
    Result<std::filesystem::path> sandboxRootForBundleIdentifier(const std::string& bundleIdentifier) const;
    // Makes the sandbox root and answers it.
    Result<std::filesystem::path> installApplication(const std::string& bundleIdentifier);
    // Removes the sandbox with everything in it. The keychain, the pasteboards and the album stay.
    Result<void> deleteApplication(const std::string& bundleIdentifier);
    bool isApplicationInstalled(const std::string& bundleIdentifier) const;
    // Sorted.
    std::vector<std::string> installedApplications() const;

    // The identifier this device gives every application of one vendor (the bundle identifier
    // without its last component): upper-case 8-4-4-4-12, made on first request and kept in
    // <deviceDir>/identity/vendors.plist. Empty for an invalid bundle identifier or when the
    // store cannot be written.
    std::string identifierForVendor(const std::string& bundleIdentifier) const;

    // What a restart of the phone drops: the pasteboards that are not persistent.
    void restart();

    // Services.
    const std::shared_ptr<PasteboardStore>& pasteboardStore() const { return pasteboards_; }
    Keychain& keychain() const { return *keychain_; }
    NetworkMonitor& network() const { return *network_; }
    const std::shared_ptr<NetworkMonitor>& networkMonitor() const { return network_; }
    PhotoAlbum& photoAlbum() const { return *photoAlbum_; }
    PhotoPicker& photoPicker() const { return *photoPicker_; }

private:
    explicit Device(std::filesystem::path directory);
    static std::shared_ptr<Device> scratchDevice();

    std::filesystem::path directory_;
    std::shared_ptr<PasteboardStore> pasteboards_;
    std::shared_ptr<Keychain> keychain_;
    std::shared_ptr<NetworkMonitor> network_;
    std::shared_ptr<PhotoAlbum> photoAlbum_;
    std::shared_ptr<PhotoPicker> photoPicker_;
};

} // namespace platform
