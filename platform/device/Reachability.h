#pragma once

// Network reachability of a host, an address, the Internet or the local Wi-Fi link on the
// current device — the one implementation behind the reachability classes that each library
// carries (they wrap it and keep their own status rules and notification names).
//
// A probe reads its flags from the device's NetworkMonitor at every query, so nothing is cached
// between queries. After `startNotifier`, every change of the probe's flags is announced on the
// main queue: the change handler runs first, then kReachabilityChangedNotification is posted with
// the probe as object on the notification centre that was the default one when the probe was
// made (the centre of the application that made it). `stopNotifier` and the probe's destruction
// end the announcements; a probe whose device is gone reads no flags.
//
//   auto reach = Reachability::reachabilityForInternetConnection();
//   reach->startNotifier();
//   if (reach->currentReachabilityStatus() == ReachableViaWWAN) ...

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/device/NetworkMonitor.h"
#include "platform/device/SCNetworkReachabilityFlags.h"
#include "platform/foundation/Forward.h"

namespace platform {

inline constexpr char kReachabilityChangedNotification[] = "kReachabilityChangedNotification";

enum NetworkStatus : long {
    NotReachable = 0,
    ReachableViaWiFi = 1,
    ReachableViaWWAN = 2,
};

class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    using ChangeHandler = std::function<void(Reachability&, SCNetworkReachabilityFlags)>;

    // Nothing for an empty host name.
    static std::shared_ptr<Reachability> reachabilityWithHostName(const std::string& hostName);
    // An IPv4 address in network byte order, as a socket address holds it.
    static std::shared_ptr<Reachability> reachabilityWithAddress(std::uint32_t ipv4NetworkOrder);
    // The zero address: any route.
    static std::shared_ptr<Reachability> reachabilityForInternetConnection();
    // The link-local network 169.254.0.0.
    static std::shared_ptr<Reachability> reachabilityForLocalWiFi();

    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    // The host name, "0.0.0.0", "169.254.0.0" or the dotted address the probe watches.
    const std::string& target() const { return target_; }
    bool isLocalWiFi() const { return kind_ == NetworkTarget::LinkLocal; }

    // YES once the probe announces changes (also when it already did).
    bool startNotifier();
    void stopNotifier();
    void setReachabilityChangedHandler(ChangeHandler handler);

    // False when the flags cannot be read (the device is gone).
    bool getFlags(SCNetworkReachabilityFlags* flags) const;
    // 0 when they cannot be read.
    SCNetworkReachabilityFlags reachabilityFlags() const;
    NetworkStatus currentReachabilityStatus() const;
    bool isReachable() const;
    bool isReachableViaWWAN() const;
    bool isReachableViaWiFi() const;
    bool connectionRequired() const;

    // Not reachable without Reachable; Wi-Fi for a path that needs no connection, or one made on
    // demand or on traffic without intervention; WWAN for a cellular path.
    static NetworkStatus networkStatusForFlags(SCNetworkReachabilityFlags flags);
    // Wi-Fi when the link-local network is both reachable and direct.
    static NetworkStatus localWiFiStatusForFlags(SCNetworkReachabilityFlags flags);

private:
    Reachability(NetworkTarget kind, std::string target);
    static std::shared_ptr<Reachability> make(NetworkTarget kind, std::string target);
    void onNetworkChange(const NetworkState& state);

    NetworkTarget kind_;
    std::string target_;
    std::weak_ptr<NetworkMonitor> monitor_;
    std::weak_ptr<NSNotificationCenter> center_;
    mutable std::mutex mutex_;
    std::optional<NetworkMonitor::ObserverId> observerId_;
    SCNetworkReachabilityFlags lastFlags_ = 0;
    std::shared_ptr<ChangeHandler> handler_;
};

} // namespace platform
