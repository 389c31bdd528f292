#pragma once

// The captive-network queries of the current device: which interfaces can carry Wi-Fi, and the
// network the Wi-Fi interface "en0" is joined to.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

inline constexpr char kCNNetworkInfoKeySSID[] = "SSID";
inline constexpr char kCNNetworkInfoKeyBSSID[] = "BSSID";
inline constexpr char kCNNetworkInfoKeySSIDData[] = "SSIDDATA";

// {"en0"}.
std::vector<std::string> CNCopySupportedInterfaces();
// {"SSID": name, "BSSID": base station, "SSIDDATA": the name's bytes as binary} while Wi-Fi is up
// on "en0"; nothing otherwise and for any other interface.
std::optional<nlohmann::json> CNCopyCurrentNetworkInfo(const std::string& interfaceName);

} // namespace platform
