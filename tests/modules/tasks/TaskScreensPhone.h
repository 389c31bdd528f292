#pragma once

// The application on the simulated phone against fieldlark-backend with the delivery and pickup
// switch written into the device's configuration file, the push channel reached through the
// phone's host map as the simulator sends it, and both clocks standing still together. The steps a
// person takes to reach the task screens: log in, "更多", "送货" or "取货", tabs by their titles.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Common/stores/DeliveryDBManager.h"
#include "Common/stores/PickupReceiverManager.h"
#include "Common/widgets/BadgeView.h"
#include "Common/widgets/QHNavTabBar.h"
#include "Common/widgets/QHNavTabBarVC.h"
#include "modules/tasks/HomeMoreVC.h"
#include "modules/tasks/HomePageTableVC.h"
#include "platform/libs/CMNavBarNotificationView.h"
#include "platform/net/NetworkHostMap.h"
#include "platform/uikit/UILabel.h"
#include "tests/app/LoginScreenSupport.h"
#include "tests/modules/promoter/ScreenReplies.h"
#include "tests/modules/tasks/HomeRecords.h"
#include "tests/modules/tasks/LabelTexts.h"

namespace fieldlark::test {

class TaskScreensTest : public LoginScreenTest {
protected:
    void SetUp() override
    {
        LoginScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        platform::NetworkHostMap::shared().mapHost(ServiceConfig::defaults().pushHost(),
            ServiceConfig::defaults().pushPort(), ports_.push);
        const int64_t nowMs = control("GET", "/control/clock").value("nowMs", int64_t { 0 });
        ASSERT_TRUE(control("POST", "/control/clock", { { "nowMs", nowMs }, { "frozen", true } }).value("ok", false));
        platform::RunLoop::main().setWallClockForTesting(static_cast<double>(nowMs) / 1000);
        setSwitch(switchedOn());
    }

    virtual bool switchedOn() const { return true; }

    // Writes the developer setting into the device's configuration file, keeping the hosts.
    void setSwitch(bool on)
    {
        const auto file = folder.path() / "device" / ServiceConfig::configFileName;
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        auto configuration = nlohmann::json::parse(text.str(), nullptr, false);
        ASSERT_TRUE(configuration.is_object());
        configuration["developer"] = { { "deliveryAndPickup", on } };
        std::ofstream(file, std::ios::trunc) << configuration.dump();
    }

    // Moves both clocks on together.
    void advanceBoth(double seconds)
    {
        ASSERT_TRUE(control("POST", "/control/clock", { { "advanceMs", static_cast<int64_t>(seconds * 1000) } })
                        .value("ok", false));
        platform::RunLoop::main().advance(seconds);
    }

    std::shared_ptr<DeliveryDBManager> deliveryStore() const
    {
        return inApp([] { return DeliveryDBManager::sharedDeliveryDBManager(); });
    }
    std::shared_ptr<PickupReceiverManager> pickupStore() const
    {
        return inApp([] { return PickupReceiverManager::sharedPickupReceiverManager(); });
    }

    nlohmann::json pushSessions() { return control("GET", "/control/push/sessions")["sessions"]; }

    uint64_t lastSeq() const
    {
        const auto all = server_->requestLog().since(0);
        return all.empty() ? 0 : all.back().seq;
    }

    // Lets queued work, pages from the stores' queue, notices and transitions finish.
    void settleScreens()
    {
        ASSERT_TRUE(fieldlark::test::runUntilQuiet());
        driver->settle(5);
        ASSERT_TRUE(fieldlark::test::runUntilQuiet());
    }

    // Logs in as the demo promoter and waits for the home page's first answers. With the switch
    // on, also for the demo promoter's four pending pickups, which the push channel brings at
    // registration, and for their banners to have gone.
    void logInAndAwaitHome()
    {
        logInAs("demo_promoter", "fieldlark123");
        const auto home = app->rootVC()->homePageVC();
        // The home page's progress view fades out only after its answers; a tap on a tile while
        // it still covers the page would reach the view.
        ASSERT_TRUE(awaitScreenReplies(
            *driver, [&] { return finishedRequests(*home) >= 3; }, home->vcNetManger(), home->view()));
        if (switchedOn()) {
            ASSERT_TRUE(runUntil([&] {
                return inApp([&] { return pickupStore()->getPickupModelTotal(1); }) == kDemoPendingPickups;
            })) << "the pending pickups reach the phone when it registers";
            for (int banner = 0; banner < kDemoPendingPickups; ++banner)
                advanceBoth(platform::CMNavBarNotificationView::slideDuration * 2 + 5.5);
        }
        settleScreens();
    }

    static constexpr int kDemoPendingPickups = 4;

    std::shared_ptr<platform::UINavigationController> homeNav() const { return app->rootVC()->homeNavController(); }
    std::shared_ptr<platform::UIViewController> top() const { return homeNav()->topViewController(); }

    void openMore()
    {
        const auto home = app->rootVC()->homePageVC();
        // The home page asks for its figures each time it appears, under a progress view that
        // would take the tap: its answers come first, however slowly a busy machine brings them.
        ASSERT_TRUE(awaitScreenReplies(*driver, [] { return true; }, home->vcNetManger(), home->view()));
        ASSERT_TRUE(driver->tap(home->businessView()->viewWithTag(107))) << driver->lastError();
        settleScreens();
        ASSERT_TRUE(std::dynamic_pointer_cast<HomeMoreVC>(top()));
    }

    // Taps a tile of the more page: 8 "送货", 9 "取货".
    void tapMoreTile(long index)
    {
        const auto more = std::dynamic_pointer_cast<HomeMoreVC>(top());
        ASSERT_TRUE(more);
        ASSERT_TRUE(driver->tap(more->scrollView()->viewWithTag(100 + index))) << driver->lastError();
    }

    // Taps a tab's title on a tab container's bar (the bar draws its titles itself).
    void tapTab(const std::shared_ptr<QHNavTabBarVC>& container, int index)
    {
        const auto bar = container->tabBar();
        const auto count = static_cast<double>(container->subVCs().size());
        const auto point = bar->convertPointToView({ bar->bounds().size.width * (index + 0.5) / count,
                                                       bar->bounds().size.height / 2 },
            nullptr);
        ASSERT_TRUE(driver->tapAt(point)) << driver->lastError();
        settleScreens();
    }

    // A tab's badge as the person sees it: its number, or nothing while hidden or never set.
    static std::optional<std::string> shownBadge(const std::shared_ptr<QHNavTabBarVC>& container, int index)
    {
        const auto badge
            = std::dynamic_pointer_cast<BadgeView>(container->tabBar()->viewWithTag(QHNavTabBar::badgeTagBase + index));
        if (!badge || badge->isHidden())
            return std::nullopt;
        return badge->numberLab()->text();
    }

    std::vector<HomeClick> clicks() const
    {
        return inApp([] { return homeClicks(); });
    }

    // What the phone's dialler was asked to open, in order.
    std::vector<std::string> dialled() const
    {
        std::vector<std::string> addresses;
        for (const auto& request : phone->systemURLRequests(platform::SystemHandler::Dialler))
            addresses.push_back(request.URL);
        return addresses;
    }

    nlohmann::json controlOk(const std::string& path, const nlohmann::json& body)
    {
        const auto reply = control("POST", path, body);
        EXPECT_TRUE(reply.value("ok", false)) << path << " " << reply.dump();
        return reply;
    }
};

} // namespace fieldlark::test
