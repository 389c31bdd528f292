#include "platform/device/Reachability.h"

#include "platform/device/Device.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace platform {

namespace {

std::string dottedAddress(std::uint32_t networkOrder)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&networkOrder);
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "."
        + std::to_string(bytes[3]);
}

} // namespace

Reachability::Reachability(NetworkTarget kind, std::string target)
    : kind_(kind)
    , target_(std::move(target))
    , monitor_(Device::current()->networkMonitor())
    , center_(NSNotificationCenter::defaultCenter())
{
}

std::shared_ptr<Reachability> Reachability::make(NetworkTarget kind, std::string target)
{
    return std::shared_ptr<Reachability>(new Reachability(kind, std::move(target)));
}

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(const std::string& hostName)
{
    if (hostName.empty())
        return nullptr;
    return make(NetworkTarget::Host, hostName);
}

std::shared_ptr<Reachability> Reachability::reachabilityWithAddress(std::uint32_t ipv4NetworkOrder)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&ipv4NetworkOrder);
    NetworkTarget kind = NetworkTarget::Host;
    if (ipv4NetworkOrder == 0)
        kind = NetworkTarget::Internet;
    else if (bytes[0] == 169 && bytes[1] == 254)
        kind = NetworkTarget::LinkLocal;
    else if (bytes[0] == 127)
        kind = NetworkTarget::Loopback;
    return make(kind, dottedAddress(ipv4NetworkOrder));
}

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection()
{
    return make(NetworkTarget::Internet, "0.0.0.0");
}

std::shared_ptr<Reachability> Reachability::reachabilityForLocalWiFi()
{
    return make(NetworkTarget::LinkLocal, "169.254.0.0");
}

Reachability::~Reachability() { stopNotifier(); }

bool Reachability::startNotifier()
{
    auto monitor = monitor_.lock();
    if (!monitor)
        return false;
    std::lock_guard lock(mutex_);
    if (observerId_)
        return true;
    lastFlags_ = monitor->state().flagsForTarget(kind_);
    // The observer holds the probe weakly; the probe removes it when it stops or goes.
    observerId_ = monitor->addObserver([weakSelf = weak_from_this()](const NetworkState& state) {
        if (auto self = weakSelf.lock())
            self->onNetworkChange(state);
    });
    return true;
}

void Reachability::stopNotifier()
{
    std::optional<NetworkMonitor::ObserverId> id;
    {
        std::lock_guard lock(mutex_);
        id = observerId_;
        observerId_.reset();
    }
    if (id)
        if (auto monitor = monitor_.lock())
            monitor->removeObserver(*id);
}

void Reachability::setReachabilityChangedHandler(ChangeHandler handler)
{
    std::lock_guard lock(mutex_);
    handler_ = handler ? std::make_shared<ChangeHandler>(std::move(handler)) : nullptr;
}

void Reachability::onNetworkChange(const NetworkState& state)
{
    SCNetworkReachabilityFlags flags = state.flagsForTarget(kind_);
    std::shared_ptr<ChangeHandler> handler;
    {
        std::lock_guard lock(mutex_);
        if (!observerId_ || flags == lastFlags_)
            return;
        lastFlags_ = flags;
        handler = handler_;
    }
    // The handler may drop the caller's last reference to this probe; keep it until we are done.
    auto self = shared_from_this();
    if (handler)
        (*handler)(*this, flags);
    if (auto center = center_.lock())
        center->postNotificationName(kReachabilityChangedNotification, self);
}

bool Reachability::getFlags(SCNetworkReachabilityFlags* flags) const
{
    auto monitor = monitor_.lock();
    if (!monitor)
        return false;
    if (flags)
        *flags = monitor->state().flagsForTarget(kind_);
    return true;
}

SCNetworkReachabilityFlags Reachability::reachabilityFlags() const
{
    SCNetworkReachabilityFlags flags = 0;
    return getFlags(&flags) ? flags : 0;
}

NetworkStatus Reachability::currentReachabilityStatus() const
{
    SCNetworkReachabilityFlags flags = 0;
    if (!getFlags(&flags))
        return NotReachable;
    return isLocalWiFi() ? localWiFiStatusForFlags(flags) : networkStatusForFlags(flags);
}

bool Reachability::isReachable() const { return currentReachabilityStatus() != NotReachable; }
bool Reachability::isReachableViaWWAN() const { return currentReachabilityStatus() == ReachableViaWWAN; }
bool Reachability::isReachableViaWiFi() const { return currentReachabilityStatus() == ReachableViaWiFi; }

bool Reachability::connectionRequired() const
{
    return (reachabilityFlags() & kSCNetworkReachabilityFlagsConnectionRequired) != 0;
}

NetworkStatus Reachability::networkStatusForFlags(SCNetworkReachabilityFlags flags)
{
    if (!(flags & kSCNetworkReachabilityFlagsReachable))
        return NotReachable;
    NetworkStatus status = NotReachable;
    if (!(flags & kSCNetworkReachabilityFlagsConnectionRequired))
        status = ReachableViaWiFi;
    if ((flags & (kSCNetworkReachabilityFlagsConnectionOnDemand | kSCNetworkReachabilityFlagsConnectionOnTraffic))
        && !(flags & kSCNetworkReachabilityFlagsInterventionRequired))
        status = ReachableViaWiFi;
    if (flags & kSCNetworkReachabilityFlagsIsWWAN)
        status = ReachableViaWWAN;
    return status;
}

NetworkStatus Reachability::localWiFiStatusForFlags(SCNetworkReachabilityFlags flags)
{
    constexpr SCNetworkReachabilityFlags wanted
        = kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsDirect;
    return (flags & wanted) == wanted ? ReachableViaWiFi : NotReachable;
}

} // namespace platform
