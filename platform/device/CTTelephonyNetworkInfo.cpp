#include "platform/device/CTTelephonyNetworkInfo.h"

#include "platform/device/Device.h"
#include "platform/device/NetworkMonitor.h"

namespace platform {

std::shared_ptr<CTTelephonyNetworkInfo> CTTelephonyNetworkInfo::create()
{
    return std::shared_ptr<CTTelephonyNetworkInfo>(new CTTelephonyNetworkInfo(Device::current()->networkMonitor()));
}

std::optional<std::string> CTTelephonyNetworkInfo::currentRadioAccessTechnology() const
{
    auto monitor = monitor_.lock();
    if (!monitor)
        return std::nullopt;
    NetworkState state = monitor->state();
    if (!state.cellularConnected || state.radioAccessTechnology.empty())
        return std::nullopt;
    return state.radioAccessTechnology;
}

std::optional<CTCarrier> CTTelephonyNetworkInfo::subscriberCellularProvider() const
{
    auto monitor = monitor_.lock();
    if (!monitor)
        return std::nullopt;
    return monitor->state().carrier;
}

} // namespace platform
