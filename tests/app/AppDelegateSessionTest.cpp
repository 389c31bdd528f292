#include <gtest/gtest.h>

#include "Common/CurrentServerTimeManager.h"
#include "Common/MessageManager.h"
#include "modules/promoter/MineVC.h"
#include "app/APBaseNavigationController.h"
#include "modules/tasks/MsgVC.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIWindow.h"
#include "tests/app/AppTestSupport.h"

using fieldlark::test::AppFixture;

namespace {

class SessionTest : public AppFixture {
protected:
    void loginAsDemoPromoter()
    {
        const auto context = phone->applicationContext(FieldlarkApplication::bundleIdentifier);
        context->userDefaults()->setObject("demo_promoter", "pin");
        app->fieldlarkLogin();
    }

    std::optional<std::string> messagesBadge() const { return app->rootVC()->messageNav()->tabBarItem()->badgeValue(); }
};

} // namespace

TEST_F(SessionTest, TheUnreadCountBecomesTheMessagesBadgeAndRefreshesAVisibleMessagesScreen)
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
    const Case cases[] = {
        { "some", 3, "3" },
        { "none", 0, std::nullopt },
        { "many", 120, "120" },
        { "negative", -1, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tabs->setSelectedIndex(0);
        const auto refreshes = messages->refreshCount();
        app->showUnreadMessage(c.count);
        EXPECT_EQ(messagesBadge(), c.badge);
        EXPECT_EQ(messages->refreshCount(), refreshes);

        tabs->setSelectedIndex(2);
        app->showUnreadMessage(c.count);
        EXPECT_EQ(messagesBadge(), c.badge);
        EXPECT_EQ(messages->refreshCount(), refreshes + 1);
    }
}

TEST_F(SessionTest, LogoutShowsTheLoginScreenAndTheNextLoginShowsTheHomeTab)
{
    launch();
    ASSERT_TRUE(app);
    loginAsDemoPromoter();
    EXPECT_EQ(app->window()->rootViewController(), std::static_pointer_cast<platform::UIViewController>(app->rootVC()));
    EXPECT_EQ(app->rootVC()->selectedIndex(), 0u);
    EXPECT_TRUE(MessageManager::sharedMessageManager()->isPolling());
    EXPECT_EQ(MessageManager::sharedMessageManager()->appDelegate(), std::static_pointer_cast<AppDelegateInterface>(app));
    EXPECT_EQ(CurrentServerTimeManager::sharedCurrentServerTimeManager()->userPin(), "demo_promoter");

    for (unsigned long selected : { 3ul, 2ul, 1ul }) {
        SCOPED_TRACE(selected);
        const auto screens = app->rootVC()->viewControllers();
        app->rootVC()->setSelectedIndex(selected);
        app->showUnreadMessage(5);

        // The profile screen's logout entry, as the person taps it.
        auto profile = std::dynamic_pointer_cast<MineVC>(
            std::static_pointer_cast<platform::UINavigationController>(screens[3])->topViewController());
        ASSERT_TRUE(profile);
        profile->logout();
        EXPECT_EQ(app->window()->rootViewController(), std::static_pointer_cast<platform::UIViewController>(app->loginNav()));
        EXPECT_FALSE(MessageManager::sharedMessageManager()->isPolling());
        EXPECT_FALSE(messagesBadge());

        loginAsDemoPromoter();
        EXPECT_EQ(app->window()->rootViewController(), std::static_pointer_cast<platform::UIViewController>(app->rootVC()));
        EXPECT_EQ(app->rootVC()->selectedIndex(), 0u);
        // The tabs and their screens are kept across logout and login.
        EXPECT_EQ(app->rootVC()->viewControllers(), screens);
    }
}

TEST_F(SessionTest, OnlyTheTwoKnownRootChoicesChangeTheWindow)
{
    launch();
    ASSERT_TRUE(app);
    for (long choice : { 0L, 3L, -1L }) {
        app->setRootViewController(choice);
        EXPECT_EQ(app->window()->rootViewController(), std::static_pointer_cast<platform::UIViewController>(app->loginNav()));
    }
    app->setRootViewController(AppDelegate::rootMainTabBar);
    EXPECT_EQ(app->window()->rootViewController(), std::static_pointer_cast<platform::UIViewController>(app->rootVC()));
}
