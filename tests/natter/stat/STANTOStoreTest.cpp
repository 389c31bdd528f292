// The statistics store in a process of its own, uploading to fieldlark-backend's collector: the
// batches it sends, its limits, the user record, a damaged or renamed file, and many threads
// storing while the user record is not loaded yet.

#include "tests/natter/stat/STANTOTestSupport.h"

#include "natter/NTEndpoints.h"
#include "natter/stat/STANTOConfig.h"
#include "natter/stat/STANTOEvent.h"
#include "natter/stat/STANTOHelper.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/net/NetworkHostMap.h"
#include "tests/backend/BackendFixture.h"

#include <fstream>
#include <thread>

namespace {

class STANTOStoreTest : public STANTOBackendTest {
protected:
    void SetUp() override
    {
        STANTOBackendTest::SetUp();
        if (HasFatalFailure())
            return;
        process = std::make_unique<STANTOProcess>();
    }

    // Builds a custom event with the given id and timestamp.
    static std::shared_ptr<STANTOCustomEvent> custom(const std::string& id, std::uint32_t ts = 1000)
    {
        auto event = std::make_shared<STANTOCustomEvent>();
        event->eventID = id;
        event->ts = ts;
        return event;
    }

    static void store(int count, std::uint32_t ts = 1000)
    {
        // Stores count events named e0, e1, … with timestamps ts, ts+1, …, then settles so every
        // row is written.
        for (int i = 0; i < count; ++i)
            STANTOStore::getInstance()->storeEvent(custom("e" + std::to_string(i), ts + static_cast<std::uint32_t>(i)),
                {});
        STANTOProcess::settle();
    }

    // One entry per upload the collector received, giving its event count in arrival order.
    std::vector<long> batchSizes()
    {
        std::vector<long> sizes;
        const auto uploads = control("GET", "/control/natter/stats/uploads")["uploads"];
        for (const auto& upload : uploads)
            sizes.push_back(upload["count"].get<long>());
        return sizes;
    }
};

} // namespace

