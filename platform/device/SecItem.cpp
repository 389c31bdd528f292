#include "platform/device/SecItem.h"

#include "platform/device/Device.h"
#include "platform/device/Keychain.h"

namespace platform {

OSStatus SecItemAdd(const SecGenericPassword& item) { return Device::current()->keychain().add(item); }

OSStatus SecItemCopyMatching(const SecItemQuery& query, std::vector<SecGenericPassword>* result)
{
    return Device::current()->keychain().copyMatching(query, result);
}

OSStatus SecItemUpdate(const SecItemQuery& query, const std::string& data)
{
    return Device::current()->keychain().update(query, data);
}

OSStatus SecItemDelete(const SecItemQuery& query) { return Device::current()->keychain().remove(query); }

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
    case errSecDecode:
        return "Unable to decode the provided data.";
    default:
        return "OSStatus " + std::to_string(status);
    }
}

} // namespace platform
