#pragma once

// "KW接口" end to end: the simulator with fieldlark-backend, the developer application launched
// and showing its list, hands on it, taps on its rows once the screen holds still, and the
// back-end's control port, read from a helper thread while the main loop runs.

#include "tests/sim/SimulatorFixture.h"

#include <future>
#include <memory>
#include <string>

#include <httplib.h>

#include "sim/KWDemoApplication.h"
#include "tests/support/ApplicationHands.h"

namespace sim::testing {

class KWDemoFixture : public SimulatorFixture {
protected:
    void SetUp() override
    {
        SimulatorFixture::SetUp();
        if (HasFatalFailure())
            return;
        phone = simulator_->phone();
        demo = std::make_unique<ApplicationHands>(*phone, KWDemoBundleIdentifier);
        launch(KWDemoBundleIdentifier);
        ASSERT_TRUE(fieldlark::test::runUntil([&] { return demo->isInFront() && demo->showsText("KW 登录"); }));
    }

    void launch(const std::string& bundle)
    {
        ASSERT_EQ(post("/api/app", { { "action", "launch" }, { "bundleIdentifier", bundle } }).status, 200);
    }

    nlohmann::json control(const std::string& method, const std::string& path, const nlohmann::json& body = {})
    {
        const auto port = simulator_->backend()->ports().control;
        auto answer = std::async(std::launch::async, [port, method, path, body] {
            httplib::Client client("127.0.0.1", port);
            const auto result = method == "GET" ? client.Get(path) : client.Post(path, body.dump(), "application/json");
            return result ? nlohmann::json::parse(result->body, nullptr, false) : nlohmann::json();
        });
        EXPECT_TRUE(fieldlark::test::runUntil(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return answer.get();
    }
    // The back-end's log of the requests to `path`.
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

    platform::SimulatedPhone* phone = nullptr;
    std::unique_ptr<ApplicationHands> demo;
};

} // namespace sim::testing
