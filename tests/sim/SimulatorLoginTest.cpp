// The demo promoter's login, through the control API alone, on the real application.

#include "tests/sim/SimulatorFixture.h"

#include "sim/ApplicationChoice.h"

#include <algorithm>

namespace sim::testing {
namespace {

using nlohmann::json;

class SimulatorLoginTest : public SimulatorFixture {
protected:
    bool useStandInApplication() const override { return false; }
};

TEST_F(SimulatorLoginTest, TheDemoPromoterLogsInAndSeesTheTabs)
{
    if (!hasFieldlarkApplication())
        GTEST_SKIP() << "the application is not built into the simulator";
    ASSERT_TRUE(screenWhen([](const json& s) { return findText(s, "登录") != nullptr; }, 30)) << "the login screen";

    const auto current = screen();
    const auto* account
        = findInScreen(current, [](const json& n) { return n.value("editable", false) && !n.value("secure", false); });
    const auto* password = findInScreen(current, [](const json& n) { return n.value("secure", false); });
    ASSERT_TRUE(account && password);
    EXPECT_EQ(post("/api/type", { { "id", (*account)["id"] }, { "delete", 100 }, { "text", "demo_promoter" } }).status,
        200);
    EXPECT_EQ(post("/api/type", { { "id", (*password)["id"] }, { "delete", 100 }, { "text", "fieldlark123" } }).status,
        200);
    const auto typed = screen();
    const auto* button
        = findInScreen(typed, [](const json& n) { return n.value("class", "") == "UIButton" && n["text"] == "登录"; });
    ASSERT_TRUE(button);
    EXPECT_EQ(post("/api/tap", { { "id", (*button)["id"] } }).status, 200);

    const auto tabs = screenWhen(
        [](const json& s) {
            return findInScreen(s, [](const json& n) {
                return n.value("class", "") == "UITabBar"
                    && findNode(n, [](const json& m) { return m["text"] == "首页"; });
            }) != nullptr;
        },
        60);
    ASSERT_TRUE(tabs) << "the tab bar with the home tab";
    const auto requests = call("GET", "/api/backend/requests").json;
    const auto& entries = requests["requests"];
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const json& entry) {
        return entry.value("path", "").find("applogin") != std::string::npos;
    })) << "the login went to the back-end's account service";
    EXPECT_FALSE(findInScreen(*tabs, [](const json& n) { return n.value("secure", false); }))
        << "the login screen has gone";
}

} // namespace
} // namespace sim::testing
