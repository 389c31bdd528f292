#pragma once

// What the simulated phone's network looks like at one moment: which links are up, the cellular
// radio technology, the Wi-Fi network, the carrier and the interface addresses. The simulator and
// tests set it on the device's NetworkMonitor; reachability, telephony, captive-network and
// interface queries all derive their answers from it.
//
// Reachability flags by target (see SCNetworkReachabilityFlags.h):
//   internet or any host:  Wi-Fi up -> Reachable; else cellular up -> Reachable | IsWWAN; else 0.
//                          `internetFlagsOverride`, when set, is answered instead (for the odd
//                          states: connection required, on demand, intervention required).
//   link-local (169.254/16): Wi-Fi up -> Reachable | IsDirect; else 0.
//   loopback (127/8):      Reachable | IsLocalAddress | IsDirect, always.
// The radio technology is reported while the cellular link is up, even when Wi-Fi carries the
// traffic, as the telephony service does.

#include <optional>
#include <string>

#include "platform/device/CTCarrier.h"
#include "platform/device/SCNetworkReachabilityFlags.h"

namespace platform {

inline constexpr char CTRadioAccessTechnologyGPRS[] = "CTRadioAccessTechnologyGPRS";
inline constexpr char CTRadioAccessTechnologyEdge[] = "CTRadioAccessTechnologyEdge";
inline constexpr char CTRadioAccessTechnologyWCDMA[] = "CTRadioAccessTechnologyWCDMA";
inline constexpr char CTRadioAccessTechnologyHSDPA[] = "CTRadioAccessTechnologyHSDPA";
inline constexpr char CTRadioAccessTechnologyHSUPA[] = "CTRadioAccessTechnologyHSUPA";
inline constexpr char CTRadioAccessTechnologyCDMA1x[] = "CTRadioAccessTechnologyCDMA1x";
inline constexpr char CTRadioAccessTechnologyCDMAEVDORev0[] = "CTRadioAccessTechnologyCDMAEVDORev0";
inline constexpr char CTRadioAccessTechnologyCDMAEVDORevA[] = "CTRadioAccessTechnologyCDMAEVDORevA";
inline constexpr char CTRadioAccessTechnologyCDMAEVDORevB[] = "CTRadioAccessTechnologyCDMAEVDORevB";
inline constexpr char CTRadioAccessTechnologyeHRPD[] = "CTRadioAccessTechnologyeHRPD";
inline constexpr char CTRadioAccessTechnologyLTE[] = "CTRadioAccessTechnologyLTE";

enum class NetworkTarget { Internet, Host, LinkLocal, Loopback };

struct NetworkState {
    bool wifiConnected = true;
    bool cellularConnected = true;
    // Empty: the telephony service reports no technology.
    std::string radioAccessTechnology = CTRadioAccessTechnologyLTE;
    std::string wifiSSID = "fieldlark-wifi";
    std::string wifiBSSID = "a0:b1:c2:d3:e4:f5";
    // IPv4 address of "en0" while Wi-Fi is up, and of "pdp_ip0" while the cellular link is up.
    std::string wifiIPv4Address = "192.168.1.23";
    std::string cellularIPv4Address = "10.64.12.7";
    // Hardware address of "en0", six hexadecimal pairs separated by ":".
    std::string wifiHardwareAddress = "02:1a:2b:3c:4d:5e";
    CTCarrier carrier { "Fieldlark Mobile", "460", "99", "cn", true };
    std::optional<SCNetworkReachabilityFlags> internetFlagsOverride;

    // Wi-Fi only; cellular only with the given technology; neither (flight mode).
    static NetworkState wifi();
    static NetworkState cellular(std::string radioAccessTechnology);
    static NetworkState offline();

    SCNetworkReachabilityFlags flagsForTarget(NetworkTarget target) const;

    bool operator==(const NetworkState&) const = default;
};

} // namespace platform
