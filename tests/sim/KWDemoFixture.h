#pragma once

// "KW接口" on the simulator, for its end-to-end tests: fieldlark-backend, KW, Orchard and the
// developer application, launched and in front, with hands on each application, on whatever window
// the developer application has key (the library's windows slide in over its own), and on the
// back-end's control port. Taps run on the real clock; waits are runUntil.

#include "tests/sim/SimulatorFixture.h"

#include <future>

#include <httplib.h>

#include "counterparts/kw/KWApplication.h"
#include "counterparts/orchard/OrchardApplication.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"
#include "sim/KWDemoApplication.h"
#include "src/ZodoruzOpenApi_IOS/OpenApi.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"
#include "tests/support/ApplicationHands.h"

namespace sim::testing {

using fieldlark::test::runUntil;

class KWDemoFixture : public SimulatorFixture {
protected:
    void SetUp() override
    {
        SimulatorFixture::SetUp();
        if (HasFatalFailure())
            return;
        phone = simulator_->phone();
        demo = std::make_unique<ApplicationHands>(*phone, KWDemoBundleIdentifier);
        kw = std::make_unique<ApplicationHands>(*phone, counterparts::KWBundleIdentifier);
        orchard = std::make_unique<ApplicationHands>(*phone, counterparts::OrchardBundleIdentifier);
        launch(KWDemoBundleIdentifier);
        ASSERT_TRUE(runUntil([&] { return demo->isInFront() && demo->showsText("KW 登录"); }));
    }

    void launch(const std::string& bundle)
    {
        ASSERT_EQ(post("/api/app", { { "action", "launch" }, { "bundleIdentifier", bundle } }).status, 200);
    }

    // The back-end's control port, from a helper thread while the main loop runs.
    nlohmann::json control(const std::string& method, const std::string& path, const nlohmann::json& body = {})
    {
        const auto port = simulator_->backend()->ports().control;
        auto answer = std::async(std::launch::async, [port, method, path, body] {
            httplib::Client client("127.0.0.1", port);
            const auto result = method == "GET" ? client.Get(path) : client.Post(path, body.dump(), "application/json");
            return result ? nlohmann::json::parse(result->body, nullptr, false) : nlohmann::json();
        });
        EXPECT_TRUE(runUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return answer.get();
    }
    nlohmann::json requestsTo(const std::string& path)
    {
        const auto answer = control("GET", "/control/requests?path=" + path);
        return answer.is_object() && answer.contains("entries") ? answer["entries"] : nlohmann::json::array();
    }

    void tapRow(const std::string& row)
    {
        // A touch during a transition is dropped, as on a phone: wait for the screen to hold still.
        fieldlark::test::runUntilQuiet();
        demo->settle();
        ASSERT_TRUE(demo->tap(row)) << demo->shownTexts();
    }
    void login()
    {
        tapRow("KW 登录");
        ASSERT_TRUE(runUntil([&] { return kw->isInFront() && kw->showsText("授权并登录"); }));
        ASSERT_TRUE(kw->tap("授权并登录"));
        ASSERT_TRUE(runUntil([&] { return demo->isInFront() && demo->showsText("callback: zodoruzDidLogin"); }))
            << demo->shownTexts();
    }
    // Whether the labels above the list show `text`; the list is swiped back to its top first,
    // as a person would to read them after tapping a lower row.
    bool showsStatus(const std::string& text) { return showsSwiping(text, 300, 4); }
    // Whether the list shows `text`, swiping it by `dy` points at most `swipes` times until it does.
    bool showsSwiping(const std::string& text, double dy, int swipes)
    {
        return demo->withDriver([&](platform::UIDriver& driver) {
            driver.settle();
            const auto list = std::dynamic_pointer_cast<platform::UIScrollView>(driver.findViewByClass("UITableView"));
            return driver.findViewByTextSwiping(text, list, dy, swipes) != nullptr;
        });
    }
    // Waits for the callback `name` on the labels.
    bool answered(const std::string& name)
    {
        return runUntil([&] { return showsStatus("callback: " + name); });
    }

    // Runs `use` with a driver on the developer application's key window of the moment (a library
    // window while one shows), its process current.
    template <class Use>
    bool onKeyWindow(Use use)
    {
        const auto context = phone->applicationContext(KWDemoBundleIdentifier);
        if (!context)
            return false;
        platform::ApplicationContext::Scope scope(context);
        const auto window = platform::UIApplication::sharedApplication()->keyWindow();
        if (!window)
            return false;
        platform::UIDriver driver(window);
        return use(driver);
    }
    bool keyWindowShows(const std::string& text)
    {
        return onKeyWindow([&](platform::UIDriver& driver) { return driver.findViewByText(text) != nullptr; });
    }
    bool keyWindowIsTheApplications()
    {
        const auto context = phone->applicationContext(KWDemoBundleIdentifier);
        const auto delegate = phone->applicationDelegate(KWDemoBundleIdentifier);
        if (!context || !delegate)
            return false;
        platform::ApplicationContext::Scope scope(context);
        return platform::UIApplication::sharedApplication()->keyWindow() == delegate->window();
    }
    bool tapInKeyWindow(const std::string& text)
    {
        return onKeyWindow([&](platform::UIDriver& driver) {
            driver.settle();
            const auto view = driver.findViewByText(text);
            const bool tapped = view && driver.tap(view);
            EXPECT_TRUE(tapped) << text << ": " << driver.lastError();
            return tapped;
        });
    }

    // The back chevron of the developer application's navigation bar, as a person taps it.
    bool goBack()
    {
        fieldlark::test::runUntilQuiet();
        return demo->withDriver([](platform::UIDriver& driver) {
            driver.settle();
            const auto navigation
                = std::dynamic_pointer_cast<platform::UINavigationController>(driver.window()->rootViewController());
            const auto back = navigation ? navigation->navigationBar()->backButton() : nullptr;
            return back && driver.tap(back);
        });
    }

    // Whether the list shows `text` under a row, swiping the list up until it shows.
    bool showsRowAnswer(const std::string& text) { return showsSwiping(text, -200, 6); }
    // Whether a label above the list begins with `prefix` (the list swiped back to its top first).
    bool showsStatusStartingWith(const std::string& prefix)
    {
        showsStatus(prefix);
        return demo->withDriver([&](platform::UIDriver& driver) {
            for (const auto& view : driver.findViewsByClass("UILabel"))
                if (platform::UIDriver::shownText(*view).value_or("").rfind(prefix, 0) == 0)
                    return true;
            return false;
        });
    }

    platform::SimulatedPhone* phone = nullptr;
    std::unique_ptr<ApplicationHands> demo;
    std::unique_ptr<ApplicationHands> kw;
    std::unique_ptr<ApplicationHands> orchard;
};

} // namespace sim::testing
