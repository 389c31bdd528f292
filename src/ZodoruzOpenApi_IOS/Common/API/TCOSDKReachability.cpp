/*
 * Wraps a platform reachability probe with a text key, turns its flags into the library's three
 * statuses, and reports changes as notifications. Each factory makes the platform probe, wraps it
 * and sets the key; `startNotifier` links the probe's change handler to `onChange` through a weak
 * reference, and the destructor unlinks it. One process-wide Internet probe, made by the first
 * `networkStatus` call, keeps a cached status that only its own `onChange` refreshes. The query
 * methods each read fresh flags, and a missing platform reference is reported as a programming
 * error.
 */
#include "src/ZodoruzOpenApi_IOS/Common/API/TCOSDKReachability.h"

#include <cstdio>

#include "platform/device/Reachability.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSAssertion.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {

// Source path given to the programming-error report raised by `requireReference`.
constexpr char kTCOSDKReachabilitySource[] = "src/ZodoruzOpenApi_IOS/Common/API/TCOSDKReachability";

// The shared Internet probe of the application's process and its cached status.
struct TCOSDKSharedProbe {
    // Empty until the first `networkStatus` call succeeds in making it; `onChange` compares
    // against this pointer to tell the shared probe from all others.
    std::shared_ptr<TCOSDKReachability> probe;
    // Read by `networkStatus` once the probe exists, and changed only in `onChange` for the shared
    // probe.
    TCOSDKNetworkStatus status = TCOSDKNotReachable;
};

std::shared_ptr<TCOSDKSharedProbe> sharedProbe()
{
    // The application context keeps one instance per process, so every caller sees the same probe
    // and cached status.
    return platform::ApplicationContext::current()->shared<TCOSDKSharedProbe>(
        [] { return std::make_shared<TCOSDKSharedProbe>(); });
}

} // namespace

TCOSDKReachability::TCOSDKReachability(std::shared_ptr<platform::Reachability> reference)
    : reachabilityRef_(std::move(reference))
{
}

TCOSDKReachability::~TCOSDKReachability()
{
    if (reachabilityRef_) {
        // The handler is cleared before the notifier stops, so no callback can reach this object
        // while it is being destroyed.
        reachabilityRef_->setReachabilityChangedHandler({});
        reachabilityRef_->stopNotifier();
    }
}

std::shared_ptr<TCOSDKReachability> TCOSDKReachability::initWithReachabilityRef(
    std::shared_ptr<platform::Reachability> reference)
{
    // The constructor is private, so `make_shared` cannot reach it.
    return std::shared_ptr<TCOSDKReachability>(new TCOSDKReachability(std::move(reference)));
}

std::string TCOSDKReachability::key() const
{
    std::lock_guard lock(keyMutex_);
    return key_;
}

void TCOSDKReachability::setKey(std::string key)
{
    std::lock_guard lock(keyMutex_);
    key_ = std::move(key);
    // The Wi-Fi rule applies to the probe made for the Wi-Fi key, not to any key that reads the same.
    isWiFiKey_ = false;
}

std::shared_ptr<TCOSDKReachability> TCOSDKReachability::reachabilityWithHostName(const std::string& hostName)
{
    auto reference = platform::Reachability::reachabilityWithHostName(hostName);
    if (!reference)
        return nullptr;
    auto probe = initWithReachabilityRef(std::move(reference));
    probe->setKey(hostName);
    return probe;
}

std::shared_ptr<TCOSDKReachability> TCOSDKReachability::reachabilityWithAddress(std::uint32_t ipv4NetworkOrder)
{
    auto reference = platform::Reachability::reachabilityWithAddress(ipv4NetworkOrder);
    if (!reference)
        return nullptr;
    auto probe = initWithReachabilityRef(std::move(reference));
    probe->setKey(makeAddressKey(ipv4NetworkOrder));
    return probe;
}

std::shared_ptr<TCOSDKReachability> TCOSDKReachability::reachabilityForInternetConnection()
{
    auto reference = platform::Reachability::reachabilityForInternetConnection();
    if (!reference)
        return nullptr;
    auto probe = initWithReachabilityRef(std::move(reference));
    probe->setKey(kTCOSDKInternetConnectionKey);
    return probe;
}

