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

    void SetUp() override
    {
        Simulator::Options options;
        options.port = 0;
        options.deviceDirectory = directory_.path() / "device";
        options.standInApplication = useStandInApplication();
        configure(options);
        auto started = Simulator::start(options);
        ASSERT_TRUE(started.hasValue()) << started.error().localizedDescription();
        simulator_ = std::move(started).value();
    }

    void TearDown() override { simulator_.reset(); }

    // Sends the request from a helper thread and runs the main loop until the answer is in.
    Reply call(const std::string& method, const std::string& path, const std::string& body = {})
    {
        const auto port = simulator_->port();
        auto answer = std::async(std::launch::async, [port, method, path, body] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(120);
            auto result
                = method == "GET" ? client.Get(path.c_str()) : client.Post(path.c_str(), body, "application/json");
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

    TemporaryDirectory directory_;
    std::unique_ptr<Simulator> simulator_;
};

} // namespace sim::testing
