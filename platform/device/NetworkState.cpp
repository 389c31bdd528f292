#include "platform/device/NetworkState.h"

namespace platform {

NetworkState NetworkState::wifi()
{
    NetworkState state;
    state.cellularConnected = false;
    return state;
}

NetworkState NetworkState::cellular(std::string radioAccessTechnology)
{
    NetworkState state;
    state.wifiConnected = false;
    state.radioAccessTechnology = std::move(radioAccessTechnology);
    return state;
}

NetworkState NetworkState::offline()
{
    NetworkState state;
    state.wifiConnected = false;
    state.cellularConnected = false;
    return state;
}

SCNetworkReachabilityFlags NetworkState::flagsForTarget(NetworkTarget target) const
{
    switch (target) {
    case NetworkTarget::Internet:
    case NetworkTarget::Host:
        if (internetFlagsOverride)
            return *internetFlagsOverride;
        if (wifiConnected)
            return kSCNetworkReachabilityFlagsReachable;
        if (cellularConnected)
            return kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsWWAN;
        return 0;
    case NetworkTarget::LinkLocal:
        return wifiConnected ? kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsDirect : 0;
    case NetworkTarget::Loopback:
        return kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsLocalAddress
            | kSCNetworkReachabilityFlagsIsDirect;
    }
    return 0;
}

} // namespace platform
