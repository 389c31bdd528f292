#pragma once

// A simulator started in-process for one test: fieldlark-backend on free loopback ports, a phone on
// a fresh device directory and the control API on a free port. The test thread is the main
// thread: each HTTP call goes out from a helper thread while the test drives the main loop with
// runUntil until the answer is in, as the page's calls would be served.

#include "sim/Simulator.h"

#include "harness/HangGuard.h"
#include "platform/dispatch/RunLoop.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace sim::testing {

struct Reply {
    int status = 0;
    std::string body;
    std::string contentType;
    nlohmann::json json;
};

// The first node (depth first) of a screen tree that the predicate accepts.
inline const nlohmann::json* findNode(const nlohmann::json& node,
    const std::function<bool(const nlohmann::json&)>& accept)
{
    if (!node.is_object())
        return nullptr;
    if (accept(node))
        return &node;
    if (auto children = node.find("children"); children != node.end())
        for (const auto& child : *children)
            if (auto* found = findNode(child, accept))
                return found;
    return nullptr;
}

// The first node of the screen's windows that the predicate accepts; it points into `screen`.
inline const nlohmann::json* findInScreen(const nlohmann::json& screen,
    const std::function<bool(const nlohmann::json&)>& accept)
{
    const auto windows = screen.find("windows");
    if (windows == screen.end() || !windows->is_array())
        return nullptr;
    for (const auto& window : *windows)
        if (auto* found = findNode(window, accept))
            return found;
    return nullptr;
}

inline const nlohmann::json* findText(const nlohmann::json& screen, const std::string& text)
{
    return findInScreen(screen, [&](const nlohmann::json& node) {
        return node.contains("text") && node["text"].is_string() && node["text"] == text;
    });
}

class SimulatorFixture : public ::testing::Test {
protected:
    virtual bool useStandInApplication() const { return true; }
    // A fixture's own choices, made before the simulator starts.
    virtual void configure(Simulator::Options&) { }

    void SetUp() override { startSimulator(Reset::No); }

    // Starts the simulator on the test's device directory, after ending the one running (a
    // restart keeps the device's and the back-end's data unless told to reset them, as `--reset`).
    enum class Reset { No, Yes };
    void startSimulator(Reset reset)
    {
        simulator_.reset();
        Simulator::Options options;
        options.port = 0;
        options.deviceDirectory = directory_.path() / "device";
        options.standInApplication = useStandInApplication();
        options.reset = reset == Reset::Yes;
        configure(options);
        auto started = Simulator::start(options);
        ASSERT_TRUE(started.hasValue()) << started.error().localizedDescription();
        simulator_ = std::move(started).value();
    }

    void TearDown() override { simulator_.reset(); }

    // Sends the request from a helper thread and runs the main loop until the answer is in.
    Reply call(const std::string& method, const std::string& path, const std::string& body = {})
    {
        return callWithHeaders(method, path, body, "application/json", {});
    }

    // The same with the body's type and further headers given (a Host among them replaces the
    // client's own).
    Reply callWithHeaders(const std::string& method, const std::string& path, const std::string& body,
        const std::string& contentType, const httplib::Headers& headers)
    {
        const auto port = simulator_->port();
        auto answer = std::async(std::launch::async, [port, method, path, body, contentType, headers] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(120);
            auto result = method == "GET" ? client.Get(path.c_str(), headers)
                                          : client.Post(path.c_str(), headers, body, contentType.c_str());
            Reply reply;
            if (!result)
                return reply;
            reply.status = result->status;
            reply.body = result->body;
            reply.contentType = result->get_header_value("Content-Type");
            reply.json = nlohmann::json::parse(result->body, nullptr, false);
            return reply;
        });
        const bool answered = fieldlark::test::runUntil(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        EXPECT_TRUE(answered) << method << " " << path << " got no answer";
        if (!answered) {
            // The helper thread holds only copies; let it finish with the loop still turning.
            fieldlark::test::runUntil(
                [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        }
        return answer.get();
    }

    Reply post(const std::string& path, const nlohmann::json& body) { return call("POST", path, body.dump()); }

    nlohmann::json screen()
    {
        auto reply = call("GET", "/api/screen");
        EXPECT_EQ(reply.status, 200);
        return reply.json;
    }

    // Reads the screen until the predicate holds, for changes that wait on the network.
    std::optional<nlohmann::json> screenWhen(const std::function<bool(const nlohmann::json&)>& predicate,
        double seconds)
    {
        const double deadline = platform::RunLoop::main().monotonicNow() + seconds;
        do {
            auto current = screen();
            if (predicate(current))
                return current;
        } while (platform::RunLoop::main().monotonicNow() < deadline);
        return std::nullopt;
    }

    // Logs in on the application's login screen through the control API alone, as a person's
    // taps would; answers the first screen that shows the tab bar, none when it never comes.
    std::optional<nlohmann::json> logIn(const std::string& account, const std::string& password)
    {
        if (!screenWhen([](const nlohmann::json& s) { return findText(s, "登录") != nullptr; }, 30)) {
            ADD_FAILURE() << "no login screen";
            return std::nullopt;
        }
        const auto current = screen();
        const auto* accountField = findInScreen(current,
            [](const nlohmann::json& n) { return n.value("editable", false) && !n.value("secure", false); });
        const auto* passwordField
            = findInScreen(current, [](const nlohmann::json& n) { return n.value("secure", false); });
        if (!accountField || !passwordField) {
            ADD_FAILURE() << "no account or password field";
            return std::nullopt;
        }
        EXPECT_EQ(post("/api/type", { { "id", (*accountField)["id"] }, { "delete", 100 }, { "text", account } }).status,
            200);
        EXPECT_EQ(post("/api/type", { { "id", (*passwordField)["id"] }, { "delete", 100 }, { "text", password } })
                      .status,
            200);
        const auto typed = screen();
        const auto* button = findInScreen(typed,
            [](const nlohmann::json& n) { return n.value("class", "") == "UIButton" && n["text"] == "登录"; });
        if (!button) {
            ADD_FAILURE() << "no login button";
            return std::nullopt;
        }
        EXPECT_EQ(post("/api/tap", { { "id", (*button)["id"] } }).status, 200);
        return screenWhen([](const nlohmann::json& s) { return tabBarItem(s, "首页") != nullptr; }, 60);
    }

    // The tab bar's item with the title, when the screen shows one.
    static const nlohmann::json* tabBarItem(const nlohmann::json& screen, const std::string& title)
    {
        const auto* bar
            = findInScreen(screen, [](const nlohmann::json& n) { return n.value("class", "") == "UITabBar"; });
        return bar ? findNode(*bar, [&](const nlohmann::json& n) { return n.contains("text") && n["text"] == title; })
                   : nullptr;
    }

    TemporaryDirectory directory_;
    std::unique_ptr<Simulator> simulator_;
};

} // namespace sim::testing
