#pragma once

// The analytics library's reachability: the platform's probe of a host, an address, the Internet
// or the local Wi-Fi link, read with the library's own five statuses, which tell 4G, 3G and 2G
// apart by the radio technology the telephony service reports (on systems from 7.0 on). After
// `startNotifier`, each change is posted on the application's notification centre as
// "kNetworkReachabilityChangedNotification" with this object as sender; the probe is held by this
// object and its announcements end with it.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/device/SCNetworkReachabilityFlags.h"

namespace platform {
class CTTelephonyNetworkInfo;
class Reachability;
} // namespace platform

enum MANetworkStatus : int {
    MANotReachable = 0,
    MAReachableViaWiFi = 1,
    MAReachableVia4G = 2,
    MAReachableVia3G = 3,
    MAReachableVia2G = 4,
};

inline constexpr char kNetworkReachabilityChangedNotification[] = "kNetworkReachabilityChangedNotification";

class MAReachability : public std::enable_shared_from_this<MAReachability> {
public:
    // Nothing when the probe cannot be made (an empty host name).
    static std::shared_ptr<MAReachability> reachabilityWithHostName(const std::string& hostName);
    // An IPv4 address in network byte order.
    static std::shared_ptr<MAReachability> reachabilityWithAddress(std::uint32_t ipv4NetworkOrder);
    static std::shared_ptr<MAReachability> reachabilityForInternetConnection();
    static std::shared_ptr<MAReachability> reachabilityForLocalWiFi();

    ~MAReachability();
    MAReachability(const MAReachability&) = delete;
    MAReachability& operator=(const MAReachability&) = delete;

    bool startNotifier();
    void stopNotifier();

    MANetworkStatus currentReachabilityStatus() const;
    MANetworkStatus networkStatusForFlags(platform::SCNetworkReachabilityFlags flags) const;
    static MANetworkStatus localWiFiStatusForFlags(platform::SCNetworkReachabilityFlags flags);
    // False when the flags cannot be read.
    bool connectionRequired() const;

    bool localWiFiRef() const { return localWiFiRef_; }

private:
    // -init: the telephony object is made here, bound to the current device.
    explicit MAReachability(std::shared_ptr<platform::Reachability> reachabilityRef, bool localWiFiRef);
    static std::shared_ptr<MAReachability> wrap(std::shared_ptr<platform::Reachability> reachabilityRef,
        bool localWiFiRef);

    bool localWiFiRef_ = false;
    std::shared_ptr<platform::Reachability> reachabilityRef_;
    std::shared_ptr<platform::CTTelephonyNetworkInfo> info_;
};
