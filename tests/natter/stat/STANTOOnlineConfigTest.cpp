// The online configuration from the collector's scripted replies, in a process of its own on
// Wi-Fi (each event goes up at once): what a reply changes, what it leaves, and the replies that
// must change nothing and break nothing.

#include "tests/natter/stat/STANTOTestSupport.h"

#include "natter/NTEndpoints.h"
#include "natter/stat/STANT.h"
#include "natter/stat/STANTO.h"
#include "natter/stat/STANTOConfig.h"
#include "natter/stat/STANTODataConfigHolder.h"
#include "natter/stat/STANTOHelper.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSLog.h"
#include "platform/net/NetworkHostMap.h"
#include "tests/backend/BackendFixture.h"

#include "harness/HangGuard.h"

namespace {

// Wraps content as configuration type "1" with its content c, version v and digest m. This is the
// reply shape the module reads.
nlohmann::json sdkConfig(const nlohmann::json& content, int version = 1)
{
    return { { "1", { { "c", content }, { "v", version }, { "m", "digest" } } } };
}

class STANTOOnlineConfigTest : public STANTOBackendTest {
protected:
    void script(const nlohmann::json& reply)
    {
        // Queues the collector's next reply; the control call must answer ok.
        const auto answer = control("POST", "/control/natter/stats/reply", reply);
        ASSERT_TRUE(answer.value("ok", false)) << answer.dump();
    }

    // A fresh module started, its session event answered by the next scripted reply.
    void startFresh()
    {
        // The old process is destroyed before the new one is made, so two never exist at once.
        process.reset();
        process = std::make_unique<STANTOProcess>();
        STANT::startWithAppkey(std::string("ntK"));
        // Lets the session event's upload and the handling of its scripted reply finish.
        settle();
    }
    // The process relaunched on the same sandbox, its module started again.
    void relaunch()
    {
        process->relaunch(
            { { "CFBundleIdentifier", "com.test.fieldlarkmgr" }, { "CFBundleShortVersionString", "1.0.0" } });
        STANT::startWithAppkey(std::string("ntK"));
        settle();
    }
    // Counts the events the collector has accepted since it was last cleared.
    size_t uploadedEvents() { return control("GET", "/control/natter/stats/events")["events"].size(); }
};

} // namespace

TEST_F(STANTOOnlineConfigTest, ARepliedStrategyHoldsFromThenOnAndTheSameVersionIsRefused)
{
    // Strategy 6 is applied from the session event's reply and applied again from storage after a
    // relaunch.
    script({ { "cfg", sdkConfig({ { "rs", 6 } }) } });
    startFresh();
    EXPECT_EQ(STANTOConfig::getInstance()->reportStrategy(), 6);
    relaunch();
    EXPECT_EQ(STANTOConfig::getInstance()->reportStrategy(), 6) << "stored and applied again";

    // Debug output turns the refusal into a logged WARN line. A second reply with the same version
    // 1 is refused, so the strategy stays at 6.
    STANTOConfig::getInstance()->setDebugEnable(true);
    platform::NSLogCapture capture;
    script({ { "cfg", sdkConfig({ { "rs", 1 } }) } });
    STANTO::trackCustomEvent(std::string("x"), std::nullopt, std::nullopt, true);
    settle();
    EXPECT_TRUE(capture.contains("[WARN]Local has version:1 for config:1, while remote has version:1"));
    EXPECT_EQ(STANTOConfig::getInstance()->reportStrategy(), 6);
}

