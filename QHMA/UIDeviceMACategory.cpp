#include "QHMA/UIDeviceMACategory.h"

#include <cstdio>

#include "platform/device/NetworkInterfaces.h"
#include "platform/foundation/UIDevice.h"

namespace UIDeviceMACategory {

std::string machine(const platform::UIDevice& device) { return device.machine(); }

std::optional<std::string> macaddress(const platform::UIDevice&)
{
    const auto address = platform::NetworkInterfaces::hardwareAddress("en0");
    if (!address) {
        std::puts("Error: if_nametoindex error");
        return std::nullopt;
    }
    std::string text;
    for (const auto byte : *address) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", byte);
        text += pair;
    }
    return text;
}

} // namespace UIDeviceMACategory
