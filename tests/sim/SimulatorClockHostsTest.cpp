// What a promoter sees of time and addresses on the real application, through the control API
// alone: the status bar and the lists read one clock in the phone's zone, every `--reset` start
// shows the same demo figures, and the addresses the services hand out name their public hosts,
// so a link still opens its page after the simulator has started again on other ports.

#include "tests/sim/SimulatorFixture.h"

#include "backend/core/ChinaTime.h"
#include "backend/core/PublicUrl.h"
#include "platform/net/NetworkHostMap.h"
#include "sim/ApplicationChoice.h"

#include <algorithm>
#include <regex>

namespace sim::testing {
namespace {

using nlohmann::json;

class SimulatorClockHostsTest : public SimulatorFixture {
protected:
    bool useStandInApplication() const override { return false; }

    std::string statusBarTime() { return screen()["statusBar"].value("time", ""); }

    // The back-end runs on its own threads, so the test thread may wait for its control port.
    json backendControl(const std::string& path, const json& body) const
    {
        httplib::Client client("127.0.0.1", simulator_->backendEndpoints().ports.control);
        client.set_read_timeout(60);
        const auto result = client.Post(path, body.dump(), "application/json");
        return result ? json::parse(result->body, nullptr, false) : json();
    }

    int64_t backendClockMs() const
    {
        httplib::Client client("127.0.0.1", simulator_->backendEndpoints().ports.control);
        client.set_read_timeout(60);
        const auto result = client.Get("/control/clock");
        return result ? json::parse(result->body, nullptr, false).value("nowMs", int64_t { 0 }) : 0;
    }

    // The demo promoter's promotion links, asked of the delivery service with a fresh ticket.
    json promotionLinks() const
    {
        const json ticket = backendControl("/control/ticket", { { "account", "demo_promoter" } });
        const std::string pin = ticket.value("pin", "");
        httplib::Client client("127.0.0.1", simulator_->backendEndpoints().ports.delivery);
        client.set_read_timeout(60);
        const httplib::Headers headers
            = { { "pin", pin }, { "tgt", ticket.value("tgt", "") }, { "wsKey", ticket.value("tgt", "") } };
        const auto result = client.Post("/pzt/getPromotion", headers,
            "qhAccount=" + pin + "&clientVersion=1.0.0&client=iOS&remoteIp=192.168.1.23",
            "application/x-www-form-urlencoded; charset=utf-8");
        return result ? json::parse(result->body, nullptr, false).value("data", json()) : json();
    }

    // Loads an address as the phone does: to the loopback port its host map names for the host,
    // with the host in the request. Answers the page, or nothing when the host is not mapped.
    static std::optional<std::string> openAsThePhone(const std::string& address)
    {
        static const std::regex parts(R"(http://([^/:]+)(/.*))");
        std::smatch match;
        if (!std::regex_match(address, match, parts))
            return std::nullopt;
        const auto port = platform::NetworkHostMap::shared().loopbackPortForHost(match[1].str(), 80);
        if (!port)
            return std::nullopt;
        httplib::Client client("127.0.0.1", static_cast<int>(*port));
        client.set_read_timeout(60);
        const auto result = client.Get(match[2].str(), { { "Host", match[1].str() } });
        if (!result || result->status != 200)
            return std::nullopt;
        return result->body;
    }

    // The labels of the node's subtree whose text the predicate accepts, top to bottom.
    static std::vector<std::string> textsIn(const json& node, const std::function<bool(const std::string&)>& accept)
    {
        std::vector<std::pair<double, std::string>> found;
        const std::function<void(const json&)> walk = [&](const json& n) {
            if (n.contains("text") && n["text"].is_string() && accept(n["text"].get<std::string>()))
                found.emplace_back(n.contains("frame") ? n["frame"][1].get<double>() : 0, n["text"]);
            if (n.contains("children"))
                for (const auto& child : n["children"])
                    walk(child);
        };
        walk(node);
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> texts;
        for (auto& [y, text] : found)
            texts.push_back(std::move(text));
        return texts;
    }

    struct MessageRow {
        std::vector<std::string> texts;
        std::string time;
    };

    // The rows of the messages list on screen, top to bottom: each row's texts and time text.
    static std::vector<MessageRow> messageRows(const json& screen)
    {
        std::vector<std::pair<double, MessageRow>> rows;
        const std::function<void(const json&)> walk = [&](const json& n) {
            if (n.value("class", "") == "MsgCell") {
                const auto times = textsIn(n, [](const std::string& t) {
                    static const std::regex time(R"(\d\d:\d\d|昨天|\d\d/\d\d/\d\d)");
                    return std::regex_match(t, time);
                });
                rows.push_back({ n["frame"][1].get<double>(),
                    { textsIn(n, [](const std::string& t) { return !t.empty(); }),
                        times.empty() ? "" : times.front() } });
                return;
            }
            if (n.contains("children"))
                for (const auto& child : n["children"])
                    walk(child);
        };
        for (const auto& window : screen.value("windows", json::array()))
            walk(window);
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<MessageRow> ordered;
        for (auto& [y, row] : rows)
            ordered.push_back(std::move(row));
        return ordered;
    }

