#include "platform/device/Device.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/device/Keychain.h"
#include "platform/device/NSPropertyListSerialization.h"
#include "platform/device/NetworkMonitor.h"
#include "platform/device/PasteboardStore.h"
#include "platform/device/PhotoAlbum.h"
#include "platform/device/PhotoPicker.h"
#include "platform/device/detail/DeviceFiles.h"
#include "platform/foundation/FileError.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSUUID.h"

namespace platform {

namespace {

// The folder of the scratch device, removed with everything in it when the process ends.
struct ScratchFolder {
    std::filesystem::path path;
    ~ScratchFolder()
    {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};

std::mutex& currentMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Device>& currentSlot()
{
    static std::shared_ptr<Device> slot;
    return slot;
}

// The vendor of a bundle identifier: all its components but the last.
std::string vendorOf(const std::string& bundleIdentifier)
{
    auto dot = bundleIdentifier.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return bundleIdentifier;
    return bundleIdentifier.substr(0, dot);
}

NSError invalidIdentifierError(const std::string& bundleIdentifier)
{
    return NSError::errorWithDomain(NSCocoaErrorDomain, NSFileNoSuchFileError,
        { { NSLocalizedDescriptionKey, "not a bundle identifier: " + bundleIdentifier } });
}

} // namespace

Device::Device(std::filesystem::path directory)
    : directory_(std::move(directory))
    , pasteboards_(PasteboardStore::create(directory_ / "pasteboards"))
    , keychain_(Keychain::create(directory_ / "keychain"))
    , network_(NetworkMonitor::create())
    , photoAlbum_(PhotoAlbum::create(directory_ / "photos"))
    , photoPicker_(PhotoPicker::create(photoAlbum_))
{
}

Device::~Device() = default;

Result<std::shared_ptr<Device>> Device::create(std::filesystem::path directory)
{
    // The device directory holds every application's secrets: it and everything made in it are
    // the user's alone; the folders a device of an earlier run made more open are closed.
    makeFilesOwnerOnly();
    std::shared_ptr<Device> device(new Device(std::move(directory)));
    if (Result<void> made = detail::createDirectories(device->directory_); made.hasError())
        return made.error();
    std::error_code ignored;
    std::filesystem::permissions(device->directory_, std::filesystem::perms::owner_all,
        std::filesystem::perm_options::replace, ignored);
    for (const char* folder : { "apps", "keychain", "pasteboards", "photos", "identity" }) {
        if (Result<void> made = detail::createDirectories(device->directory_ / folder); made.hasError())
            return made.error();
        std::filesystem::permissions(device->directory_ / folder, std::filesystem::perms::owner_all,
            std::filesystem::perm_options::replace, ignored);
    }
    return device;
}

void Device::makeFilesOwnerOnly()
{
    // The mask is the program's, so files made by any library on the device's behalf (SQLite's
    // databases and journals among them) are owner-only too.
    const mode_t mask = ::umask(077);
    ::umask(mask | 077);
}

std::shared_ptr<Device> Device::scratchDevice()
{
    static ScratchFolder folder;
    static std::shared_ptr<Device> device;
    static std::once_flag once;
    std::call_once(once, [] {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error)
            base = "/tmp";
        std::string pattern = (base / "fieldlark-device-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data()))
            folder.path = made;
        else
            folder.path = base / ("fieldlark-device-" + NSUUID().UUIDString());
        Result<std::shared_ptr<Device>> created = create(folder.path);
        if (created.hasValue()) {
            device = created.value();
            return;
        }
        NSLog("Device: cannot make the scratch device: %@", created.error().localizedDescription());
        // A device whose folders are missing still answers: its reads find nothing and its writes
        // fail as values.
        device.reset(new Device(folder.path));
    });
    return device;
}

std::shared_ptr<Device> Device::current()
{
    {
        std::lock_guard lock(currentMutex());
        if (currentSlot())
            return currentSlot();
    }
    return scratchDevice();
}

void Device::setCurrent(std::shared_ptr<Device> device)
{
    std::lock_guard lock(currentMutex());
    currentSlot() = std::move(device);
}

bool Device::isValidBundleIdentifier(const std::string& bundleIdentifier)
{
    return !bundleIdentifier.empty() && bundleIdentifier != "." && bundleIdentifier != ".."
        && bundleIdentifier.find('/') == std::string::npos && bundleIdentifier.find('\0') == std::string::npos;
}

Result<std::filesystem::path> Device::sandboxRootForBundleIdentifier(const std::string& bundleIdentifier) const
{
    if (!isValidBundleIdentifier(bundleIdentifier))
        return invalidIdentifierError(bundleIdentifier);
    return directory_ / "apps" / bundleIdentifier;
}

Result<std::filesystem::path> Device::installApplication(const std::string& bundleIdentifier)
{
    Result<std::filesystem::path> root = sandboxRootForBundleIdentifier(bundleIdentifier);
    if (root.hasError())
        return root;
    if (Result<void> made = detail::createDirectories(root.value()); made.hasError())
        return made.error();
    return root;
}

Result<void> Device::deleteApplication(const std::string& bundleIdentifier)
{
    Result<std::filesystem::path> root = sandboxRootForBundleIdentifier(bundleIdentifier);
    if (root.hasError())
        return root.error();
    std::error_code error;
    std::filesystem::remove_all(root.value(), error);
    if (error)
        return detail::fileError(error, root.value(), detail::FileAccess::Write);
    return Result<void>::success();
}

bool Device::isApplicationInstalled(const std::string& bundleIdentifier) const
{
    Result<std::filesystem::path> root = sandboxRootForBundleIdentifier(bundleIdentifier);
    std::error_code error;
    return root.hasValue() && std::filesystem::is_directory(root.value(), error);
}

std::vector<std::string> Device::installedApplications() const
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory_ / "apps", error), end; !error && it != end;
         it.increment(error)) {
        std::error_code ignored;
        if (it->is_directory(ignored))
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Device::identifierForVendor(const std::string& bundleIdentifier) const
{
    if (!isValidBundleIdentifier(bundleIdentifier))
        return {};
    std::string vendor = vendorOf(bundleIdentifier);
    std::filesystem::path folder = directory_ / "identity";
    std::filesystem::path file = folder / "vendors.plist";
    if (detail::createDirectories(folder).hasError())
        return {};
    Result<detail::FileLock> lock = detail::FileLock::acquire(folder / ".lock");
    if (lock.hasError())
        return {};
    nlohmann::json vendors = nlohmann::json::object();
    Result<std::optional<std::string>> bytes = detail::readFileIfPresent(file);
    if (bytes.hasError())
        return {};
    if (bytes.value()) {
        Result<nlohmann::json> stored = NSPropertyListSerialization::propertyListWithData(*bytes.value());
        // An unreadable store is kept for whoever can mend it; no identifier is given meanwhile.
        if (!stored.hasValue() || !stored.value().is_object())
            return {};
        vendors = std::move(stored).value();
    }
    if (vendors.contains(vendor) && vendors[vendor].is_string()
        && NSUUID::UUIDWithString(vendors[vendor].get<std::string>()))
        return vendors[vendor].get<std::string>();
    std::string identifier = NSUUID().UUIDString();
    vendors[vendor] = identifier;
    Result<std::string> encoded
        = NSPropertyListSerialization::dataWithPropertyList(vendors, NSPropertyListBinaryFormat_v1_0);
    if (encoded.hasError() || detail::writeFileAtomically(file, encoded.value()).hasError())
        return {};
    return identifier;
}

void Device::restart() { pasteboards_->removeNonPersistentBoards(); }

} // namespace platform
