#pragma once

// A device's keychain: generic-password items kept apart from every application sandbox, in
// <deviceDir>/keychain/, so they survive deleting and reinstalling an application, and reached by
// every process on the device directory. Each call re-reads the file; changes run under the
// keychain's lock file and replace the file atomically.
//
// The items are sealed at rest, as the phone keeps them: generic-passwords.sealed holds
// "FLKC" 0x01, a 12-byte nonce, then AES-256-GCM of a binary property list, an array of
//   { "svce": <service>, "acct": <account>, "labl": <label>, "agrp": <access group>,
//     "v_Data": <data>, "cdat": <seconds since 1970>, "mdat": <seconds since 1970> }
// in the order the items were added, and its 16-byte tag. The key is the device's own, 32 random
// bytes in device.key, made with the first change; folder and files are owner-only.
//
// A plain list left by an earlier keychain (generic-passwords.plist) is read once, at the next
// call, and sealed: its items, which had no access group, go to the group of the application that
// calls first; the plain file is removed once they are sealed. A file that does not read (either
// one, or a sealed file whose key is missing) is left alone: every call then answers
// errSecDecode, so the items in it are never overwritten.
//
// Every call names the access groups of the application calling (see SecItem.h); an item of
// another group is neither found, changed nor removed.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/SecItem.h"

namespace platform {

// The access groups of the application calling; the first is where its items go. Never empty.
struct KeychainAccess {
    std::vector<std::string> groups { std::string() };
};

class Keychain {
public:
    static std::shared_ptr<Keychain> create(std::filesystem::path directory);

    Keychain(const Keychain&) = delete;
    Keychain& operator=(const Keychain&) = delete;

    const std::filesystem::path& directory() const { return directory_; }

    OSStatus add(const KeychainAccess& access, const SecGenericPassword& item);
    OSStatus copyMatching(const KeychainAccess& access, const SecItemQuery& query,
        std::vector<SecGenericPassword>* result);
    OSStatus update(const KeychainAccess& access, const SecItemQuery& query, const std::string& data);
    OSStatus remove(const KeychainAccess& access, const SecItemQuery& query);

private:
    explicit Keychain(std::filesystem::path directory)
        : directory_(std::move(directory))
    {
    }
    std::filesystem::path itemsFile() const;
    std::filesystem::path plainItemsFile() const;
    std::filesystem::path keyFile() const;
    // Reads every item, the plain file's too (in `plainItems`, without a group); errSecSuccess
    // with none for missing files.
    OSStatus load(std::vector<SecGenericPassword>& items, std::vector<SecGenericPassword>* plainItems) const;
    // The device's key; made (under the lock) when `make` and there is none yet.
    enum class MakeKey { No, Yes };
    std::optional<std::string> key(MakeKey make) const;
    OSStatus store(const std::vector<SecGenericPassword>& items);
    // Runs `change` on the items under the lock and stores them when it answers errSecSuccess;
    // plain items are sealed into `access`'s first group on the way.
    OSStatus modify(const KeychainAccess& access,
        const std::function<OSStatus(std::vector<SecGenericPassword>&)>& change);

    std::filesystem::path directory_;
};

} // namespace platform
