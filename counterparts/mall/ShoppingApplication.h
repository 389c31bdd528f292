#pragma once

// The retailer's shopping application, which the home page's mall tile opens. It draws nothing:
// it records what it is opened with, in a log that outlives its processes.

#include <memory>

#include "counterparts/mall/RecordingApplicationDelegate.h"
#include "platform/foundation/Result.h"

namespace platform {
class SimulatedPhone;
} // namespace platform

namespace counterparts {

inline constexpr char ShoppingApplicationBundleIdentifier[] = "fieldlark.counterpart.mall";
inline constexpr char ShoppingApplicationURLScheme[] = "openApp.qhMobile";

// Installs it on the phone (replacing an earlier installation) and answers its log.
platform::Result<std::shared_ptr<ApplicationEventLog>> installShoppingApplication(platform::SimulatedPhone& phone);

} // namespace counterparts
