#include "platform/device/CaptiveNetwork.h"

#include "platform/device/Device.h"
#include "platform/device/NetworkMonitor.h"

namespace platform {

std::vector<std::string> CNCopySupportedInterfaces() { return { "en0" }; }

std::optional<nlohmann::json> CNCopyCurrentNetworkInfo(const std::string& interfaceName)
{
    if (interfaceName != "en0")
        return std::nullopt;
    NetworkState state = Device::current()->network().state();
    if (!state.wifiConnected)
        return std::nullopt;
    return nlohmann::json { { kCNNetworkInfoKeySSID, state.wifiSSID }, { kCNNetworkInfoKeyBSSID, state.wifiBSSID },
        { kCNNetworkInfoKeySSIDData,
            nlohmann::json::binary(
                nlohmann::json::binary_t::container_type(state.wifiSSID.begin(), state.wifiSSID.end())) } };
}

} // namespace platform
