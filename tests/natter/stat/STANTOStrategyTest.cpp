// The statistics module's report path in a process of its own against fieldlark-backend's
// collector: what each strategy does with the start's session event and one more event on each
// network, the batch and period strategies, the per-session cap and the pre-start cache.

#include "tests/natter/stat/STANTOTestSupport.h"

#include "natter/NTEndpoints.h"
#include "natter/stat/STANT.h"
#include "natter/stat/STANTO.h"
#include "natter/stat/STANTOConfig.h"
#include "natter/stat/STANTOEvent.h"
#include "natter/stat/STANTOSession.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/NetworkHostMap.h"
#include "tests/backend/BackendFixture.h"

namespace {

enum class Net { WiFi, Mobile, Offline };

platform::NetworkState stateOf(Net net)
{
    switch (net) {
    case Net::WiFi:
        return platform::NetworkState::wifi();
    case Net::Mobile:
        return platform::NetworkState::cellular(platform::CTRadioAccessTechnologyLTE);
    case Net::Offline:
        break;
    }
    return platform::NetworkState::offline();
}

class STANTOStrategyTest : public STANTOBackendTest {
protected:
    // A fresh process on `net` whose module runs `strategy`.
    void freshProcess(std::int32_t strategy, Net net, bool smart = true)
    {
        process.reset();
        ASSERT_TRUE(control("DELETE", "/control/natter/stats").value("ok", false));
        process = std::make_unique<STANTOProcess>();
        process->device().network().setState(stateOf(net));
        STANTOConfig::getInstance()->setReportStrategy(strategy);
        STANTOConfig::getInstance()->setSmartReporting(smart);
    }

    // The events the collector holds, in order.
    std::vector<nlohmann::json> uploaded()
    {
        std::vector<nlohmann::json> list;
        const auto events = control("GET", "/control/natter/stats/events")["events"];
        for (const auto& event : events)
            list.push_back(event["event"]);
        return list;
    }
    size_t uploads() { return control("GET", "/control/natter/stats/uploads")["uploads"].size(); }
    static std::uint32_t stored() { return STANTOStore::getInstance()->getStoredEventsNum(); }
};

} // namespace