TEST_F(STANTOStoreTest, WaitingRowsGoInBatchesAsTheLimitSays)
{
    // Rows go in batches of 30. A limit of -1 sends all: 70 gives 30, 30, 10. A limit of 0 sends a
    // single batch. A limit of 45 sends whole batches, so 45 waiting gives 30, 15 and 70 waiting
    // gives 30, 30.
    const struct {
        const char* name;
        int waiting;
        std::int32_t limit;
        std::vector<long> batches;
    } cases[] = {
        { "all of 70", 70, -1, { 30, 30, 10 } },
        { "limit 0", 70, 0, { 30 } },
        { "limit 45 with 45 waiting", 45, 45, { 30, 15 } },
        { "limit 45 with 70 waiting", 70, 45, { 30, 30 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(control("DELETE", "/control/natter/stats").value("ok", false));
        // A fresh process and a cleared collector for each case, so counts and batch sizes do not
        // carry over.
        process.reset();
        process = std::make_unique<STANTOProcess>();
        store(c.waiting);
        ASSERT_EQ(STANTOStore::getInstance()->storedEventCount(), static_cast<std::uint32_t>(c.waiting));
        STANTOStore::getInstance()->sendCachedEvents(c.limit);
        // Several settles, so batches sent one after another all finish before the sizes are read.
        for (int i = 0; i < 6; ++i)
            STANTOProcess::settle();
        EXPECT_EQ(batchSizes(), c.batches);
    }
}

TEST_F(STANTOStoreTest, TheCapDeletesTheOldestSecondAndTheLengthLimitSparesErrors)
{
    STANTOConfig::getInstance()->setMaxStoreEventCount(4);
    // These fill the cap of 4 with timestamps 500 and 501, then 700 and 701.
    store(2, 500);
    store(2, 700);
    ASSERT_EQ(STANTOStore::getInstance()->storedEventCount(), 4u);
    store(1, 900);
    // Both rows of the oldest second go; the count reads high until the next recount.
    EXPECT_EQ(STANTOStore::getInstance()->storedEventCount(), 5u);
    EXPECT_EQ(STANTOStore::getInstance()->getStoredEventsNum(), 4u);

    // The cap is raised so the length cases below are not cut by it.
    STANTOConfig::getInstance()->setMaxStoreEventCount(1024);
    const auto before = STANTOStore::getInstance()->getStoredEventsNum();
    // Length of a custom event's JSON with an empty id. Padding the id by the target length minus
    // this yields events of exactly 4,096 and 4,097 characters; the assert below checks it.
    const auto measured = custom("")->toJsonString(false).size();
    const struct {
        const char* name;
        size_t length;
        bool error;
        bool stored;
    } cases[] = {
        { "4,096 characters", 4096, false, true },
        { "4,097 characters", 4097, false, false },
        { "an error of 4,097", 4097, true, true },
    };
    // Starts from the rows already present and rises only for the cases that are stored.
    std::uint32_t expected = before;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<STANTOEvent> event;
        if (c.error) {
            auto error = std::make_shared<STANTOErrorEvent>();
            error->error = std::string(c.length, 'e');
            event = error;
        } else {
            event = custom(std::string(c.length - measured, 'x'));
            ASSERT_EQ(event->toJsonString(false).size(), c.length);
        }
        STANTOStore::getInstance()->storeEvent(event, {});
        STANTOProcess::settle();
        expected += c.stored ? 1 : 0;
        EXPECT_EQ(STANTOStore::getInstance()->getStoredEventsNum(), expected);
    }
}

TEST_F(STANTOStoreTest, TenFailedSendsDeleteABatchAndAnInterruptedOneGoesAgain)
{
    // Nine refusals are queued, so the tenth attempt is accepted.
    ASSERT_TRUE(control("POST", "/control/faults",
        { { "path", "/mstat/report" }, { "service", "natterStats" }, { "status", 500 }, { "body", "no" },
            { "times", 9 } })
                    .value("ok", false));
    store(3);
    for (int attempt = 0; attempt < 9; ++attempt) {
        STANTOStore::getInstance()->sendCachedEvents(0);
        STANTOProcess::settle();
        // Each refused attempt leaves all three rows waiting.
        EXPECT_EQ(STANTOStore::getInstance()->storedEventCount(), 3u);
    }
    STANTOStore::getInstance()->sendCachedEvents(0);
    STANTOProcess::settle();
    EXPECT_EQ(STANTOStore::getInstance()->storedEventCount(), 0u) << "accepted at the tenth";
    // All three rows went up together in one batch.
    EXPECT_EQ(batchSizes(), (std::vector<long> { 3 }));

    // Ten refusals in a row delete the rows.
    ASSERT_TRUE(control("POST", "/control/faults",
        { { "path", "/mstat/report" }, { "service", "natterStats" }, { "status", 500 }, { "times", 10 } })
                    .value("ok", false));
    store(2);
    // With ten refusals queued, every attempt fails, and the rows are gone afterwards.
    for (int attempt = 0; attempt < 10; ++attempt) {
        STANTOStore::getInstance()->sendCachedEvents(0);
        STANTOProcess::settle();
    }
    EXPECT_EQ(STANTOStore::getInstance()->getStoredEventsNum(), 0u);

    // Rows left sending by an ended process wait again at the next launch.
    store(2);
    // Marks every row as status 2 directly in the table.
    ASSERT_EQ(STANTOStore::getInstance()->updateDatabase("update events set status=2"), 0);
    process->relaunch({ { "CFBundleIdentifier", "com.test.fieldlarkmgr" }, { "CFBundleShortVersionString", "1.0.0" } });
    // launch after the relaunch returns those rows to waiting, so both count again.
    STANTOStore::getInstance()->launch();
    STANTOProcess::settle();
    EXPECT_EQ(STANTOStore::getInstance()->storedEventCount(), 2u);
}

TEST_F(STANTOStoreTest, ADamagedFileIsReplacedAndAnOldNameMoved)
{
    const auto path = process->documents() / STANTOStore::kDatabaseFileName;
    const auto old = process->documents() / STANTOStore::kOldDatabaseFileName;
    store(1);
    process->relaunch({ { "CFBundleIdentifier", "com.test.fieldlarkmgr" } });
    // Moves the current database to the old name and leaves a text that is not a database at the
    // current path. The store takes the old file in place of the text and removes the old name.
    std::filesystem::rename(path, old);
    std::ofstream(path) << "an older copy";
    EXPECT_EQ(STANTOStore::getInstance()->getStoredEventsNum(), 1u) << "the old file replaced the current one";
    EXPECT_FALSE(std::filesystem::exists(old));

    process->relaunch({ { "CFBundleIdentifier", "com.test.fieldlarkmgr" } });
    // A file of 4,096 'z' bytes is not a database; events still get stored in a new one.
    std::ofstream(path, std::ios::trunc) << std::string(4096, 'z');
    store(2);
    EXPECT_EQ(STANTOStore::getInstance()->getStoredEventsNum(), 2u) << "events go on in a new database";
}

TEST_F(STANTOStoreTest, TheUserTypeFollowsDatesAndVersionsAndAQuoteIsKept)
{
    auto& loop = platform::RunLoop::main();
    // A missing user record reads as a default STANTOUser.
    const auto user = [] { return STANTOHelper::getInstance()->getUser().value_or(STANTOUser {}); };
    // 2026-06-01 23:00 in Shanghai.
    loop.useVirtualClockForTesting(1780326000.0);
    // The version contains a quote, so it must survive being written and read back.
    process->relaunch({ { "CFBundleIdentifier", "com.test.fieldlarkmgr" }, { "CFBundleShortVersionString", "1.0'1" } });
    EXPECT_EQ(user().userType, 0);
    EXPECT_EQ(user().appVer, "1.0'1");
    // Two hours after 23:00 is the next day, so the user type changes from 0 to 1.
    loop.advance(2 * 3600);
    EXPECT_EQ(user().userType, 1) << "after midnight";
    // Lets the user record be written before the process is relaunched.
    STANTOProcess::settle();

    process->relaunch({ { "CFBundleIdentifier", "com.test.fieldlarkmgr" }, { "CFBundleShortVersionString", "1.0'1" } });
    EXPECT_EQ(user().userType, 1) << "read back";
    EXPECT_EQ(user().appVer, "1.0'1") << "the quote stored and read back";
    // A changed version on a later day gives type 3.
    process->relaunch({ { "CFBundleIdentifier", "com.test.fieldlarkmgr" }, { "CFBundleShortVersionString", "1.0.2" } });
    EXPECT_EQ(user().userType, 3);
    STANTOProcess::settle();

    // A record tagged on the same date a year earlier is not today's.
    ASSERT_EQ(STANTOStore::getInstance()->updateDatabase("update user set user_type=?, ts=?",
                  { std::int64_t { 0 }, std::int64_t { 1780326000 + 7200 - 365 * 86400 } }),
        0);
    process->relaunch({ { "CFBundleIdentifier", "com.test.fieldlarkmgr" }, { "CFBundleShortVersionString", "1.0.2" } });
    EXPECT_EQ(user().userType, 1);
}

// An update installed over the application keeps its sandbox: the version changed on the day of
// the first record makes type 2, and another on a later day 3.
TEST_F(STANTOStoreTest, AnotherVersionOnTheFirstDayIsTypeTwoAndOnALaterDayThree)
{
    auto& loop = platform::RunLoop::main();
    // Relaunches as the given version, reads the user type (or -1 if there is no record), and
    // settles so the record is written before the next launch.
    const auto launchAs = [&](const char* version) {
        process->relaunch(
            { { "CFBundleIdentifier", "com.test.fieldlarkmgr" }, { "CFBundleShortVersionString", version } });
        const auto user = STANTOHelper::getInstance()->getUser();
        STANTOProcess::settle();
        return user ? user->userType : -1;
    };
    // 2026-06-01 23:00 in Shanghai.
    loop.useVirtualClockForTesting(1780326000.0);
    EXPECT_EQ(launchAs("1.0.0"), 0);
    loop.advance(1800);
    // 30 minutes after 23:00 is still the first day, so the new version gives type 2, and
    // relaunching as the same version keeps it.
    EXPECT_EQ(launchAs("1.0.1"), 2) << "reinstalled the same day";
    EXPECT_EQ(launchAs("1.0.1"), 2) << "kept until the next change";
    // Three more hours cross midnight, so the next version change gives type 3.
    loop.advance(3 * 3600);
    EXPECT_EQ(launchAs("1.0.2"), 3) << "another version after midnight";
}

TEST_F(STANTOStoreTest, ThreadsStoringWhileTheUserRecordIsNotLoadedAllGetStored)
{
    // Each thread enters the process's application context through a scope, so getInstance reaches
    // this process's store.
    const auto context = process->context();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([context, t] {
            platform::ApplicationContext::Scope scope(context);
            for (int i = 0; i < 250; ++i) {
                STANTOStore::getInstance()->storeEvent(custom("t" + std::to_string(t)), {});
                if (i % 50 == 0)
                    (void)STANTOHelper::getInstance()->getUser();
            }
        });
    // All threads are joined and the queue settled before counting, so the 1,000 rows are all
    // written.
    for (auto& thread : threads)
        thread.join();
    STANTOProcess::settle();
    EXPECT_EQ(STANTOStore::getInstance()->getStoredEventsNum(), 1000u);
}
