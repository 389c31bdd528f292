#include "platform/device/SecItem.h"

#include "platform/device/Device.h"
#include "platform/device/Keychain.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSBundle.h"

namespace platform {

namespace {

// The groups of the application whose work the calling thread runs (see SecItem.h).
KeychainAccess callerAccess()
{
    KeychainAccess access;
    const std::shared_ptr<NSBundle> bundle = ApplicationContext::current()->mainBundle();
    if (!bundle)
        return access;
    const nlohmann::json& info = bundle->infoDictionary();
    std::vector<std::string> declared;
    if (info.is_object() && info.contains("keychain-access-groups") && info["keychain-access-groups"].is_array())
        for (const nlohmann::json& group : info["keychain-access-groups"])
            if (group.is_string() && !group.get_ref<const std::string&>().empty())
                declared.push_back(group.get<std::string>());
    if (!declared.empty())
        access.groups = std::move(declared);
    else
        access.groups = { bundle->bundleIdentifier().value_or(std::string()) };
    return access;
}

} // namespace

OSStatus SecItemAdd(const SecGenericPassword& item) { return Device::current()->keychain().add(callerAccess(), item); }

OSStatus SecItemCopyMatching(const SecItemQuery& query, std::vector<SecGenericPassword>* result)
{
    return Device::current()->keychain().copyMatching(callerAccess(), query, result);
}

OSStatus SecItemUpdate(const SecItemQuery& query, const std::string& data)
{
    return Device::current()->keychain().update(callerAccess(), query, data);
}

OSStatus SecItemDelete(const SecItemQuery& query)
{
    return Device::current()->keychain().remove(callerAccess(), query);
}

std::string SecCopyErrorMessageString(OSStatus status)
{
    switch (status) {
    case errSecSuccess:
        return "No error.";
    case errSecUnimplemented:
        return "Function or operation not implemented.";
    case errSecIO:
        return "I/O error.";
    case errSecParam:
        return "One or more parameters passed to a function were not valid.";
    case errSecAllocate:
        return "Failed to allocate memory.";
    case errSecNotAvailable:
        return "No keychain is available.";
    case errSecDuplicateItem:
        return "The specified item already exists in the keychain.";
    case errSecItemNotFound:
        return "The specified item could not be found in the keychain.";
    case errSecInteractionNotAllowed:
        return "User interaction is not allowed.";
    case errSecMissingEntitlement:
        return "A required entitlement isn't present.";
    case errSecDecode:
        return "Unable to decode the provided data.";
    default:
        return "OSStatus " + std::to_string(status);
    }
}

} // namespace platform
