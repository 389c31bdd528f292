#pragma once

// Whether a host, an address, the Internet or the local Wi-Fi link can be reached, on the
// platform's reachability probe, with the KW library's own status numbers (0 not reachable,
// 1 cellular, 2 Wi-Fi; the reverse of the platform's own numbering, so they come from the flags)
// and notification names. One process-wide Internet probe keeps a cached status current through
// its change callback, which it refreshes before posting
// "TCOSDKPublicReachabilityChangedNotification"; every other probe posts
// "TCOSDKReachabilityChangedNotification" and touches no cache.
//
// Main thread: callbacks arrive on the main run loop, where the library starts its probes.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/device/SCNetworkReachabilityFlags.h"

namespace platform {
class Reachability;
} // namespace platform

inline constexpr char kTCOSDKReachabilityChangedNotification[] = "TCOSDKReachabilityChangedNotification";
inline constexpr char kTCOSDKPublicReachabilityChangedNotification[] = "TCOSDKPublicReachabilityChangedNotification";
inline constexpr char kTCOSDKInternetConnectionKey[] = "TCOSDKInternetConnection";
inline constexpr char kTCOSDKLocalWiFiConnectionKey[] = "TCOSDKLocalWiFiConnection";

enum TCOSDKNetworkStatus : unsigned long {
    TCOSDKNotReachable = 0,
    TCOSDKReachableViaWWAN = 1,
    TCOSDKReachableViaWiFi = 2,
};

class TCOSDKReachability : public std::enable_shared_from_this<TCOSDKReachability> {
public:
    // The cached status of the shared Internet probe, made and started on first use.
    static TCOSDKNetworkStatus networkStatus();
    static std::shared_ptr<TCOSDKReachability> reachabilityWithHostName(const std::string& hostName);
    // An IPv4 address as a socket address holds it (network byte order).
    static std::shared_ptr<TCOSDKReachability> reachabilityWithAddress(std::uint32_t ipv4NetworkOrder);
    static std::shared_ptr<TCOSDKReachability> reachabilityForInternetConnection();
    static std::shared_ptr<TCOSDKReachability> reachabilityForLocalWiFi();
    // "%d.%d.%d.%d" of the address's bytes from the lowest to the highest.
    static std::string makeAddressKey(std::uint32_t address);
    static bool accessInstanceVariablesDirectly() { return false; }
    // Takes the reference; an empty one gives a probe whose queries are programming errors.
    static std::shared_ptr<TCOSDKReachability> initWithReachabilityRef(
        std::shared_ptr<platform::Reachability> reference);

    ~TCOSDKReachability();
    TCOSDKReachability(const TCOSDKReachability&) = delete;
    TCOSDKReachability& operator=(const TCOSDKReachability&) = delete;

    bool startNotifier();
    void stopNotifier();
    TCOSDKNetworkStatus currentReachabilityStatus() const;
    bool isReachable() const;
    bool isReachableViaWWAN() const;
    bool isReachableViaWiFi() const;
    bool isConnectionRequired() const;
    bool connectionRequired() const { return isConnectionRequired(); }
    bool isConnectionOnDemand() const;
    bool isInterventionRequired() const;
    platform::SCNetworkReachabilityFlags reachabilityFlags() const;
    TCOSDKNetworkStatus networkStatusForFlags(platform::SCNetworkReachabilityFlags flags) const;
    bool isEqual(const TCOSDKReachability& other) const { return key() == other.key(); }

    std::string key() const;
    void setKey(std::string key);

private:
    explicit TCOSDKReachability(std::shared_ptr<platform::Reachability> reference);
    // The platform's reference, or the programming-error report naming `function` and its line.
    const platform::Reachability& requireReference(const char* function, int line) const;
    bool readFlags(const char* function, int line, platform::SCNetworkReachabilityFlags& flags) const;
    void onChange(platform::SCNetworkReachabilityFlags flags);

    mutable std::mutex keyMutex_;
    std::string key_;
    bool isWiFiKey_ = false;
    std::shared_ptr<platform::Reachability> reachabilityRef_;
};
