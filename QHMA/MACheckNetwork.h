#pragma once

// The analytics library's view of the network, one per application process: the current status
// (read afresh from the device at every query) for the records' network type and the send
// decisions, and, for a receiver that asks, reports of every change of the gateway host's, the
// Internet's and the local Wi-Fi's reachability as a status text.
//
// Any queue may ask for the status: the lazily made probe is guarded by the instance's lock. The
// receiver is held weakly and its report function is dropped with the instance.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "QHMA/MAReachability.h"

namespace platform {
struct NSNotification;
} // namespace platform

class MACheckNetwork : public std::enable_shared_from_this<MACheckNetwork> {
public:
    using ReachabilitySelector = std::function<void(const std::string& statusText, int status)>;

    // The application's one instance, made under the process's lock on first use.
    static std::shared_ptr<MACheckNetwork> sharedMACheckNetwork();

    ~MACheckNetwork();
    MACheckNetwork(const MACheckNetwork&) = delete;
    MACheckNetwork& operator=(const MACheckNetwork&) = delete;

    MANetworkStatus internetConnectionStatus();
    void startNotificationWithTarget(std::weak_ptr<void> target, ReachabilitySelector reachabilitySelector);
    void reachabilityChanged(const platform::NSNotification& notification);
    void updateInterfaceWithReachability(const std::shared_ptr<MAReachability>& reachability);
    // The status text it reported.
    std::string configureInfoByReachability(const std::shared_ptr<MAReachability>& reachability);

    // "Access Not Available", "Reachable WiFi", "Reachable 4G", "Reachable WWAN", "ReachableVia2G",
    // with ", Connection Required" after any but the first when a connection is required.
    static std::string statusText(MANetworkStatus status, bool connectionRequired);

private:
    MACheckNetwork() = default;

    std::mutex mutex_;
    std::weak_ptr<void> target_;
    ReachabilitySelector reachabilitySelector_;
    std::shared_ptr<MAReachability> reachability_;
    std::shared_ptr<MAReachability> hostReach_;
    std::shared_ptr<MAReachability> internetReach_;
    std::shared_ptr<MAReachability> wifiReach_;
};

// The host whose reachability change reports name: the retailer's gateway, as the library is
// configured.
inline constexpr char kMACheckNetworkGatewayHost[] = "gw.fieldlark.test";
