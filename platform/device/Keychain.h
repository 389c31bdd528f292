#pragma once

// A device's keychain: generic-password items kept apart from every application sandbox, in
// <deviceDir>/keychain/generic-passwords.plist, so they survive deleting and reinstalling an
// application, and reached by every process on the device directory. Each call re-reads the file;
// changes run under the keychain's lock file and replace the file atomically.
//
// File: a binary property list, an array of
//   { "svce": <service>, "acct": <account>, "labl": <label>, "v_Data": <data>,
//     "cdat": <seconds since 1970>, "mdat": <seconds since 1970> }
// in the order the items were added. A file that does not read as such a list is left alone:
// every call then answers errSecDecode, so the items in it are never overwritten.
//
// The keychain has no access groups: every application on the device sees every item.

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/device/SecItem.h"

namespace platform {

class Keychain {
public:
    static std::shared_ptr<Keychain> create(std::filesystem::path directory);

    Keychain(const Keychain&) = delete;
    Keychain& operator=(const Keychain&) = delete;

    const std::filesystem::path& directory() const { return directory_; }

    OSStatus add(const SecGenericPassword& item);
    OSStatus copyMatching(const SecItemQuery& query, std::vector<SecGenericPassword>* result) const;
    OSStatus update(const SecItemQuery& query, const std::string& data);
    OSStatus remove(const SecItemQuery& query);

private:
    explicit Keychain(std::filesystem::path directory)
        : directory_(std::move(directory))
    {
    }
    std::filesystem::path itemsFile() const;
    // Reads every item; errSecSuccess with none for a missing file.
    OSStatus load(std::vector<SecGenericPassword>& items) const;
    OSStatus store(const std::vector<SecGenericPassword>& items);
    // Runs `change` on the items under the lock and stores them when it answers errSecSuccess.
    OSStatus modify(const std::function<OSStatus(std::vector<SecGenericPassword>&)>& change);

    std::filesystem::path directory_;
};

} // namespace platform
