#pragma once

// The platform's keychain calls for generic-password items, answering for the current device's
// keychain (see Keychain and Device). Status codes are the platform's (OSStatus); every call
// answers one and never throws.
//
// An item is found by its service and account; a query that leaves one of them out matches any
// value there. Adding an item whose service and account are already taken is errSecDuplicateItem.
//
// Each item belongs to an access group, and an application reaches only the items of its own
// groups: its bundle identifier, unless its information dictionary declares shared ones under
// "keychain-access-groups" (a list of texts; the first is where its items go). An item added or
// asked for with a group the application does not hold is errSecMissingEntitlement. Code outside
// any application holds the group "" alone.
//
//   SecGenericPassword item { .service = "com.QH.KPLoginService", .account = "KPLoginPIN", .data = pin };
//   if (SecItemAdd(item) == errSecDuplicateItem)
//       SecItemUpdate({ .service = item.service, .account = item.account }, pin);

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

using OSStatus = std::int32_t;

enum : OSStatus {
    errSecSuccess = 0,
    errSecUnimplemented = -4,
    errSecIO = -36,
    errSecParam = -50,
    errSecAllocate = -108,
    errSecNotAvailable = -25291,
    errSecDuplicateItem = -25299,
    errSecItemNotFound = -25300,
    errSecInteractionNotAllowed = -25308,
    errSecMissingEntitlement = -34018,
    errSecDecode = -26275,
};

// A generic-password item. Dates are seconds since 1970, set by the keychain.
struct SecGenericPassword {
    std::string service;
    std::string account;
    std::string label;
    std::string data;
    // Empty when added: the application's first group.
    std::string accessGroup;
    double creationDate = 0;
    double modificationDate = 0;
};

enum class SecMatchLimit { One, All };

struct SecItemQuery {
    std::optional<std::string> service;
    std::optional<std::string> account;
    SecMatchLimit matchLimit = SecMatchLimit::One;
    // Nothing: every group of the application.
    std::optional<std::string> accessGroup = std::nullopt;
};

OSStatus SecItemAdd(const SecGenericPassword& item);
// Fills `result` with the matching items (at most one for SecMatchLimit::One), in the order they
// were added; errSecItemNotFound when none matches.
OSStatus SecItemCopyMatching(const SecItemQuery& query, std::vector<SecGenericPassword>* result);
// Replaces the data of every matching item.
OSStatus SecItemUpdate(const SecItemQuery& query, const std::string& data);
// Deletes every matching item.
OSStatus SecItemDelete(const SecItemQuery& query);
// A sentence for the status, as the platform's message function gives it.
std::string SecCopyErrorMessageString(OSStatus status);

} // namespace platform
