#pragma once

// The application signed in as a demo promoter through its login screen, on the profile tab ("我"),
// against fieldlark-backend: the screens the tab opens are reached by taps, as a person reaches
// them.

#include <gtest/gtest.h>

#include <string>

#include "Common/net/VcNetManager.h"
#include "app/MainTabBarVC.h"
#include "modules/promoter/profile/MineVC.h"
#include "platform/libs/MBProgressHUD.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/app/LoginScreenSupport.h"

namespace fieldlark::test {

class ProfileTest : public LoginScreenTest {
protected:
    void SetUp() override
    {
        LoginScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        signInAndOpenProfile("demo_promoter");
    }

    void signInAndOpenProfile(const std::string& account)
    {
        logInAs(account, "fieldlark123");
        ASSERT_TRUE(driver->settle());
        ASSERT_TRUE(driver->tapText("我")) << driver->lastError();
        ASSERT_TRUE(driver->settle());
        ASSERT_TRUE(profile());
        // The header fills once the person info has come.
        ASSERT_TRUE(awaitProfileReplies([&] { return !profile()->userNameLab()->text().empty(); }));
    }

    // Until `done` holds, the profile runs no request and its manager's progress view has faded
    // out: a tap while the view still covers the menu would reach the view, not the row. The
    // manager lets the view go from another queue than the reply. The profile keeps a progress
    // view of its own, hidden until the pin check shows it, so only a showing one counts.
    bool awaitProfileReplies(const std::function<bool()>& done = [] { return true; })
    {
        const auto manager = profile()->netManager();
        const bool answered
            = runUntil([&] { return done() && manager->runningRequestCount() == 0 && !manager->hud(); });
        driver->settle();
        const auto hud = platform::MBProgressHUD::HUDForView(profile()->view());
        return answered && !(hud && hud->isShowing());
    }

    std::shared_ptr<platform::UINavigationController> profileNav() const
    {
        return std::static_pointer_cast<platform::UINavigationController>(app->rootVC()->viewControllers().at(3));
    }
    std::shared_ptr<MineVC> profile() const
    {
        return std::dynamic_pointer_cast<MineVC>(profileNav()->viewControllers().front());
    }
    template <class Screen>
    std::shared_ptr<Screen> top() const
    {
        return std::dynamic_pointer_cast<Screen>(profileNav()->topViewController());
    }

    // Taps a menu row by its text and waits until the pushed screen shows.
    void tapRow(const std::string& title)
    {
        ASSERT_TRUE(driver->tapText(title)) << driver->lastError();
        ASSERT_TRUE(driver->settle());
    }
    // Back to the profile, once its person-info request has ended.
    void goBack()
    {
        profileNav()->popViewControllerAnimated(true);
        ASSERT_TRUE(driver->settle());
        ASSERT_TRUE(awaitProfileReplies());
    }

    // A scripted fault of the services; answers its id.
    int64_t addFault(const nlohmann::json& fault) const
    {
        const auto reply = control("POST", "/control/faults", fault);
        EXPECT_TRUE(reply.value("ok", false)) << reply.dump();
        return reply.value("id", int64_t { 0 });
    }

    std::size_t requests(const std::string& path) const { return server_->requestLog().since(0, path).size(); }
    // Waits for a fading notice (or any shown text).
    bool shows(const std::string& text)
    {
        return runUntil([&] { return driver->findViewByText(text) != nullptr; });
    }
};

} // namespace fieldlark::test
