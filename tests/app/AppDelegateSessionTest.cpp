/*
 * Exercises the logged-in session: the unread count shown as the messages tab badge, logout from
 * the profile screen followed by a fresh login, the delegate's root choice, and the delivery and
 * pickup banners. loginAsDemoPromoter reproduces what a successful login leaves in the login
 * library and in the stored defaults, then calls fieldlarkLogin, which puts the tab bar in the
 * window. Every test launches first, and most log in before touching the tabs. Timed UI work is
 * driven by advancing the main run loop's virtual clock, or by running until the loop goes quiet.
 */
#include <gtest/gtest.h>

#include "Common/CurrentServerTimeManager.h"
#include "Common/stores/MessageManager.h"
#include "Common/widgets/BadgeView.h"
#include "Common/widgets/QHNavTabBar.h"
#include "app/APBaseNavigationController.h"
#include "harness/HangGuard.h"
#include "login/KPLoginClientService.h"
#include "login/KPLoginTGTInfo.h"
#include "modules/promoter/profile/MineVC.h"
#include "modules/tasks/DeliveryVC.h"
#include "modules/tasks/MsgVC.h"
#include "modules/tasks/PickupVC.h"
#include "platform/libs/CMNavBarNotificationView.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIWindow.h"
#include "tests/app/AppTestSupport.h"

using fieldlark::test::AppFixture;

namespace {

// Adds a login shortcut and a reader for the messages tab badge, where an empty optional means no
// badge is shown.
class SessionTest : public AppFixture {
protected:
    void loginAsDemoPromoter()
    {
        // What a successful login leaves behind: the library's login and the stored pin.
        app->loginService()->a2Info()->setPin(std::string("demo_promoter"));
        // Both the library's pin and its account are set, and the pin is also stored in defaults
        // under "pin"; fieldlarkLogin runs only after all three are in place.
        app->loginService()->setAccount(std::string("demo_promoter"));
        const auto context = phone->applicationContext(FieldlarkApplication::bundleIdentifier);
        context->userDefaults()->setObject("demo_promoter", "pin");
        app->fieldlarkLogin();
    }

    // Goes through rootVC and messageNav, so it is usable only once the tab bar has built its
    // stacks.
    std::optional<std::string> messagesBadge() const { return app->rootVC()->messageNav()->tabBarItem()->badgeValue(); }
};

} // namespace