TEST_F(STANTOOnlineConfigTest, OrdersAndTheirLimits)
{
    // Each case starts a fresh module on one reply. Strategy 3 is what stays when a reply is not
    // applied. rs 0, -1 and a text are refused. Hibernation at 1.4.1 or 1.5 turns statistics off,
    // but 1.4.0 and a number do not. A kill whose av is 1.0.0 clears the enable flag, while
    // another av or a plain text does not. An uppercase RC4 header and an empty header are
    // applied; the other encodings, bad shapes, 2 MiB and 100,000 levels of nesting change
    // nothing.
    const struct {
        const char* name;
        nlohmann::json reply;
        std::int32_t strategy;
        bool statEnable;
        bool enableFlag;
    } cases[] = {
        { "rs 7", { { "cfg", sdkConfig({ { "rs", 7 } }) } }, 7, true, true },
        { "rs 0", { { "cfg", sdkConfig({ { "rs", 0 } }) } }, 3, true, true },
        { "rs -1", { { "cfg", sdkConfig({ { "rs", -1 } }) } }, 3, true, true },
        { "rs abc", { { "cfg", sdkConfig({ { "rs", "abc" } }) } }, 3, true, true },
        { "hibernate 1.4.1", { { "cfg", sdkConfig({ { "__HIBERNATE__", "1.4.1" } }) } }, 3, false, true },
        { "hibernate 1.5", { { "cfg", sdkConfig({ { "__HIBERNATE__", "1.5" } }) } }, 3, false, true },
        { "hibernate 1.4.0", { { "cfg", sdkConfig({ { "__HIBERNATE__", "1.4.0" } }) } }, 3, true, true },
        { "hibernate a number", { { "cfg", sdkConfig({ { "__HIBERNATE__", 2 } }) } }, 3, true, true },
        { "kill by av", { { "cfg", sdkConfig({ { "__STANTO_KILL__", { { "av", "1.0.0" } } } }) } }, 3, true, false },
        { "kill by another av", { { "cfg", sdkConfig({ { "__STANTO_KILL__", { { "av", "2.0" } } } }) } }, 3, true,
            true },
        { "kill a text", { { "cfg", sdkConfig({ { "__STANTO_KILL__", "1.0.0" } }) } }, 3, true, true },
        { "with mid", { { "cfg", sdkConfig({ { "rs", 5 } }) }, { "mid", "m" } }, 3, true, true },
        { "RC4 header", { { "cfg", sdkConfig({ { "rs", 5 } }) }, { "contentEncoding", "RC4" } }, 5, true, true },
        { "no header over plain JSON", { { "cfg", sdkConfig({ { "rs", 5 } }) }, { "contentEncoding", "" } }, 5, true,
            true },
        { "rc4 over plain JSON",
            { { "raw", nlohmann::json { { "cfg", sdkConfig({ { "rs", 5 } }) } }.dump() },
                { "contentEncoding", "rc4" } },
            3, true, true },
        { "rc4,gzip", { { "cfg", sdkConfig({ { "rs", 5 } }) }, { "contentEncoding", "rc4,gzip" } }, 3, true, true },
        { "200 empty", { { "raw", "" } }, 3, true, true },
        { "a JSON array", { { "body", nlohmann::json::array({ 1 }) } }, 3, true, true },
        { "a JSON text", { { "body", "text" } }, 3, true, true },
        { "cfg not an object", { { "cfg", "x" } }, 3, true, true },
        { "v a text", { { "cfg", { { "1", { { "c", { { "rs", 5 } } }, { "v", "1" }, { "m", "d" } } } } } }, 3, true,
            true },
        { "m missing", { { "cfg", { { "1", { { "c", { { "rs", 5 } } }, { "v", 1 } } } } } }, 3, true, true },
        { "c not an object", { { "cfg", { { "1", { { "c", "rs" }, { "v", 1 }, { "m", "d" } } } } } }, 3, true, true },
        { "2 MiB",
            { { "body", { { "pad", std::string(2 * 1024 * 1024, 'p') }, { "cfg", sdkConfig({ { "rs", 5 } }) } } } }, 3,
            true, true },
        { "100,000 levels deep",
            { { "raw", std::string(100000, '[') + std::string(100000, ']') }, { "contentEncoding", "" } }, 3, true,
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script(c.reply);
        startFresh();
        // Whatever the reply, the session event is accepted and nothing is left waiting in the
        // store.
        EXPECT_EQ(uploadedEvents(), 1u) << "the session event went up and was accepted";
        EXPECT_EQ(STANTOStore::getInstance()->getStoredEventsNum(), 0u);
        EXPECT_EQ(STANTOConfig::getInstance()->reportStrategy(), c.strategy);
        EXPECT_EQ(STANTOConfig::getInstance()->statEnable(), c.statEnable);
        EXPECT_EQ(STANTOHelper::getInstance()->STANTOEnableFlag(), c.enableFlag);
        // Clears the collector's record so the next case counts from zero.
        ASSERT_TRUE(control("DELETE", "/control/natter/stats").value("ok", false));
    }
}

TEST_F(STANTOOnlineConfigTest, HibernationLastsAcrossLaunchesAndAKillRefusesOnlyTheGatedOperations)
{
    script({ { "cfg", sdkConfig({ { "__HIBERNATE__", "1.4.1" } }) } });
    startFresh();
    ASSERT_EQ(uploadedEvents(), 1u);
    relaunch();
    // Hibernation was stored at the first launch, so after the relaunch a new custom event is
    // neither uploaded nor kept.
    STANTO::trackCustomEvent(std::string("x"), std::nullopt);
    settle();
    EXPECT_EQ(uploadedEvents(), 1u) << "nothing more sent";
    EXPECT_EQ(STANTOStore::getInstance()->getStoredEventsNum(), 0u) << "nor stored";

    ASSERT_TRUE(control("DELETE", "/control/natter/stats").value("ok", false));
    // av 1.0.0 matches the app version the process runs, as in the "kill by av" case above.
    script({ { "cfg", sdkConfig({ { "__STANTO_KILL__", { { "av", "1.0.0" } } } }) } });
    startFresh();
    STANT::onBackground();
    settle();
    EXPECT_EQ(uploadedEvents(), 1u) << "the background event refused";
    STANTO::stopSession();
    // Stopping and starting a session still uploads a session event, so a kill only refuses some
    // operations.
    STANTO::startNewSession();
    settle();
    EXPECT_EQ(uploadedEvents(), 2u) << "session events go on";
}

TEST_F(STANTOOnlineConfigTest, AnApplicationConfigurationAnswersCustomProperties)
{
    // Type "2" holds the application's own properties; here theme is red at version 3.
    script({ { "cfg", { { "2", { { "c", { { "theme", "red" } } }, { "v", 3 }, { "m", "d" } } } } } });
    startFresh();
    // A stored key returns its value, a missing key returns the default, and the value survives a
    // relaunch.
    EXPECT_EQ(STANTOConfig::getInstance()->getCustomProperty("theme", "none"), "red");
    EXPECT_EQ(STANTOConfig::getInstance()->getCustomProperty("other", "none"), "none");
    relaunch();
    EXPECT_EQ(STANTOConfig::getInstance()->getCustomProperty("theme", "none"), "red");
}

TEST_F(STANTOOnlineConfigTest, AStoredConfigurationOfNoJSONReportsItsErrorAtTheNextLaunch)
{
    startFresh();
    // Overwrites the stored type-1 configuration with text that is not JSON. updateDatabase
    // returns 0 on success.
    ASSERT_EQ(STANTOStore::getInstance()->updateDatabase(
                  "replace into config(type, content, md5sum, version) values(1, 'not json', 'd', 1)"),
        0);
    // Clears the collector so only the events sent at the relaunch are counted.
    ASSERT_TRUE(control("DELETE", "/control/natter/stats").value("ok", false));
    relaunch();
    const auto events = control("GET", "/control/natter/stats/events")["events"];
    // The relaunch sends exactly two events, in this order.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["et"], 2);
    EXPECT_EQ(events[1]["et"], 3);
}

TEST_F(STANTOOnlineConfigTest, AFailedUploadKeepsItsEvent)
{
    const struct {
        const char* name;
        nlohmann::json fault;
    } cases[] = {
        { "500 with a body", { { "status", 500 }, { "body", "busy" } } },
        { "dropped connection", { { "drop", true } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fault = c.fault;
        // The fault hits only uploads to the report path of the stats service. Either failure
        // leaves the session event stored as one row.
        fault["path"] = "/mstat/report";
        fault["service"] = "natterStats";
        ASSERT_TRUE(control("POST", "/control/faults", fault).value("ok", false));
        startFresh();
        EXPECT_EQ(STANTOStore::getInstance()->getStoredEventsNum(), 1u);
        // Faults are cleared so the next case starts against a working collector.
        ASSERT_TRUE(control("DELETE", "/control/faults").value("ok", false));
    }
}

// A collector that takes the upload and never answers: the module's own 10 s (on the virtual
// clock) end the wait as a failure, a single event then stored and a batch's attempt counted.
TEST_F(STANTOOnlineConfigTest, NoAnswerWithinTenSecondsIsAFailure)
{
    using fieldlark::test::runUntil;
    auto& loop = platform::RunLoop::main();
    // On the virtual clock, the module's timeout passes only through advance, not through real
    // waiting.
    loop.useVirtualClockForTesting();
    // Each hold takes one upload: a released one lets everything after it through.
    const nlohmann::json fault = { { "path", "/mstat/report" }, { "service", "natterStats" }, { "times", 1 } };
    // Holds the function rather than an instance, so each call reaches the store of the process
    // created below.
    const auto store = STANTOStore::getInstance;
    const auto sendCounts = [&] {
        std::vector<std::uint32_t> counts;
        // Rows are read inside the store's own queue, so the read does not overlap the store's
        // writes.
        store()->queue()->sync([&] {
            std::vector<STANTOStoreEvent> events;
            store()->loadCachedEvents(events);
            for (const auto& event : events)
                counts.push_back(event.sendCount);
        });
        return counts;
    };

    // Held requests stay open until released, which lets the timeout be the only thing that ends
    // the wait.
    auto held = holdRequests(fault);
    process = std::make_unique<STANTOProcess>();
    STANT::startWithAppkey(std::string("ntK"));
    ASSERT_TRUE(runUntil([&] { return heldRequests(held) == 1; })) << "the session event on its way";
    // Moving half a second past kTimeoutSeconds makes the wait end as a failure.
    loop.advance(STANTODispatcher::kTimeoutSeconds + 0.5);
    ASSERT_TRUE(runUntil([&] { return store()->storedEventCount() == 1; })) << "kept for a later batch";
    // A single event that failed is stored with no attempt counted.
    EXPECT_EQ(sendCounts(), (std::vector<std::uint32_t> { 0 }));
    releaseHeld(held);

    held = holdRequests(fault);
    // A limit of 0 sends one batch of the waiting rows.
    store()->sendCachedEvents(0);
    ASSERT_TRUE(runUntil([&] { return heldRequests(held) == 1; })) << "the batch on its way";
    loop.advance(STANTODispatcher::kTimeoutSeconds + 0.5);
    ASSERT_TRUE(runUntil([&] { return sendCounts() == std::vector<std::uint32_t> { 1 }; }))
        << "waiting again, one attempt counted";
    // Releases the held upload so its connection does not outlive the test.
    releaseHeld(held);
}
