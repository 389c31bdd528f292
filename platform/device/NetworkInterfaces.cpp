#include "platform/device/NetworkInterfaces.h"

#include <cstdio>
#include <sys/socket.h>

#include "platform/device/Device.h"
#include "platform/device/NetworkMonitor.h"

namespace platform {

std::vector<InterfaceAddress> NetworkInterfaces::addresses()
{
    NetworkState state = Device::current()->network().state();
    std::vector<InterfaceAddress> list;
    list.push_back({ "lo0", AF_INET, "127.0.0.1", "255.0.0.0", true, true });
    if (state.wifiConnected && !state.wifiIPv4Address.empty())
        list.push_back({ "en0", AF_INET, state.wifiIPv4Address, "255.255.255.0", true, false });
    if (state.cellularConnected && !state.cellularIPv4Address.empty())
        list.push_back({ "pdp_ip0", AF_INET, state.cellularIPv4Address, "255.255.255.255", true, false });
    return list;
}

std::string NetworkInterfaces::ipv4AddressOfInterface(const std::string& name)
{
    std::string result;
    for (const auto& entry : addresses())
        if (entry.family == AF_INET && entry.name == name)
            result = entry.address;
    return result;
}

std::optional<std::array<std::uint8_t, 6>> NetworkInterfaces::hardwareAddress(const std::string& name)
{
    if (name != "en0")
        return std::nullopt;
    std::string text = Device::current()->network().state().wifiHardwareAddress;
    std::array<unsigned, 6> parts {};
    char trailing = 0;
    if (text.size() != 17
        || std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &parts[0], &parts[1], &parts[2], &parts[3], &parts[4],
               &parts[5], &trailing)
            != 6)
        return std::nullopt;
    std::array<std::uint8_t, 6> bytes {};
    for (std::size_t i = 0; i < 6; ++i)
        bytes[i] = static_cast<std::uint8_t>(parts[i]);
    return bytes;
}

} // namespace platform
