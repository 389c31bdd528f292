// The Natter library's statistics module end to end: the promoter application launched on the
// simulated phone, its statistics report host mapped to fieldlark-backend's collector, the
// virtual clock. What went up is read back from the collector, which deciphers and inflates with
// its own code.

#include "tests/app/AppTestSupport.h"

#include "natter/NTEndpoints.h"
#include "natter/stat/STANTO.h"
#include "natter/stat/STANTODispatcher.h"
#include "natter/stat/STANTOStore.h"
#include "platform/device/Device.h"
#include "platform/device/NetworkMonitor.h"
#include "platform/device/NetworkState.h"
#include "platform/device/OpenUDID.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSDate.h"

namespace {

// Value the module must send as "ky" in each session event.
constexpr char kStatsKey[] = "INTOPnt5f3a9c0e1b7d2468";

class NatterStatsTest : public fieldlark::test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Statistics uploads to the report host on port 80 reach fieldlark-backend's collector
        // port instead.
        platform::NetworkHostMap::shared().mapHost(NTEndpoints::statReportHost, 80, ports_.natterStats);
    }

    void setNetwork(const platform::NetworkState& state) { phone->device()->network().setState(state); }

    // Lets the module's queues run what they hold, and what that queued in turn.
    void settle()
    {
        // Each of four rounds runs the main loop once, since the predicate is already true, and
        // then syncs an empty block onto each of the module's queues, which returns only after
        // everything queued earlier has run; the later rounds catch work queued by that work.
        for (int round = 0; round < 4; ++round) {
            ASSERT_TRUE(runUntil([] { return true; }));
            inApp([] {
                // The task queue is only synced once the module has made its instance.
                if (const auto instance = STANTO::existingInstance())
                    instance->getTaskQueue()->sync([] {});
                STANTOStore::getInstance()->queue()->sync([] {});
                STANTODispatcher::getInstance()->queue()->sync([] {});
            });
        }
    }

    nlohmann::json uploads() { return control("GET", "/control/natter/stats/uploads")["uploads"]; }
    nlohmann::json events(const std::string& query = "")
    {
        return control("GET", "/control/natter/stats/events" + query)["events"];
    }
    // The events of upload `seq`, in order.
    std::vector<nlohmann::json> eventsOf(const nlohmann::json& upload)
    {
        std::vector<nlohmann::json> list;
        for (const auto& event : events())
            if (event["upload"] == upload["seq"])
                list.push_back(event["event"]);
        return list;
    }
    bool awaitUploads(size_t count)
    {
        // At least `count`, so uploads beyond the awaited one do not time the wait out.
        return runUntil([&] { return uploads().size() >= count; });
    }

    void goHome()
    {
        phone->pressHomeButton();
        settle();
    }
    void comeBack(double afterSeconds)
    {
        // The clock is advanced before the launch so the time away counts against the session.
        platform::RunLoop::main().advance(afterSeconds);
        ASSERT_TRUE(phone->launchApplication(FieldlarkApplication::bundleIdentifier));
        settle();
    }
};

} // namespace

