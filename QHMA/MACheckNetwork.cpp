/*
 * Keeps one instance per application context, owning up to four reachability probes. One probe
 * answers status queries; three (gateway host, Internet, local Wi-Fi) report changes through the
 * notification centre once startNotificationWithTarget runs. A notification goes through
 * reachabilityChanged and updateInterfaceWithReachability to configureInfoByReachability. That
 * method builds the status text and hands it to the stored selector. One mutex guards the probes,
 * target and selector, and calls out to probes or the selector are made with it released.
 */
#include "QHMA/MACheckNetwork.h"

#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSNotificationCenter.h"

std::shared_ptr<MACheckNetwork> MACheckNetwork::sharedMACheckNetwork()
{
    // Built with new inside the factory because the constructor is private.
    return platform::ApplicationContext::current()->shared<MACheckNetwork>(
        [] { return std::shared_ptr<MACheckNetwork>(new MACheckNetwork()); });
}

MACheckNetwork::~MACheckNetwork()
{
    if (const auto center = platform::NSNotificationCenter::defaultCenter())
        center->removeObserver(this);
}

MANetworkStatus MACheckNetwork::internetConnectionStatus()
{
    std::shared_ptr<MAReachability> reachability;
    {
        std::lock_guard lock(mutex_);
        if (!reachability_)
            reachability_ = MAReachability::reachabilityForInternetConnection();
        reachability = reachability_;
    }
    // The probe is asked outside the lock; a probe that could not be made reads as not reachable.
    return reachability ? reachability->currentReachabilityStatus() : MANotReachable;
}

void MACheckNetwork::startNotificationWithTarget(std::weak_ptr<void> target, ReachabilitySelector reachabilitySelector)
{
    {
        std::lock_guard lock(mutex_);
        // Stored before the probes start, because starting reports the current state at once
        // through this selector.
        target_ = std::move(target);
        reachabilitySelector_ = std::move(reachabilitySelector);
    }
    // A raw `this` in the handler: the centre holds the registration weakly through
    // weak_from_this and the destructor removes it.
    platform::NSNotificationCenter::defaultCenter()->addObserver(
        weak_from_this(), [this](const platform::NSNotification& notification) { reachabilityChanged(notification); },
        std::string(kNetworkReachabilityChangedNotification));
    const auto start = [this](std::shared_ptr<MAReachability>& slot, const auto& make) {
        std::shared_ptr<MAReachability> reachability;
        {
            std::lock_guard lock(mutex_);
            if (!slot)
                slot = make();
            // startNotifier and the first report run after the lock is released, because the
            // report path takes the same non-recursive mutex again.
            reachability = slot;
        }
        if (!reachability)
            return;
        reachability->startNotifier();
        updateInterfaceWithReachability(reachability);
    };
    // A later call reuses any probe already made.
    start(hostReach_, [] { return MAReachability::reachabilityWithHostName(kMACheckNetworkGatewayHost); });
    start(internetReach_, [] { return MAReachability::reachabilityForInternetConnection(); });
    start(wifiReach_, [] { return MAReachability::reachabilityForLocalWiFi(); });
}

void MACheckNetwork::reachabilityChanged(const platform::NSNotification& notification)
{
    // Another library may post under the same name with an object of its own: only one of ours,
    // found by identity, is read as a reachability.
    std::shared_ptr<MAReachability> reachability;
    {
        std::lock_guard lock(mutex_);
        for (const auto& known : { hostReach_, internetReach_, wifiReach_ })
            if (known && known.get() == notification.object.get())
                reachability = known;
    }
    updateInterfaceWithReachability(reachability);
}

void MACheckNetwork::updateInterfaceWithReachability(const std::shared_ptr<MAReachability>& reachability)
{
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        // Only the three notifying probes count, so the probe made for internetConnectionStatus is
        // never reported.
        known = reachability
            && (reachability == hostReach_ || reachability == internetReach_ || reachability == wifiReach_);
    }
    if (known)
        configureInfoByReachability(reachability);
}

std::string MACheckNetwork::statusText(MANetworkStatus status, bool connectionRequired)
{
    std::string text;
    switch (status) {
    case MANotReachable:
        // Not reachable returns at once, without the connection-required suffix. An unknown status
        // gives empty text.
        return "Access Not Available";
    case MAReachableViaWiFi:
        text = "Reachable WiFi";
        break;
    case MAReachableVia4G:
        text = "Reachable 4G";
        break;
    case MAReachableVia3G:
        text = "Reachable WWAN";
        break;
    case MAReachableVia2G:
        text = "ReachableVia2G";
        break;
    default:
        return "";
    }
    if (connectionRequired)
        text += ", Connection Required";
    return text;
}

std::string MACheckNetwork::configureInfoByReachability(const std::shared_ptr<MAReachability>& reachability)
{
    if (!reachability)
        return "";
    const MANetworkStatus status = reachability->currentReachabilityStatus();
    const std::string text = statusText(status, reachability->connectionRequired());
    ReachabilitySelector selector;
    {
        std::lock_guard lock(mutex_);
        // The selector is copied and then called outside the lock, so it may call back into this
        // instance. If the target is gone, no one is told, but the text is still returned.
        if (!target_.expired())
            selector = reachabilitySelector_;
    }
    if (selector)
        selector(text, status);
    return text;
}
