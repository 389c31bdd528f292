/*
 * Reads the model identifier and the "en0" hardware address from the platform; the device argument
 * of macaddress is unused.
 */
#include "QHMA/UIDeviceMACategory.h"

#include <cstdio>

#include "base/Hex.h"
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
    // The raw address bytes become upper-case hex, two digits per byte.
    return base::hexEncode(*address, base::HexCase::Upper);
}

} // namespace UIDeviceMACategory
