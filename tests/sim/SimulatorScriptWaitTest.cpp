// What a script sees of the real application through the control API alone: a tap waits until
// the screen it opened has its reply (or names what still runs at the call's limit), taps sent
// without waiting during a push are dropped as the phone drops them, and the offline network fails
// every request until Wi-Fi returns. The back-end's faults slow its replies down; the
// simulator's clock is tied to real time, so nothing here bounds how long a call took: the
// answers' fields say what happened.

#include "tests/sim/SimulatorFixture.h"

#include "sim/ApplicationChoice.h"

#include <algorithm>
#include <future>
#include <vector>

namespace sim::testing {
namespace {

using nlohmann::json;

class SimulatorScriptWaitTest : public SimulatorFixture {
protected:
    bool useStandInApplication() const override { return false; }

    void SetUp() override
    {
        if (!hasFieldlarkApplication())
            GTEST_SKIP() << "the application is not built into the simulator";
        SimulatorFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(logIn("demo_promoter", "fieldlark123")) << "the tab bar with the home tab";
        ASSERT_TRUE(homeShowsQuietly()) << "the home page with its figures and no progress view";
    }

    // The back-end runs on its own threads, so the test thread may wait for its control port.
    json backendControl(const std::string& method, const std::string& path, const json& body = json::object()) const
    {
        httplib::Client client("127.0.0.1", simulator_->backendEndpoints().ports.control);
        client.set_read_timeout(60);
        const auto result
            = method == "DELETE" ? client.Delete(path) : client.Post(path, body.dump(), "application/json");
        return result ? json::parse(result->body, nullptr, false) : json();
    }

    size_t backendRequests(const std::string& path) const
    {
        httplib::Client client("127.0.0.1", simulator_->backendEndpoints().ports.control);
        client.set_read_timeout(60);
        const auto result = client.Get("/control/requests?path=" + path);
        if (!result)
            return 0;
        const auto reply = json::parse(result->body, nullptr, false);
        return reply.is_object() ? reply.value("entries", json::array()).size() : 0;
    }

    static bool showsProgress(const json& s)
    {
        return findInScreen(s, [](const json& n) {
            const auto kind = n.value("class", "");
            return kind == "NetHUDView" || kind == "MBProgressHUD";
        }) != nullptr;
    }

    std::optional<json> homeShowsQuietly()
    {
        return screenWhen([](const json&
                                  s) { return findText(s, "王建国") && findText(s, "佣金") && !showsProgress(s); },
            60);
    }

    // The home page's commission tile.
    std::optional<uint64_t> commissionTile()
    {
        const auto current = screen();
        const auto* tile = findInScreen(current, [](const json& n) {
            return n.value("class", "") == "UIButton" && n.contains("text") && n["text"] == "佣金";
        });
        if (!tile)
            tile = findText(current, "佣金");
        return tile ? std::optional((*tile)["id"].get<uint64_t>()) : std::nullopt;
    }

    static bool onCommissionOverview(const json& s) { return findText(s, "已绑定的银行卡") != nullptr; }

    // Back from the screen in front to the home page, with a waiting tap on the back button.
    void goBackHome()
    {
        const auto current = screen();
        const auto* back
            = findInScreen(current, [](const json& n) { return n.value("image", json()) == "left_up_button"; });
        ASSERT_TRUE(back) << "a back button";
        const auto reply = post("/api/tap", { { "id", (*back)["id"] } });
        ASSERT_EQ(reply.status, 200) << reply.body;
        ASSERT_TRUE(homeShowsQuietly()) << "the home page again";
    }

