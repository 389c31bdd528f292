#pragma once

// The commission screens in the application on a simulated phone against fieldlark-backend: the
// back-end's clock and the phone's set to 2016-03-15 12:00 China time and the demo data seeded
// then, a promoter logged in through the login screen, the station code stored as the home page
// stores it, and the overview pushed on the home tab's stack. Helpers pull lists, read the
// gateway calls the back-end logged and the page views the analytics library stored.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/core/RequestLog.h"
#include "modules/promoter/commission/CommissionTableView.h"
#include "platform/libs/MJRefreshFooterView.h"
#include "platform/libs/UIScrollViewMJRefresh.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "tests/QHMA/QHMATestSupport.h"
#include "tests/app/LoginScreenSupport.h"
#include "tests/modules/promoter/ScreenReplies.h"

namespace fieldlark::test {

// 2016-03-15 12:00 China time (04:00 UTC).
inline constexpr int64_t kCommissionNowMs = 1458014400000;
inline constexpr char kDemoStation[] = "HB1306230017";
inline constexpr char kLiStation[] = "SD3713210042";

class CommissionScreensTest : public LoginScreenTest {
protected:
    void SetUp() override
    {
        LoginScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(control("POST", "/control/clock", { { "nowMs", kCommissionNowMs }, { "frozen", true } })
                        .value("ok", false));
        ASSERT_TRUE(control("POST", "/control/reset").value("ok", false));
        platform::RunLoop::main().setWallClockForTesting(kCommissionNowMs / 1000.0);
    }

    void TearDown() override
    {
        scope_.reset();
        LoginScreenTest::TearDown();
    }

    // Logs in and stores the station code the way the home page's reply does.
    void signInAs(const std::string& account, const std::string& station)
    {
        logInAs(account, "fieldlark123");
        scope_.emplace(phone->applicationContext(FieldlarkApplication::bundleIdentifier));
        defaults()->setObject(station, "stationCode");
    }

    std::shared_ptr<platform::UINavigationController> homeNav() const { return app->rootVC()->homeNavController(); }

    template <class Screen>
    std::shared_ptr<Screen> top() const
    {
        return std::dynamic_pointer_cast<Screen>(homeNav()->topViewController());
    }

    std::shared_ptr<CommissionTableView> openOverview()
    {
        auto overview = CommissionTableView::create();
        overview->setHidesBottomBarWhenPushed(true);
        homeNav()->pushViewController(overview, true);
        EXPECT_TRUE(awaitScreen(overview, [&] { return overview->dataDict().has_value(); }))
            << driver->describeScreen().dump();
        return overview;
    }

    void settle() { EXPECT_TRUE(driver->settle()); }

    // Until `done` holds, the screen runs no request and its progress view has faded out: the
    // view is let go from another queue than the reply, and a tap or a swipe while it still
    // covers the screen would reach the view instead.
    template <class Screen>
    bool awaitScreen(const std::shared_ptr<Screen>& screen, const std::function<bool()>& done)
    {
        return awaitScreenReplies(*driver, done, screen->vcNetManger(), screen->view());
    }

    // Until no page request of a paged list runs and its progress view has faded out.
    template <class Screen>
    bool awaitListPages(const std::shared_ptr<Screen>& screen)
    {
        return awaitScreen(screen, [&] { return screen->pager().pendingPages() == 0; });
    }

    // The gateway calls logged so far: method and decoded `param`.
    struct GatewayCall {
        std::string method;
        std::string param;
    };
    std::vector<GatewayCall> gatewayCalls() const
    {
        std::vector<GatewayCall> calls;
        for (const auto& entry : server_->requestLog().since(0, "/mvc/rpxHttpGWP")) {
            const auto& decoded = entry.decoded;
            if (decoded.is_object())
                calls.push_back({ decoded.value("method", ""), decoded.value("param", "") });
        }
        return calls;
    }
    std::vector<std::string> paramsOf(const std::string& method) const
    {
        std::vector<std::string> params;
        for (const auto& call : gatewayCalls())
            if (call.method == method)
                params.push_back(call.param);
        return params;
    }

    // A fault for the next gateway call (unless it says how many); answers its id.
    int64_t addGatewayFault(nlohmann::json fault)
    {
        fault["path"] = "/mvc/rpxHttpGWP";
        if (!fault.contains("times"))
            fault["times"] = 1;
        const auto reply = control("POST", "/control/faults", fault);
        EXPECT_TRUE(reply.value("ok", false)) << reply.dump();
        return reply.value("id", int64_t { 0 });
    }

    // Lets the held requests go, then waits until the service has answered `calls` of `path` in
    // all: the replies of screens that have gone are then on their way to nobody.
    bool releaseAndAwaitAnswers(const std::vector<int64_t>& held, const std::string& path, std::size_t calls)
    {
        for (const int64_t id : held)
            releaseHeld(id);
        return runUntil([&] { return answered(path) >= calls; });
    }
    std::size_t answered(const std::string& path) const { return server_->requestLog().since(0, path).size(); }

    // A gateway envelope whose `data` is the JSON text of `inner`.
    static nlohmann::json gatewayEnvelope(const nlohmann::json& inner)
    {
        return { { "code", 0 }, { "msg", "" }, { "data", inner.dump() } };
    }

    // A person's pull-down from the top of the list, and pull-up past its end.
    void pullDown(const std::shared_ptr<platform::UITableView>& list)
    {
        list->setContentOffset({ 0, 0 });
        ASSERT_TRUE(driver->swipe(list, 0, 200));
    }
    void pullUp(const std::shared_ptr<platform::UITableView>& list)
    {
        list->layoutIfNeeded();
        list->setContentOffset(list->maximumContentOffset());
        ASSERT_TRUE(driver->swipe(list, 0, -2 * (platform::MJRefreshFooterView::height + 10)));
    }

    // The page views stored so far, as (page, previous page).
    std::vector<std::pair<std::string, std::string>> pageViews() const
    {
        qhmaDrain();
        std::vector<std::pair<std::string, std::string>> views;
        for (const auto& row : qhmaStoredRows())
            if (row.type == "pv")
                views.emplace_back(row.data.value("ctp", ""), row.data.value("ref", ""));
        return views;
    }

    static std::string textOf(const std::shared_ptr<platform::UILabel>& label) { return label ? label->text() : ""; }

    std::optional<platform::ApplicationContext::Scope> scope_;
};

} // namespace fieldlark::test