std::shared_ptr<TCOSDKReachability> TCOSDKReachability::reachabilityForLocalWiFi()
{
    auto reference = platform::Reachability::reachabilityForLocalWiFi();
    if (!reference)
        return nullptr;
    auto probe = initWithReachabilityRef(std::move(reference));
    probe->setKey(kTCOSDKLocalWiFiConnectionKey);
    // This must come after `setKey`, which resets `isWiFiKey_` to false; the order lets the Wi-Fi
    // rule hold only for the probe made here.
    std::lock_guard lock(probe->keyMutex_);
    probe->isWiFiKey_ = true;
    return probe;
}

std::string TCOSDKReachability::makeAddressKey(std::uint32_t address)
{
    // Bytes in memory order, lowest first: an address in network order reads as written.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
    char text[20];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}

TCOSDKNetworkStatus TCOSDKReachability::networkStatus()
{
    auto shared = sharedProbe();
    // Once the probe exists, the cached value is returned without reading new flags; it changes
    // only when the probe's change callback runs.
    if (shared->probe)
        return shared->status;
    shared->probe = reachabilityForInternetConnection();
    // The probe stays empty on failure, so a later call tries to make it again.
    if (!shared->probe)
        return TCOSDKNotReachable;
    shared->probe->startNotifier();
    // The first value is read directly, because the notifier reports only changes that happen
    // after it starts.
    shared->status = shared->probe->currentReachabilityStatus();
    return shared->status;
}

bool TCOSDKReachability::startNotifier()
{
    if (!reachabilityRef_)
        return false;
    // The platform probe belongs to this object and dies with it, so its handler may call back
    // into it; a weak reference covers the handler running after this object started to go.
    std::weak_ptr<TCOSDKReachability> weak = weak_from_this();
    reachabilityRef_->setReachabilityChangedHandler(
        [weak](platform::Reachability&, platform::SCNetworkReachabilityFlags flags) {
            if (auto probe = weak.lock())
                probe->onChange(flags);
        });
    return reachabilityRef_->startNotifier();
}

void TCOSDKReachability::stopNotifier()
{
    if (reachabilityRef_)
        reachabilityRef_->stopNotifier();
}

void TCOSDKReachability::onChange(platform::SCNetworkReachabilityFlags flags)
{
    // Keeps this object alive while the notification that carries it is posted; the handler
    // already holds it through `weak.lock()`.
    auto self = shared_from_this();
    auto shared = sharedProbe();
    auto center = platform::NSNotificationCenter::defaultCenter();
    if (shared->probe.get() == this) {
        // The cache is refreshed before the public notification, so observers that call
        // `networkStatus` read the new value.
        shared->status = networkStatusForFlags(flags);
        center->postNotificationName(kTCOSDKPublicReachabilityChangedNotification, self);
    } else {
        center->postNotificationName(kTCOSDKReachabilityChangedNotification, self);
    }
}

const platform::Reachability& TCOSDKReachability::requireReference(const char* function, int line) const
{
    if (!reachabilityRef_) {
        platform::NSAssertionFailure(std::string("-[TCOSDKReachability ") + function + "]", kTCOSDKReachabilitySource,
            line, std::string(function) + " called with NULL reachabilityRef");
    }
    return *reachabilityRef_;
}

bool TCOSDKReachability::readFlags(const char* function, int line, platform::SCNetworkReachabilityFlags& flags) const
{
    return requireReference(function, line).getFlags(&flags);
}

