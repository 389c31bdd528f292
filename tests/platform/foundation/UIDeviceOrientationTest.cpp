/*
 * Checks that UIDevice posts UIDeviceOrientationDidChangeNotification on the default notification
 * center only when its orientation actually changes. Also checks that NSStringFromClass leaves
 * namespace qualifiers out of a type's name. The fixture holds a FreshApplicationContext for the
 * whole test, and TearDown restores the default device facts.
 */
#include "platform/foundation/UIDevice.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceFacts.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/NotificationNames.h"
#include "tests/support/FreshApplicationContext.h"

namespace {

class UIDeviceOrientationTest : public ::testing::Test {
protected:
    void TearDown() override { platform::DeviceFacts::resetForTesting(); }

    FreshApplicationContext application;
};

struct OrientationTestSubject { };

} // namespace

TEST_F(UIDeviceOrientationTest, TurningThePhonePostsOnceForEachChange)
{
    auto& device = platform::UIDevice::currentDevice();
    EXPECT_EQ(device.orientation(), platform::UIDeviceOrientationPortrait);
    int posted = 0;
    // The observer token is a local shared_ptr that lives until the end of the test, covering all
    // three orientation settings.
    auto observer = std::make_shared<int>(0);
    platform::NSNotificationCenter::defaultCenter()->addObserver(
        observer, [&](const platform::NSNotification&) { ++posted; },
        platform::UIDeviceOrientationDidChangeNotification);

    device.setOrientationForTesting(platform::UIDeviceOrientationLandscapeLeft);
    EXPECT_EQ(device.orientation(), platform::UIDeviceOrientationLandscapeLeft);
    EXPECT_EQ(posted, 1);
    // Setting the orientation already in effect posts nothing.
    device.setOrientationForTesting(platform::UIDeviceOrientationLandscapeLeft);
    EXPECT_EQ(posted, 1) << "the same orientation again is no change";
    device.setOrientationForTesting(platform::UIDeviceOrientationPortrait);
    EXPECT_EQ(posted, 2);
}

TEST_F(UIDeviceOrientationTest, ClassNamesLeaveTheirNamespacesOut)
{
    EXPECT_EQ(platform::NSStringFromClass(typeid(platform::UIDevice)), "UIDevice");
    // A type in an anonymous namespace still yields its plain name.
    EXPECT_EQ(platform::NSStringFromClass(typeid(OrientationTestSubject)), "OrientationTestSubject");
}