    static bool names(const json& pending, const std::string& part)
    {
        return pending.is_array() && std::any_of(pending.begin(), pending.end(), [&](const json& entry) {
            return entry.is_string() && entry.get<std::string>().find(part) != std::string::npos;
        });
    }
};

// A tap waits for the reply the opened screen asked for and answers it settled; with a reply
// slower than the call's limit it answers at the limit, not settled, naming the request.
TEST_F(SimulatorScriptWaitTest, ATapWaitsForTheScreensReplyOrNamesItAtTheLimit)
{
    ASSERT_TRUE(
        backendControl("POST", "/control/faults", { { "path", "/pzt/getFee" }, { "delayMs", 2000 }, { "times", 1 } })
            .value("ok", false));
    auto tile = commissionTile();
    ASSERT_TRUE(tile);
    const size_t asked = backendRequests("/pzt/getFee");
    auto reply = post("/api/tap", { { "id", *tile } });
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json.value("settled", false), true) << reply.body;
    EXPECT_FALSE(reply.json.contains("pending")) << reply.body;
    // The answer came after the reply: the overview shows with no progress view left.
    EXPECT_EQ(backendRequests("/pzt/getFee"), asked + 1);
    const auto settled = screen();
    EXPECT_TRUE(onCommissionOverview(settled));
    EXPECT_FALSE(showsProgress(settled));
    goBackHome();
    if (HasFatalFailure())
        return;

    ASSERT_TRUE(
        backendControl("POST", "/control/faults", { { "path", "/pzt/getFee" }, { "delayMs", 60000 }, { "times", 1 } })
            .value("ok", false));
    tile = commissionTile();
    ASSERT_TRUE(tile);
    reply = post("/api/tap", { { "id", *tile } });
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json.value("settled", true), false) << reply.body;
    ASSERT_TRUE(reply.json.contains("pending")) << reply.body;
    EXPECT_TRUE(names(reply.json["pending"], "request ")) << reply.body;
    EXPECT_TRUE(names(reply.json["pending"], "getFee")) << reply.body;
    // The slow reply ends with the back-end when the test ends.
    backendControl("DELETE", "/control/faults");
}