TCOSDKNetworkStatus TCOSDKReachability::networkStatusForFlags(platform::SCNetworkReachabilityFlags flags) const
{
    using namespace platform;
    // Without the Reachable flag, the result is always not reachable, whatever else is set.
    if (!(flags & kSCNetworkReachabilityFlagsReachable))
        return TCOSDKNotReachable;
    bool wifiKey = false;
    {
        std::lock_guard lock(keyMutex_);
        wifiKey = isWiFiKey_;
    }
    // The Wi-Fi probe counts only a direct link: Reachable without IsDirect gives not reachable.
    if (wifiKey)
        return (flags & kSCNetworkReachabilityFlagsIsDirect) ? TCOSDKReachableViaWiFi : TCOSDKNotReachable;
    if (flags & kSCNetworkReachabilityFlagsIsWWAN)
        return TCOSDKReachableViaWWAN;
    // With the flags that every reachable path may carry removed, the remainder decides the case.
    // Reachable plus IsDirect leaves 0 and gives Wi-Fi. Reachable plus TransientConnection plus
    // ConnectionRequired matches the first test exactly and gives not reachable.
    auto rest = flags
        & ~(kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsLocalAddress
            | kSCNetworkReachabilityFlagsIsDirect);
    if (rest == (kSCNetworkReachabilityFlagsTransientConnection | kSCNetworkReachabilityFlagsConnectionRequired))
        return TCOSDKNotReachable;
    if (rest & kSCNetworkReachabilityFlagsTransientConnection)
        return TCOSDKReachableViaWiFi;
    if (rest == 0)
        return TCOSDKReachableViaWiFi;
    if (rest & kSCNetworkReachabilityFlagsConnectionRequired)
        return TCOSDKReachableViaWiFi;
    return TCOSDKNotReachable;
}

TCOSDKNetworkStatus TCOSDKReachability::currentReachabilityStatus() const
{
    platform::SCNetworkReachabilityFlags flags = 0;
    // If the flags cannot be read, the result is not reachable rather than an error.
    if (!readFlags("currentReachabilityStatus", 511, flags))
        return TCOSDKNotReachable;
    return networkStatusForFlags(flags);
}

bool TCOSDKReachability::isReachable() const
{
    platform::SCNetworkReachabilityFlags flags = 0;
    if (!readFlags("isReachable", 533, flags))
        return false;
    return networkStatusForFlags(flags) != TCOSDKNotReachable;
}

bool TCOSDKReachability::isConnectionRequired() const
{
    platform::SCNetworkReachabilityFlags flags = 0;
    return readFlags("isConnectionRequired", 557, flags)
        && (flags & platform::kSCNetworkReachabilityFlagsConnectionRequired);
}

bool TCOSDKReachability::isConnectionOnDemand() const
{
    using namespace platform;
    SCNetworkReachabilityFlags flags = 0;
    // Both tests must hold: a connection is required, and it would be set up on traffic or on
    // demand.
    return readFlags("isConnectionIsOnDemand", 591, flags) && (flags & kSCNetworkReachabilityFlagsConnectionRequired)
        && (flags & (kSCNetworkReachabilityFlagsConnectionOnTraffic | kSCNetworkReachabilityFlagsConnectionOnDemand));
}

bool TCOSDKReachability::isInterventionRequired() const
{
    using namespace platform;
    SCNetworkReachabilityFlags flags = 0;
    return readFlags("isInterventionRequired", 611, flags) && (flags & kSCNetworkReachabilityFlagsConnectionRequired)
        && (flags & kSCNetworkReachabilityFlagsInterventionRequired);
}

bool TCOSDKReachability::isReachableViaWWAN() const
{
    platform::SCNetworkReachabilityFlags flags = 0;
    return readFlags("isReachableViaWWAN", 631, flags) && networkStatusForFlags(flags) == TCOSDKReachableViaWWAN;
}

bool TCOSDKReachability::isReachableViaWiFi() const
{
    platform::SCNetworkReachabilityFlags flags = 0;
    return readFlags("isReachableViaWiFi", 653, flags) && networkStatusForFlags(flags) == TCOSDKReachableViaWiFi;
}

platform::SCNetworkReachabilityFlags TCOSDKReachability::reachabilityFlags() const
{
    platform::SCNetworkReachabilityFlags flags = 0;
    // A failed read gives 0, which cannot be told apart from a probe with no flags set.
    if (!readFlags("reachabilityFlags", 675, flags))
        return 0;
    return flags;
}
