// The buttons of "纳特接口"'s row "统计", each tapped once in a process whose module has started on
// Wi-Fi: every event they make reaches fieldlark-backend's collector.

#include "sim/NatterStatsDemo.h"

#include "natter/stat/STANT.h"
#include "tests/natter/stat/STANTOTestSupport.h"

namespace {

class NatterStatsDemoTest : public STANTOBackendTest { };

} // namespace

TEST_F(NatterStatsDemoTest, EveryButtonsEventReachesTheCollector)
{
    process = std::make_unique<STANTOProcess>();
    STANT::startWithAppkey(std::string("nt5f3a9c0e1b7d2468"));
    settle();
    for (const auto& action : sim::natterStatsDemoActions()) {
        SCOPED_TRACE(action.title);
        EXPECT_FALSE(action.call().empty());
        settle();
    }
    const auto events = control("GET", "/control/natter/stats/events")["events"];
    std::multiset<long> types;
    for (const auto& event : events)
        types.insert(event["et"].get<long>());
    // The session, the page view, three custom events (one of them the timed one), the error and the
    // exception, the account and the KW number, the monitoring record and the game user.
    EXPECT_EQ(types.count(1), 1u);
    EXPECT_EQ(types.count(1000), 3u);
    EXPECT_EQ(types.count(3), 2u);
    EXPECT_EQ(types.count(1001), 2u);
    EXPECT_EQ(types.count(1002), 1u);
    EXPECT_EQ(types.count(1003), 1u);
    EXPECT_GE(types.count(2), 1u);
}
