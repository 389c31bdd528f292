#include "platform/foundation/UIDevice.h"

#include "platform/foundation/DeviceFacts.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NotificationNames.h"

#include <cstdlib>

namespace platform {

UIDevice& UIDevice::currentDevice()
{
    static UIDevice device;
    return device;
}

std::string UIDevice::name() const { return DeviceFacts::current().name; }
std::string UIDevice::model() const { return DeviceFacts::current().model; }
std::string UIDevice::localizedModel() const { return DeviceFacts::current().localizedModel; }
std::string UIDevice::systemName() const { return DeviceFacts::current().systemName; }
std::string UIDevice::systemVersion() const { return DeviceFacts::current().systemVersion; }
float UIDevice::systemVersionNumber() const
{
    return std::strtof(DeviceFacts::current().systemVersion.c_str(), nullptr);
}

std::string UIDevice::identifierForVendor() const { return DeviceFacts::current().identifierForVendor; }
std::string UIDevice::machine() const { return DeviceFacts::current().machine; }

UIDeviceOrientation UIDevice::orientation() const
{
    return static_cast<UIDeviceOrientation>(DeviceFacts::current().orientation);
}

void UIDevice::setOrientationForTesting(UIDeviceOrientation orientation)
{
    auto facts = DeviceFacts::current();
    if (facts.orientation == orientation)
        return;
    facts.orientation = orientation;
    DeviceFacts::setCurrent(facts);
    NSNotificationCenter::defaultCenter()->postNotificationName(UIDeviceOrientationDidChangeNotification);
}

} // namespace platform
