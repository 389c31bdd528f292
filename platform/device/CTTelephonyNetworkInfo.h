#pragma once

// The telephony service's view of the current device: the radio technology of the cellular
// link (one of the CTRadioAccessTechnology texts of NetworkState.h) and the subscriber's carrier.
// Bound to the device that was current when it was made; its answers follow that device's
// network as it changes.

#include <memory>
#include <optional>
#include <string>

#include "platform/device/CTCarrier.h"
#include "platform/device/Forward.h"

namespace platform {

class CTTelephonyNetworkInfo {
public:
    static std::shared_ptr<CTTelephonyNetworkInfo> create();

    CTTelephonyNetworkInfo(const CTTelephonyNetworkInfo&) = delete;
    CTTelephonyNetworkInfo& operator=(const CTTelephonyNetworkInfo&) = delete;

    // Nothing while the cellular link is down or reports no technology.
    std::optional<std::string> currentRadioAccessTechnology() const;
    // Nothing once the device is gone.
    std::optional<CTCarrier> subscriberCellularProvider() const;

private:
    explicit CTTelephonyNetworkInfo(std::weak_ptr<NetworkMonitor> monitor)
        : monitor_(std::move(monitor))
    {
    }

    std::weak_ptr<NetworkMonitor> monitor_;
};

} // namespace platform