    // The home page's figures as shown, once it shows them.
    std::vector<std::string> homeFigures()
    {
        const auto isFigure = [](const std::string& t) { return std::regex_match(t, std::regex(R"(￥ -?\d+\.\d\d)")); };
        const auto home = screenWhen(
            [&](const json& s) {
                for (const auto& window : s.value("windows", json::array()))
                    if (textsIn(window, isFigure).size() >= 2)
                        return true;
                return false;
            },
            60);
        EXPECT_TRUE(home) << "the home page's figures";
        std::vector<std::string> figures;
        if (home)
            for (const auto& window : home->value("windows", json::array()))
                for (auto& figure : textsIn(window, isFigure))
                    figures.push_back(std::move(figure));
        return figures;
    }
};

TEST_F(SimulatorClockHostsTest, TheStatusBarAndTheListsReadOneClockInThePhonesZone)
{
    if (!hasFieldlarkApplication())
        GTEST_SKIP() << "the application is not built into the simulator";
    // A notice sent now, between two readings of the status bar, and one handed over a minute
    // before midnight last night in the phone's zone (China's, the back-end's too).
    const std::string before = statusBarTime();
    const int64_t nowMs = backendClockMs();
    const json sent = backendControl("/control/notices", { { "title", "对时公告" }, { "txtContent", "现在发出" } });
    const std::string after = statusBarTime();
    ASSERT_TRUE(sent.value("ok", false)) << sent.dump();
    const std::string backendMinute = backend::ChinaTime::minuteText(nowMs).substr(11);
    EXPECT_TRUE(backendMinute == before || backendMinute == after)
        << "the back-end's " << backendMinute << " beside a status bar that read " << before << " then " << after;
    const int64_t lastMinuteOfYesterday = backend::ChinaTime::startOfDay(nowMs) - 60 * 1000;
    ASSERT_TRUE(backendControl("/control/notices",
        { { "title", "昨夜公告" }, { "txtContent", "昨晚23:59发出" }, { "publishAtMs", lastMinuteOfYesterday } })
                    .value("ok", false));

    ASSERT_TRUE(logIn("demo_promoter", "fieldlark123"));
    const auto tabs = screen();
    const auto* messagesTab = tabBarItem(tabs, "消息");
    ASSERT_TRUE(messagesTab);
    EXPECT_EQ(post("/api/tap", { { "id", (*messagesTab)["id"] } }).status, 200);
    const auto list
        = screenWhen([](const json&
                             s) { return findText(s, "对时公告") != nullptr && findText(s, "昨夜公告") != nullptr; },
            60);
    ASSERT_TRUE(list) << "both notices in the company notices";

    const auto rows = messageRows(*list);
    const auto row = [&](const std::string& title) {
        return std::find_if(rows.begin(), rows.end(),
            [&](const MessageRow& r) { return std::find(r.texts.begin(), r.texts.end(), title) != r.texts.end(); });
    };
    const auto now = row("对时公告");
    const auto lastNight = row("昨夜公告");
    ASSERT_NE(now, rows.end());
    ASSERT_NE(lastNight, rows.end());
    EXPECT_TRUE(now->time == before || now->time == after)
        << now->time << " beside a status bar that read " << before << " then " << after;
    // Unless the day turned while the test ran, last night's notice is yesterday's.
    if (statusBarTime() >= after) {
        EXPECT_EQ(lastNight->time, "昨天");
    }
    // Newest first under the pinned notice: last night's notice sorts below today's.
    EXPECT_LT(now - rows.begin(), lastNight - rows.begin());
}

TEST_F(SimulatorClockHostsTest, EveryResetStartShowsTheSameHomeFigures)
{
    if (!hasFieldlarkApplication())
        GTEST_SKIP() << "the application is not built into the simulator";
    std::vector<std::vector<std::string>> shown;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        startSimulator(Reset::Yes);
        ASSERT_TRUE(simulator_);
        ASSERT_TRUE(logIn("demo_promoter", "fieldlark123"));
        shown.push_back(homeFigures());
        ASSERT_FALSE(shown.back().empty());
    }
    EXPECT_EQ(shown[0], shown[1]);
}

TEST_F(SimulatorClockHostsTest, APromotionLinkNamesThePublicHostAndOpensTheSamePageAfterARestart)
{
    const json links = promotionLinks();
    ASSERT_TRUE(links.is_object()) << links.dump();
    const std::string phoneLink = links.value("phoneLink", "");
    EXPECT_TRUE(phoneLink.starts_with(std::string(backend::kDeliveryPublicBase) + "/")) << phoneLink;
    EXPECT_EQ(phoneLink.find("127.0.0.1"), std::string::npos) << phoneLink;
    const auto page = openAsThePhone(phoneLink);
    ASSERT_TRUE(page) << phoneLink;
    const auto portBefore = simulator_->backendEndpoints().ports.delivery;

    startSimulator(Reset::No);
    ASSERT_TRUE(simulator_);
    EXPECT_EQ(promotionLinks().value("phoneLink", ""), phoneLink) << "the link the promoter shared";
    const auto again = openAsThePhone(phoneLink);
    ASSERT_TRUE(again) << "the delivery service moved from port " << portBefore << " to "
                       << simulator_->backendEndpoints().ports.delivery;
    EXPECT_EQ(*again, *page);
}

} // namespace
} // namespace sim::testing
