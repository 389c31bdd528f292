// The KW control flags a navigation context asks for: only number values under the flag keys
// count, and each navigation controller has a context of its own that goes with it.

#include <gtest/gtest.h>

#include "modules/promoter/web/ShareTargets.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIViewController.h"
#include "tests/support/FreshApplicationContext.h"

TEST(ShareTargetsTest, ControlFlagsAreTheFlagEntriesOfTheNavigationsOwnContext)
{
    FreshApplicationContext application;
    auto navigation = platform::UINavigationController::create(platform::UIViewController::create());
    const auto other = platform::UINavigationController::create(platform::UIViewController::create());
    EXPECT_EQ(ShareTargets::shareControlFlags(navigation), 0u) << "nothing puts entries there";
    EXPECT_TRUE(ShareTargets::currentNavContext(navigation).empty());

    auto& context = ShareTargets::currentNavContext(navigation);
    context["kKWAPICtrlFlagQZoneShareOnStart"] = 1;
    context["kKWAPICtrlFlagQZoneShareForbid"] = 2u;
    context["kKWAPICtrlFlagHigh"] = 0x8000000000000000ull;
    context["kKWAPICtrlFlagText"] = "4";
    context["otherFlag"] = 8;
    context["kKWAPICtrlFlagNull"] = nullptr;
    EXPECT_EQ(ShareTargets::shareControlFlags(navigation), 0x8000000000000003ull);
    EXPECT_EQ(ShareTargets::shareControlFlags(other), 0u);
    EXPECT_EQ(ShareTargets::shareControlFlags(nullptr), 0u);

    // A context goes with its navigation controller.
    std::weak_ptr<platform::UINavigationController> gone = navigation;
    navigation.reset();
    EXPECT_TRUE(gone.expired());
    const auto fresh = platform::UINavigationController::create(platform::UIViewController::create());
    EXPECT_EQ(ShareTargets::shareControlFlags(fresh), 0u);
}