TEST_F(NatterStatsTest, AFreshLaunchUploadsItsSessionAndTheHomeButtonItsBackgroundEvent)
{
    // Taken before launch; the session's "ts" must equal it, so the virtual clock has not moved by
    // the time the session is stamped.
    const auto launchSecond = static_cast<int64_t>(platform::NSDate::date().timeIntervalSince1970());
    launch();
    ASSERT_TRUE(awaitUploads(1));
    settle();
    auto list = uploads();
    ASSERT_EQ(list.size(), 1u);
    // The collector reports that the body arrived RC4-enciphered and gzipped, and decoded it
    // itself.
    EXPECT_EQ(list[0]["encoding"], "rc4,gzip");
    EXPECT_EQ(list[0]["count"], 1);
    const auto first = eventsOf(list[0]);
    ASSERT_EQ(first.size(), 1u);
    const auto& session = first[0];
    EXPECT_EQ(session["et"], 2);
    EXPECT_EQ(session["ky"], kStatsKey);
    EXPECT_NE(session["si"], 0);
    // "et" 2 marks a session event; its "si" is non-zero and later events must repeat it.
    EXPECT_EQ(session["ts"], launchSecond);
    EXPECT_EQ(session["ut"], 0);
    EXPECT_EQ(session["mid"], "none");
    EXPECT_EQ(session["ui"], platform::OpenUDID::valueOnDevice(*phone->device()));
    EXPECT_TRUE(session.contains("ifv"));
    EXPECT_EQ(session["mc"], "02:1A:2B:3C:4D:5E");
    const auto& ev = session["ev"];
    EXPECT_EQ(ev["pl"], "iPhone OS");
    EXPECT_EQ(ev["ov"], "8.1.2");
    EXPECT_EQ(ev["av"], "1.0.0");
    EXPECT_EQ(ev["os"], 2);
    EXPECT_EQ(ev["sv"], "1.4.1");
    EXPECT_EQ(ev["lg"], "zh-Hans");
    EXPECT_EQ(ev["sr"], "640x1136");
    EXPECT_EQ(ev["tz"], "Asia/Shanghai");
    EXPECT_EQ(ev["md"], "iPhone6,2");
    EXPECT_EQ(ev["mf"], "iPhone");
    EXPECT_EQ(ev["ch"], "appstore");
    EXPECT_EQ(ev["cn"], "WIFI");
    // "wf" is JSON held in a text field; parsing without exceptions yields a discarded value on
    // bad text, so contains() fails instead of the test throwing.
    const auto wf = nlohmann::json::parse(ev.value("wf", ""), nullptr, false);
    EXPECT_TRUE(wf.contains("ss") && wf.contains("bs"));
    EXPECT_EQ(session["cfg"],
        (nlohmann::json { { "1", nlohmann::json::object() }, { "2", nlohmann::json::object() } }));
    // These fields appear only inside "ev", never at the event's top level.
    EXPECT_FALSE(session.contains("sv") || session.contains("ch") || session.contains("av"));

    goHome();
    ASSERT_TRUE(awaitUploads(2));
    list = uploads();
    const auto background = eventsOf(list[1]);
    ASSERT_EQ(background.size(), 1u);
    // The background event ("et" 1000) belongs to the launch's session and carries no "kv" or
    // "du".
    EXPECT_EQ(background[0]["et"], 1000);
    EXPECT_EQ(background[0]["ei"], "onBackground_NT");
    EXPECT_EQ(background[0]["si"], session["si"]);
    EXPECT_FALSE(background[0].contains("kv") || background[0].contains("du"));

    // Back within the session's 30 s: nothing; after more than 30 s away: a new session.
    comeBack(20);
    // Twenty seconds away stays within the session, so nothing is uploaded on return.
    EXPECT_EQ(uploads().size(), 2u);
    goHome();
    ASSERT_TRUE(awaitUploads(3));
    comeBack(31);
    ASSERT_TRUE(awaitUploads(4));
    list = uploads();
    const auto again = eventsOf(list[3]);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]["et"], 2);
    EXPECT_NE(again[0]["si"], session["si"]);
}

TEST_F(NatterStatsTest, OnMobileDataTheSessionWaitsAndGoesWithTheRealTimeBackgroundEvent)
{
    // On LTE the session is not sent at launch; it is held and goes in one batch with the
    // background event, session first.
    setNetwork(platform::NetworkState::cellular(platform::CTRadioAccessTechnologyLTE));
    launch();
    settle();
    EXPECT_TRUE(uploads().empty());
    goHome();
    ASSERT_TRUE(awaitUploads(1));
    const auto batch = eventsOf(uploads()[0]);
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[0]["et"], 2);
    EXPECT_EQ(batch[1]["ei"], "onBackground_NT");

    // Offline the events are stored; back on Wi-Fi the next one goes out behind them.
    setNetwork(platform::NetworkState::offline());
    // Offline, the new session begun after 31 s away and its background event are both stored, and
    // the upload count stays at one.
    comeBack(31);
    goHome();
    EXPECT_EQ(uploads().size(), 1u);
    setNetwork(platform::NetworkState::wifi());
    // The relaunch does not advance the clock, so it begins no session, and the custom event
    // "next" is sent behind the two stored events.
    ASSERT_TRUE(phone->launchApplication(FieldlarkApplication::bundleIdentifier));
    settle();
    inApp([] { STANTO::trackCustomEvent(std::string("next"), std::nullopt); });
    settle();
    ASSERT_TRUE(awaitUploads(2));
    const auto after = eventsOf(uploads()[1]);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0]["et"], 2);
    EXPECT_EQ(after[1]["ei"], "onBackground_NT");
    EXPECT_EQ(after[2]["ei"], "next");
}

TEST_F(NatterStatsTest, TheFirstBackgroundAfterLocalMidnightBeginsASessionFirst)
{
    // The virtual clock starts at 08:00 in Shanghai; the next local midnight is 16 hours on.
    launch();
    ASSERT_TRUE(awaitUploads(1));
    settle();
    const auto first = eventsOf(uploads()[0]);
    ASSERT_EQ(first.size(), 1u);
    // Sixteen hours and five seconds puts the clock just past local midnight; going home then
    // sends a new session and, in a separate upload, the background event under that new session's
    // "si".
    platform::RunLoop::main().advance(16 * 3600 + 5);
    goHome();
    ASSERT_TRUE(awaitUploads(3));
    const auto list = uploads();
    const auto session = eventsOf(list[1]);
    const auto background = eventsOf(list[2]);
    ASSERT_EQ(session.size(), 1u);
    ASSERT_EQ(background.size(), 1u);
    EXPECT_EQ(session[0]["et"], 2);
    EXPECT_NE(session[0]["si"], first[0]["si"]);
    EXPECT_EQ(background[0]["ei"], "onBackground_NT");
    EXPECT_EQ(background[0]["si"], session[0]["si"]);
}