// Six taps on the tile sent without waiting, as fast clicks are: the first pushes the overview,
// the ones that come while the push runs are dropped, and those after it find the tile gone.
TEST_F(SimulatorScriptWaitTest, SixTapsWithoutWaitingOpenOneScreen)
{
    const auto tile = commissionTile();
    ASSERT_TRUE(tile);
    const auto port = simulator_->port();
    const std::string body = json { { "id", *tile }, { "wait", false } }.dump();
    std::vector<std::future<std::optional<json>>> taps;
    for (int i = 0; i < 6; ++i)
        taps.push_back(std::async(std::launch::async, [port, body]() -> std::optional<json> {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(120);
            const auto result = client.Post("/api/tap", body, "application/json");
            if (!result)
                return std::nullopt;
            auto answer = json::parse(result->body, nullptr, false);
            answer["status"] = result->status;
            return answer;
        }));
    ASSERT_TRUE(fieldlark::test::runUntil([&] {
        return std::all_of(taps.begin(), taps.end(),
            [](auto& tap) { return tap.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    }));
    int pushed = 0;
    for (auto& tap : taps) {
        const auto answer = tap.get();
        ASSERT_TRUE(answer) << "every tap is answered";
        // A tap that reached the tile answers "ok" without "dropped"; a dropped one says why; one
        // after the push finds no tile on the screen.
        if ((*answer)["status"] == 200 && answer->value("ok", false) && !answer->contains("dropped"))
            ++pushed;
        EXPECT_EQ(answer->value("settled", true), false) << "a tap without waiting answers at once: " << answer->dump();
    }
    EXPECT_EQ(pushed, 1);

    ASSERT_TRUE(screenWhen([](const json& s) { return onCommissionOverview(s) && !showsProgress(s); }, 60));
    // One step back is home: nothing else was pushed on top.
    goBackHome();
}

// Offline, every request fails at once with the not-connected error: the commission screen's
// request and the home page's requests on its return reach nothing, the call settles (no request
// or progress view is left hanging) and the status bar shows no Wi-Fi; back on Wi-Fi the same
// steps reach the back-end again. The home page shows no message for a failed request: its
// labels keep their last texts.
TEST_F(SimulatorScriptWaitTest, OfflineRequestsFailAtOnceAndWorkAgainOnWifi)
{
    ASSERT_EQ(post("/api/network", { { "type", "offline" } }).status, 200);
    EXPECT_EQ(screen()["statusBar"].value("network", ""), "offline");
    const size_t feeAsked = backendRequests("/pzt/getFee");
    const size_t homeAsked = backendRequests("/pzt/index");
    auto tile = commissionTile();
    ASSERT_TRUE(tile);
    auto tapped = post("/api/tap", { { "id", *tile } });
    ASSERT_EQ(tapped.status, 200) << tapped.body;
    EXPECT_EQ(tapped.json.value("settled", false), true) << tapped.body;
    EXPECT_FALSE(showsProgress(screen())) << "the failed request took its progress view away";
    goBackHome();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(backendRequests("/pzt/getFee"), feeAsked) << "nothing reached the back-end";
    EXPECT_EQ(backendRequests("/pzt/index"), homeAsked) << "nothing reached the back-end";
    EXPECT_EQ(screen()["statusBar"].value("network", ""), "offline");

    ASSERT_EQ(post("/api/network", { { "type", "wifi" } }).status, 200);
    EXPECT_EQ(screen()["statusBar"].value("network", ""), "wifi");
    tile = commissionTile();
    ASSERT_TRUE(tile);
    tapped = post("/api/tap", { { "id", *tile } });
    ASSERT_EQ(tapped.status, 200) << tapped.body;
    EXPECT_EQ(tapped.json.value("settled", false), true) << tapped.body;
    EXPECT_EQ(backendRequests("/pzt/getFee"), feeAsked + 1) << "the commission request reached the back-end";
    goBackHome();
    if (HasFatalFailure())
        return;
    EXPECT_GT(backendRequests("/pzt/index"), homeAsked) << "the home page's requests reached the back-end";
}

// "复制" on the links screen: the notice "复制成功" is on the screen a script reads from the tap
// on (it fades in over 0.4 s, stays 1.0 s and fades out over 0.5 s), then goes by itself. A reading
// answered before the fade-out could begin must show it. How late it goes is not bounded: on a busy
// machine the main loop runs the notice's steps late, as a slow phone would.
TEST_F(SimulatorScriptWaitTest, CopyingALinkShowsItsNoticeForItsWholeFade)
{
    const auto current = screen();
    const auto* tile = findText(current, "推广链接");
    ASSERT_TRUE(tile);
    ASSERT_EQ(post("/api/tap", { { "id", (*tile)["id"] } }).status, 200);
    const auto links = screenWhen([](const json& s) { return findText(s, "复制") && !showsProgress(s); }, 60);
    ASSERT_TRUE(links) << "the links screen";
    const auto* copy = findText(*links, "复制");
    ASSERT_TRUE(copy);

    auto& loop = platform::RunLoop::main();
    const double tapped = loop.monotonicNow();
    const auto reply = post("/api/tap", { { "id", (*copy)["id"] }, { "wait", false } });
    ASSERT_EQ(reply.status, 200) << reply.body;
    ASSERT_FALSE(reply.json.contains("dropped")) << reply.body;
    int seen = 0;
    for (double answered = 0; answered < 1.35;) {
        const auto shown = screen();
        answered = loop.monotonicNow() - tapped;
        if (answered < 1.35) {
            EXPECT_TRUE(findText(shown, "复制成功")) << "at " << answered << " s";
            ++seen;
        }
    }
    EXPECT_GT(seen, 0);
    EXPECT_TRUE(screenWhen([](const json& s) { return findText(s, "复制成功") == nullptr; }, 30))
        << "the notice goes by itself";
}

} // namespace
} // namespace sim::testing