TEST_F(STANTOStrategyTest, EachStrategySendsStoresOrDropsOnEachNetwork)
{
    const struct {
        const char* name;
        std::int32_t strategy;
        Net net;
        bool smart;
        bool realTime;
        size_t sent;
        std::uint32_t kept;
    } cases[] = {
        { "instant on Wi-Fi", 1, Net::WiFi, false, false, 2, 0 },
        { "instant offline", 1, Net::Offline, true, false, 0, 2 },
        { "batch on Wi-Fi, smart", 2, Net::WiFi, true, false, 2, 0 },
        { "batch on Wi-Fi", 2, Net::WiFi, false, false, 0, 2 },
        { "launch on Wi-Fi, smart", 3, Net::WiFi, true, false, 2, 0 },
        { "launch on 4G", 3, Net::Mobile, true, false, 0, 2 },
        { "launch offline", 3, Net::Offline, true, false, 0, 2 },
        { "launch on 4G, real time behind the stored session", 3, Net::Mobile, true, true, 2, 0 },
        { "Wi-Fi only on Wi-Fi", 4, Net::WiFi, false, false, 2, 0 },
        { "Wi-Fi only on 4G", 4, Net::Mobile, true, false, 0, 2 },
        { "period on Wi-Fi", 5, Net::WiFi, false, false, 0, 2 },
        { "by the caller on 4G", 6, Net::Mobile, true, false, 0, 2 },
        { "Wi-Fi without storing on Wi-Fi", 7, Net::WiFi, true, false, 2, 0 },
        { "Wi-Fi without storing on 4G", 7, Net::Mobile, true, false, 0, 0 },
        { "Wi-Fi without storing offline", 7, Net::Offline, true, false, 0, 0 },
        { "0 on Wi-Fi, smart", 0, Net::WiFi, true, false, 2, 0 },
        { "0 on 4G", 0, Net::Mobile, true, false, 0, 0 },
        { "8 on Wi-Fi", 8, Net::WiFi, false, false, 0, 0 },
        { "8 offline", 8, Net::Offline, true, false, 0, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshProcess(c.strategy, c.net, c.smart);
        STANT::startWithAppkey(std::string("ntK"));
        settle();
        STANTO::trackCustomEvent(std::string("e"), std::nullopt, std::nullopt, c.realTime);
        settle();
        settle();
        EXPECT_EQ(uploaded().size(), c.sent);
        EXPECT_EQ(stored(), c.kept);
    }
}

TEST_F(STANTOStrategyTest, TheBatchStrategySendsThirtyAtTheThirtiethStoredEvent)
{
    freshProcess(2, Net::WiFi, false);
    STANT::startWithAppkey(std::string("ntK"));
    settle();
    for (int i = 0; i < 28; ++i)
        STANTO::trackCustomEvent(std::string("e") + std::to_string(i), std::nullopt);
    settle();
    EXPECT_EQ(uploads(), 0u);
    EXPECT_EQ(stored(), 29u);
    STANTO::trackCustomEvent(std::string("last"), std::nullopt);
    settle();
    settle();
    EXPECT_EQ(uploads(), 1u);
    EXPECT_EQ(uploaded().size(), 30u);
    EXPECT_EQ(stored(), 0u);
}

TEST_F(STANTOStrategyTest, ThePeriodStrategySendsOnceItsPeriodHasPassed)
{
    freshProcess(5, Net::WiFi, false);
    STANT::startWithAppkey(std::string("ntK"));
    settle();
    const auto recorded = platform::NSUserDefaults::standardUserDefaults()->integerForKey(kSTANTODataSentTimestampKey);
    EXPECT_EQ(recorded, static_cast<long>(platform::NSDate::date().timeIntervalSince1970()));
    EXPECT_EQ(uploads(), 0u);
    platform::RunLoop::main().advance(1439 * 60);
    STANTO::trackCustomEvent(std::string("early"), std::nullopt);
    settle();
    EXPECT_EQ(uploads(), 0u);
    platform::RunLoop::main().advance(60);
    STANTO::trackCustomEvent(std::string("due"), std::nullopt);
    settle();
    settle();
    // A day later the touch of "early" began a new session too.
    EXPECT_EQ(uploaded().size(), 4u);
    EXPECT_EQ(platform::NSUserDefaults::standardUserDefaults()->integerForKey(kSTANTODataSentTimestampKey),
        static_cast<long>(platform::NSDate::date().timeIntervalSince1970()));
}

TEST_F(STANTOStrategyTest, TheCallerSendsUnderStrategySixAndTheSessionCapDropsTheSixth)
{
    freshProcess(6, Net::WiFi, false);
    STANTOConfig::getInstance()->setMaxSessionStatReportCount(5);
    STANT::startWithAppkey(std::string("ntK"));
    for (int i = 0; i < 6; ++i)
        STANTO::trackCustomEvent(std::string("e") + std::to_string(i), std::nullopt);
    settle();
    EXPECT_EQ(stored(), 5u) << "the session event counts";
    STANTO::stopSession();
    STANTO::startNewSession();
    for (int i = 0; i < 6; ++i)
        STANTO::trackCustomEvent(std::string("f") + std::to_string(i), std::nullopt);
    settle();
    EXPECT_EQ(stored(), 10u);
    EXPECT_EQ(uploads(), 0u);
    STANTO::commitCachedStats(-1);
    settle();
    settle();
    EXPECT_EQ(uploaded().size(), 10u);
}

TEST_F(STANTOStrategyTest, EventsBeforeTheStartWaitAndGoAheadOfTheSession)
{
    freshProcess(6, Net::WiFi, false);
    platform::NSLogCapture capture;
    for (int i = 0; i < 130; ++i) {
        auto event = std::make_shared<STANTOCustomEvent>();
        event->eventID = "p" + std::to_string(i);
        stantoSubmitEvent(std::move(event));
    }
    EXPECT_TRUE(capture.contains("[ERROR]Too many cached sending events befor STANTO started."));
    STANT::startWithAppkey(std::string("ntK"));
    settle();
    EXPECT_EQ(stored(), 129u);
    STANTO::commitCachedStats(-1);
    settle();
    settle();
    const auto list = uploaded();
    ASSERT_EQ(list.size(), 129u);
    EXPECT_EQ(list[0]["ei"], "p0");
    EXPECT_EQ(list[127]["ei"], "p127");
    EXPECT_EQ(list[128]["et"], 2);
}
