/*
 * Wraps one platform reachability probe, reading its flags as the library's network statuses and
 * relaying its change callbacks to the notification centre. Each factory goes through wrap, which
 * answers nothing when the platform gives no probe. Only the local Wi-Fi factory sets the flag
 * that makes currentReachabilityStatus use the direct-link test; every other probe goes through
 * networkStatusForFlags. stopNotifier, which the destructor also runs, stops the probe and clears
 * its handler.
 */
#include "QHMA/MAReachability.h"

#include "platform/device/CTTelephonyNetworkInfo.h"
#include "platform/device/NetworkState.h"
#include "platform/device/Reachability.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/foundation/UIDevice.h"

MAReachability::MAReachability(std::shared_ptr<platform::Reachability> reachabilityRef, bool localWiFiRef)
    : localWiFiRef_(localWiFiRef)
    , reachabilityRef_(std::move(reachabilityRef))
    , info_(platform::CTTelephonyNetworkInfo::create())
{
}

MAReachability::~MAReachability() { stopNotifier(); }

std::shared_ptr<MAReachability> MAReachability::wrap(std::shared_ptr<platform::Reachability> reachabilityRef,
    bool localWiFiRef)
{
    if (!reachabilityRef)
        return nullptr;
    // Plain new because the constructor is private; the shared_ptr owner is what lets
    // weak_from_this succeed in startNotifier.
    return std::shared_ptr<MAReachability>(new MAReachability(std::move(reachabilityRef), localWiFiRef));
}

std::shared_ptr<MAReachability> MAReachability::reachabilityWithHostName(const std::string& hostName)
{
    return wrap(platform::Reachability::reachabilityWithHostName(hostName), false);
}

std::shared_ptr<MAReachability> MAReachability::reachabilityWithAddress(std::uint32_t ipv4NetworkOrder)
{
    return wrap(platform::Reachability::reachabilityWithAddress(ipv4NetworkOrder), false);
}

std::shared_ptr<MAReachability> MAReachability::reachabilityForInternetConnection()
{
    return wrap(platform::Reachability::reachabilityForInternetConnection(), false);
}

std::shared_ptr<MAReachability> MAReachability::reachabilityForLocalWiFi()
{
    return wrap(platform::Reachability::reachabilityForLocalWiFi(), true);
}

bool MAReachability::startNotifier()
{
    // The handler holds this object weakly: the probe is ours and the announcements stop with us.
    const std::weak_ptr<platform::NSNotificationCenter> center = platform::NSNotificationCenter::defaultCenter();
    reachabilityRef_->setReachabilityChangedHandler(
        [weak = weak_from_this(), center](platform::Reachability&, platform::SCNetworkReachabilityFlags) {
            const auto self = weak.lock();
            const auto notificationCenter = center.lock();
            if (self && notificationCenter)
                notificationCenter->postNotificationName(kNetworkReachabilityChangedNotification, self);
        });
    // Answers the platform probe's own start result; the handler stays set even when starting
    // fails.
    return reachabilityRef_->startNotifier();
}

void MAReachability::stopNotifier()
{
    reachabilityRef_->stopNotifier();
    reachabilityRef_->setReachabilityChangedHandler(nullptr);
}

MANetworkStatus MAReachability::currentReachabilityStatus() const
{
    platform::SCNetworkReachabilityFlags flags = 0;
    // Unreadable flags count as not reachable.
    if (!reachabilityRef_->getFlags(&flags))
        return MANotReachable;
    return localWiFiRef_ ? localWiFiStatusForFlags(flags) : networkStatusForFlags(flags);
}

MANetworkStatus MAReachability::localWiFiStatusForFlags(platform::SCNetworkReachabilityFlags flags)
{
    const auto both = platform::kSCNetworkReachabilityFlagsReachable | platform::kSCNetworkReachabilityFlagsIsDirect;
    // Both bits are needed: reachable without the direct-link bit is not reachable.
    return (flags & both) == both ? MAReachableViaWiFi : MANotReachable;
}

MANetworkStatus MAReachability::networkStatusForFlags(platform::SCNetworkReachabilityFlags flags) const
{
    using namespace platform;
    if (!(flags & kSCNetworkReachabilityFlagsReachable))
        return MANotReachable;
    // Off the cellular link: reachable with no connection needed is Wi-Fi, and so is one needing a
    // connection made on demand or on traffic without user intervention; anything else is not
    // reachable.
    if (!(flags & kSCNetworkReachabilityFlagsIsWWAN)) {
        if (!(flags & kSCNetworkReachabilityFlagsConnectionRequired))
            return MAReachableViaWiFi;
        const bool onDemandOrTraffic
            = flags & (kSCNetworkReachabilityFlagsConnectionOnDemand | kSCNetworkReachabilityFlagsConnectionOnTraffic);
        if (onDemandOrTraffic && !(flags & kSCNetworkReachabilityFlagsInterventionRequired))
            return MAReachableViaWiFi;
        return MANotReachable;
    }
    // Systems below 7.0, such as "6.1", or no telephony object fall to the flag test below.
    if (NSString::doubleValue(UIDevice::currentDevice().systemVersion()) >= 7.0 && info_) {
        if (const auto technology = info_->currentRadioAccessTechnology()) {
            if (*technology == CTRadioAccessTechnologyLTE)
                return MAReachableVia4G;
            if (*technology == CTRadioAccessTechnologyEdge || *technology == CTRadioAccessTechnologyGPRS)
                return MAReachableVia2G;
            // Any other technology the service reports counts as 3G.
            return MAReachableVia3G;
        }
    }
    // Without a reported technology, a transient connection needing nothing more reads as 3G, any
    // other cellular link as 2G.
    if ((flags & kSCNetworkReachabilityFlagsTransientConnection)
        && !(flags & kSCNetworkReachabilityFlagsConnectionRequired))
        return MAReachableVia3G;
    return MAReachableVia2G;
}

bool MAReachability::connectionRequired() const
{
    platform::SCNetworkReachabilityFlags flags = 0;
    if (!reachabilityRef_->getFlags(&flags))
        return false;
    return flags & platform::kSCNetworkReachabilityFlagsConnectionRequired;
}
