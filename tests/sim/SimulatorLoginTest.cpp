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
    // The application asks for the light status bar; over the white login screen it would not
    // read, so the bar shows dark there.
    const auto login = screenWhen([](const json& s) { return findText(s, "登录") != nullptr; }, 30);
    ASSERT_TRUE(login) << "the login screen";
    EXPECT_EQ((*login)["statusBar"].value("style", ""), "dark");
    const auto tabs = logIn("demo_promoter", "fieldlark123");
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