TEST_F(SessionTest, TheUnreadCountBecomesTheMessagesBadgeAndAVisibleMessagesScreenRecountsIt)
{
    launch();
    ASSERT_TRUE(app);
    loginAsDemoPromoter();
    const auto tabs = app->rootVC();
    auto messages = std::dynamic_pointer_cast<MsgVC>(tabs->messageNav()->topViewController());
    ASSERT_TRUE(messages);

    struct Case {
        const char* name;
        long count;
        std::optional<std::string> badge;
    };
    // Zero and negative counts both clear the badge; positive counts show as their decimal text,
    // with 120 shown in full.
    const Case cases[] = {
        { "some", 3, "3" },
        { "none", 0, std::nullopt },
        { "many", 120, "120" },
        { "negative", -1, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Another tab shows: the count stands as the poll gave it.
        tabs->setSelectedIndex(0);
        // With another tab selected, the badge must equal the given count once the run loop is
        // quiet.
        app->showUnreadMessage(c.count);
        ASSERT_TRUE(fieldlark::test::runUntilQuiet());
        EXPECT_EQ(messagesBadge(), c.badge);

        // The messages screen shows: it marks its selected list read and recounts from the store,
        // which holds no unread rows for this promoter (nothing answers his notice polls here).
        tabs->setSelectedIndex(2);
        // Seeds the messages screen's own segment badges, so the recount has something visible to
        // hide.
        messages->navTabBar()->setBadgeViewNumArray({ "9", "9" });
        app->showUnreadMessage(c.count);
        EXPECT_EQ(messagesBadge(), c.badge) << "the count first";
        // Passes only when the tab badge is gone and the segment badge view tagged 100 is hidden,
        // meaning the recount from the empty store replaced the given count.
        ASSERT_TRUE(fieldlark::test::runUntil([&] {
            return !messagesBadge() && messages->navTabBar()->tabBar()->viewWithTag(100)->isHidden();
        })) << "then the recount";
    }
}

TEST_F(SessionTest, LogoutShowsTheLoginScreenAndTheNextLoginShowsTheHomeTab)
{
    launch();
    ASSERT_TRUE(app);
    loginAsDemoPromoter();
    // After login, the tab bar is the root, home is selected, polling has started with this
    // delegate, and the server time manager holds the pin.
    EXPECT_EQ(app->window()->rootViewController(), std::static_pointer_cast<platform::UIViewController>(app->rootVC()));
    EXPECT_EQ(app->rootVC()->selectedIndex(), 0u);
    EXPECT_TRUE(MessageManager::sharedMessageManager()->isPolling());
    EXPECT_EQ(MessageManager::sharedMessageManager()->appDelegate(),
        std::static_pointer_cast<AppDelegateInterface>(app));
    EXPECT_EQ(CurrentServerTimeManager::sharedCurrentServerTimeManager()->userPin(), "demo_promoter");

    // Logout is tried with the profile, messages and a middle tab selected, each followed by a
    // login, to show the selection always returns to home.
    for (unsigned long selected : { 3ul, 2ul, 1ul }) {
        SCOPED_TRACE(selected);
        // Captured before logout, so the test can show that the same screen objects return after
        // the next login.
        const auto screens = app->rootVC()->viewControllers();
        app->rootVC()->setSelectedIndex(selected);
        // Gives the messages tab a badge, so the test can see logout clear it.
        app->showUnreadMessage(5);

        // The profile screen's logout entry, as the person taps it.
        auto profile = std::dynamic_pointer_cast<MineVC>(
            std::static_pointer_cast<platform::UINavigationController>(screens[3])->topViewController());
        ASSERT_TRUE(profile);
        // Loads the profile screen's view before its logout handler runs, as it would be when a
        // person taps the button.
        profile->view();
        profile->logOutBtnClicked();
        ASSERT_FALSE(platform::UIActionSheet::visibleSheets().empty());
        const auto sheet = platform::UIActionSheet::visibleSheets().back();
        // Choosing the sheet's first other button carries out the logout checked below.
        sheet->clickButtonAtIndex(sheet->firstOtherButtonIndex());
        EXPECT_EQ(app->window()->rootViewController(),
            std::static_pointer_cast<platform::UIViewController>(app->loginNav()));
        EXPECT_FALSE(MessageManager::sharedMessageManager()->isPolling());
        EXPECT_FALSE(messagesBadge());

        loginAsDemoPromoter();
        EXPECT_EQ(app->window()->rootViewController(),
            std::static_pointer_cast<platform::UIViewController>(app->rootVC()));
        EXPECT_EQ(app->rootVC()->selectedIndex(), 0u);
        // The tabs and their screens are kept across logout and login.
        EXPECT_EQ(app->rootVC()->viewControllers(), screens);
    }
}

TEST_F(SessionTest, OnlyTheTwoKnownRootChoicesChangeTheWindow)
{
    launch();
    ASSERT_TRUE(app);
    // 0, 3 and -1 are not accepted choices, and each leaves the login stack as the root.
    for (long choice : { 0L, 3L, -1L }) {
        app->setRootViewController(choice);
        EXPECT_EQ(app->window()->rootViewController(),
            std::static_pointer_cast<platform::UIViewController>(app->loginNav()));
    }
    app->setRootViewController(AppDelegate::rootMainTabBar);
    EXPECT_EQ(app->window()->rootViewController(), std::static_pointer_cast<platform::UIViewController>(app->rootVC()));
}

// The delivery and pickup banners are not sent by anything in this build, but stay working.
TEST_F(SessionTest, ATappedTaskBannerOpensItsScreenOnTheHomeStack)
{
    launch();
    ASSERT_TRUE(app);
    loginAsDemoPromoter();
    // Clears banners still queued from earlier tests, so the first banner shown belongs to this
    // test.
    platform::CMNavBarNotificationView::resetQueueForTesting();
    // The profile tab is selected to show that a tapped banner opens its screen on the home stack
    // without changing the selected tab.
    app->rootVC()->setSelectedIndex(3);
    platform::UIDriver driver(app->window());
    struct Case {
        const char* name;
        std::function<void()> raise;
        const char* detail;
        std::function<bool(const std::shared_ptr<platform::UIViewController>&)> isScreen;
    };
    const Case cases[] = {
        { "delivery", [&] { app->receiveDeliveryMessage(); }, "您的待交接订单列表有更新，请点击查看",
            [](const auto& screen) { return std::dynamic_pointer_cast<DeliveryVC>(screen) != nullptr; } },
        { "pickup", [&] { app->receivePickupMessage(); }, "您有新的待取货订单，请点击查看",
            [](const auto& screen) { return std::dynamic_pointer_cast<PickupVC>(screen) != nullptr; } },
    };
    const auto home = app->rootVC()->homeNavController();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.raise();
        // One slide duration lets the banner finish appearing before its text is searched for.
        platform::RunLoop::main().advance(platform::CMNavBarNotificationView::slideDuration);
        ASSERT_TRUE(driver.findViewByText(c.detail)) << driver.describeScreen().dump();
        ASSERT_TRUE(driver.tapText(c.detail)) << driver.lastError();
        EXPECT_TRUE(c.isScreen(home->topViewController()));
        EXPECT_EQ(app->rootVC()->selectedIndex(), 3u);
        // Lets the push finish before the next case raises its banner.
        for (int step = 0; step < 10; ++step)
            platform::RunLoop::main().advance(platform::UINavigationController::transitionDuration);
    }
}

TEST_F(SessionTest, APickupBannerIsNotRaisedOverThePickupScreen)
{
    launch();
    ASSERT_TRUE(app);
    loginAsDemoPromoter();
    platform::CMNavBarNotificationView::resetQueueForTesting();
    // Pushes the pickup screen onto the home stack and lets the transition end, so that screen is
    // on top.
    app->rootVC()->pushPickupVC();
    for (int step = 0; step < 10; ++step)
        platform::RunLoop::main().advance(platform::UINavigationController::transitionDuration);
    auto pickup = std::dynamic_pointer_cast<PickupVC>(app->rootVC()->homeNavController()->topViewController());
    ASSERT_TRUE(pickup);
    const auto pendingBadge = [&] {
        return std::dynamic_pointer_cast<BadgeView>(
            pickup->navTabBar()->tabBar()->viewWithTag(QHNavTabBar::badgeTagBase));
    };
    // The screen's badges come from the store; a visible "7" shows they were set again.
    pickup->showPickupBadgeNume("7");
    ASSERT_TRUE(pendingBadge());
    ASSERT_FALSE(pendingBadge()->isHidden());

    // With the pickup screen on top, no banner may appear; the screen instead reloads its badges
    // from the store, which hides the "7".
    app->receivePickupMessage();
    platform::RunLoop::main().advance(platform::CMNavBarNotificationView::slideDuration);
    EXPECT_FALSE(platform::UIDriver(app->window()).findViewByText("您有新的待取货订单，请点击查看"));
    ASSERT_TRUE(pendingBadge());
    EXPECT_TRUE(pendingBadge()->isHidden()) << "the store's count (none, the feature is off) replaced it";
}
