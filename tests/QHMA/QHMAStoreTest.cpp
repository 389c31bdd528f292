/*
 * Tests the analytics store's two tables, performancepv and networkabnormal, through the shared
 * instance of one launch. Events go in through the QHMA insert methods, and the tests call
 * qhmaDrain before reading rows back. Batch reads are caught by a test handler, and deletes take
 * row numbers. The fixture pins the main loop to a virtual clock and Wi-Fi before launching, so
 * stored times and batch sizes are fixed. Tests steer send state through each table's strategy
 * flags and compare the send-check counter before and after, to see whether a send was asked for.
 */
#include "QHMA/QHMA.h"

#include <gtest/gtest.h>

#include <future>

#include "QHMA/MAStrategy.h"
#include "QHMA/QHMAClObject.h"
#include "QHMA/QHMAPVObject.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NotificationNames.h"
#include "tests/QHMA/QHMATestSupport.h"

namespace {

using namespace fieldlark::test;

// The library's store in a fresh process, on Wi-Fi, with the virtual clock at 2026-01-01; every
// batch the batch read hands on is collected.
class QHMAStoreTest : public ::testing::Test {
protected:
    QHMAStoreTest()
    {
        // The clock is set before the launch so that every "now" the store records reads
        // 1767225600 seconds.
        platform::RunLoop::main().useVirtualClockForTesting(1767225600.0);
        qhmaSetNetwork(platform::NetworkState::wifi());
        // The launch comes first because sharedMA is read only after it exists, and the instance
        // is taken from that launch.
        launch = std::make_unique<QHMALaunch>(sandbox.path());
        analytics = QHMA::sharedMA();
        // The handler appends under batchesMutex because takeBatches swaps out the same vector.
        // Batches are kept in the order they arrive, each with its table name.
        analytics->setBatchHandlerForTesting(
            [this](const std::string& table, const std::vector<QHMAStoredEvent>& events) {
                std::lock_guard lock(batchesMutex);
                batches.emplace_back(table, events);
            });
    }

    ~QHMAStoreTest() override
    {
        // Teardown runs in the reverse order of construction: the instance is released, then the
        // launch is ended, then the network and the clock are reset for the next test.
        analytics.reset();
        launch.reset();
        qhmaSetNetwork(platform::NetworkState());
        platform::RunLoop::main().resetForTesting();
    }

    // `count` rows written straight into a table, in one transaction.
    void fill(const std::string& table, int count)
    {
        // Rows written here bypass the insert methods, so no send check is counted and each
        // occurTime is fixed at 1767225000, 600 s before the virtual now.
        const auto done = analytics->databaseQueue()->inTransaction([&](MAFMDatabase& db, bool&) {
            for (int i = 0; i < count; ++i) {
                // Row i holds {"n":"i"}. In an empty table it gets row id i+1, which the
                // batch-read test checks as rowID i+1 against event n=i.
                const std::string data = R"({"n":")" + std::to_string(i) + R"("})";
                // Any table name other than the performance one is written into networkabnormal.
                if (table == QHMA::kPerformancePVTable)
                    EXPECT_TRUE(
                        db.executeUpdate("insert into performancepv (type, occurTime, data) values ('pv', ?, ?)",
                            { 1767225000LL, data }));
                else
                    EXPECT_TRUE(db.executeUpdate("insert into networkabnormal (occurTime, data) values (?, ?)",
                        { 1767225000LL, data }));
            }
        });
        // A transaction that gives no value fails the test here, after its row inserts have
        // already been checked one by one.
        ASSERT_TRUE(done.hasValue());
    }

    long long rowCount(const std::string& table)
    {
        // The count stays at -1 when the query gives no row, which can never match a real count.
        long long count = -1;
        analytics->databaseQueue()->inDatabase([&](MAFMDatabase& db) {
            // The table name is pasted into the statement, so only the store's own table constants
            // are passed in.
            const auto rows = db.executeQuery("SELECT COUNT(*) FROM " + table);
            if (rows && rows->next())
                count = rows->longLongIntForColumnIndex(0);
        });
        return count;
    }

    std::vector<std::pair<std::string, std::vector<QHMAStoredEvent>>> takeBatches()
    {
        std::lock_guard lock(batchesMutex);
        // The vector is swapped with an empty one under the lock, so each call returns only the
        // batches that arrived since the previous call.
        return std::exchange(batches, {});
    }

    TemporaryDirectory sandbox;
    std::unique_ptr<QHMALaunch> launch;
    std::shared_ptr<QHMA> analytics;
    std::mutex batchesMutex;
    std::vector<std::pair<std::string, std::vector<QHMAStoredEvent>>> batches;
};

} // namespace

TEST_F(QHMAStoreTest, EachTableHoldsTenThousandRowsAndAFullOneStillAsksForASend)
{
    // Both tables share the 10000-row cap. The 9999 rows written directly leave room for exactly
    // one event.
    for (const std::string table : { QHMA::kPerformancePVTable, QHMA::kNetworkAbnormalTable }) {
        SCOPED_TRACE(table);
        fill(table, 9999);
        const auto insert = [&](const char* marker) {
            if (table == QHMA::kPerformancePVTable)
                analytics->insertPerformancePVWithData({ { "ctp", marker } }, "pv");
            else
                analytics->insertNetworkAbnormalWithData({ { "errMsg", marker } });
        };
        // The counter is read before each insert, so a rise proves that the insert asked for a
        // send.
        const long checks = analytics->sendChecksForTesting();
        insert("the last that fits");
        qhmaDrain();
        EXPECT_EQ(rowCount(table), 10000);
        EXPECT_GT(analytics->sendChecksForTesting(), checks);

        const long fullChecks = analytics->sendChecksForTesting();
        // Both inserts past the cap are refused, yet each still counts a send check. The last row
        // still holds the 10000th event's marker, so nothing was appended after it.
        insert("one too many");
        insert("and another");
        qhmaDrain();
        EXPECT_EQ(rowCount(table), 10000);
        EXPECT_GT(analytics->sendChecksForTesting(), fullChecks) << "a refused insert still triggers the check";
        const auto rows = qhmaStoredRows(table);
        EXPECT_EQ(rows.back().data.dump().find("the last that fits") != std::string::npos, true);
    }

    // An empty dictionary is no event.
    const long checks = analytics->sendChecksForTesting();
    // An empty object is neither stored nor counted as a send check, so the counter stays where it
    // was.
    analytics->insertPerformancePVWithData(nlohmann::json::object(), "pv");
    qhmaDrain();
    EXPECT_EQ(analytics->sendChecksForTesting(), checks);
}

TEST_F(QHMAStoreTest, TheOccurrenceTimeIsTheEventsOwnOrNow)
{
    struct Case {
        const char* name;
        nlohmann::json report;
        long long occurTime;
    };
    // Text digits and JSON numbers are both read as seconds. A missing occurTime takes the virtual
    // now, 1767225600, while non-numeric text gives 0 rather than now.
    const Case cases[] = {
        { "text entry", { { "occurTime", "1436112000" }, { "errCode", "2" } }, 1436112000 },
        { "number entry", { { "occurTime", 1436112001 } }, 1436112001 },
        { "no entry: now", { { "errCode", "2" } }, 1767225600 },
        { "not a number", { { "occurTime", "soon" } }, 0 },
    };
    for (const auto& c : cases)
        analytics->insertNetworkAbnormalWithData(c.report);
    qhmaDrain();
    const auto rows = qhmaStoredRows(QHMA::kNetworkAbnormalTable);
    // Rows come back in insertion order, so row i pairs with cases[i].
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(rows[i].occurTime, cases[i].occurTime);
        EXPECT_EQ(rows[i].data, cases[i].report) << "the event is kept whole, its own occurTime included";
    }
}

TEST_F(QHMAStoreTest, TheBatchReadTakesTheOldestRowsOfTheNetworkOnlyWhenIdle)
{
    // With 30 rows, one read on Wi-Fi hands on 20 of them, ids 1 to 20, oldest first.
    fill(QHMA::kPerformancePVTable, 30);
    analytics->queryAndSendPerformancePVData();
    qhmaDrain();
    auto handed = takeBatches();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].first, QHMA::kPerformancePVTable);
    ASSERT_EQ(handed[0].second.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(handed[0].second[i].rowID, static_cast<long long>(i + 1));
        EXPECT_EQ(handed[0].second[i].event(), (nlohmann::json { { "n", std::to_string(i) } }));
    }

    // The strategy of the network in force sets the size.
    analytics->performancePVStrategy()->setSendMinLines3G(25);
    qhmaSetNetwork(platform::NetworkState::cellular(platform::CTRadioAccessTechnologyWCDMA));
    analytics->queryAndSendPerformancePVData();
    qhmaDrain();
    handed = takeBatches();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].second.size(), 25u);

    // Nothing is read while a batch is on its way or rows are being deleted.
    for (const bool deleting : { false, true }) {
        SCOPED_TRACE(deleting ? "deleting" : "sending");
        analytics->performancePVStrategy()->setIsSendingData(!deleting);
        analytics->performancePVStrategy()->setIsDeletingData(deleting);
        analytics->queryAndSendPerformancePVData();
        qhmaDrain();
        EXPECT_TRUE(takeBatches().empty());
        EXPECT_EQ(analytics->performancePVStrategy()->isSendingData(), !deleting);
    }
    // Both flags are cleared so that the empty-table read below is not blocked by them.
    analytics->performancePVStrategy()->setIsDeletingData(false);
    analytics->performancePVStrategy()->setIsSendingData(false);

    // An empty table hands on nothing and leaves the table idle.
    analytics->queryAndSendNetworkAbnormalData();
    qhmaDrain();
    EXPECT_TRUE(takeBatches().empty());
    EXPECT_FALSE(analytics->networkAbnormalStrategy()->isSendingData());
}

TEST_F(QHMAStoreTest, DeletesTakeRowNumbersAndRemoveExactlyThose)
{
    // These eight rows get ids 1 to 8.
    fill(QHMA::kPerformancePVTable, 8);
    const long checks = analytics->sendChecksForTesting();
    // The sending flag is set as it would be while a batch is out. A finished delete clears it and
    // the deleting flag, and asks for a new send check.
    analytics->performancePVStrategy()->setIsSendingData(true);
    // Ids 3, 4 and 7 go, which leaves 1, 2, 5, 6 and 8.
    analytics->removeSentDataByIDs({ 3, 4, 7 }, QHMA::kPerformancePVTable);
    qhmaDrain();
    std::vector<long long> left;
    for (const auto& row : qhmaStoredRows())
        left.push_back(row.id);
    EXPECT_EQ(left, (std::vector<long long> { 1, 2, 5, 6, 8 }));
    EXPECT_GT(analytics->sendChecksForTesting(), checks);
    EXPECT_FALSE(analytics->performancePVStrategy()->isSendingData());
    EXPECT_FALSE(analytics->performancePVStrategy()->isDeletingData());

    // No ids, or a table that is not the store's, delete nothing and leave no flag set.
    analytics->removeSentDataByIDs({}, QHMA::kPerformancePVTable);
    analytics->removeSentDataByIDs({ 1 }, "performancepv; DROP TABLE performancepv");
    EXPECT_EQ(rowCount(QHMA::kPerformancePVTable), 5);
    EXPECT_FALSE(analytics->performancePVStrategy()->isDeletingData());
}

// An event may carry an "id" of its own: it stays in the event, and only the event's row goes
// when the batch is deleted.
TEST_F(QHMAStoreTest, AnEventsOwnIdIsKeptAndNeverReachesTheDelete)
{
    // Rows 1 to 3 are written directly, so the inserted event becomes row 4.
    fill(QHMA::kNetworkAbnormalTable, 3);
    analytics->insertNetworkAbnormalWithData({ { "id", "1) or (1=1" }, { "errCode", "2" } });
    qhmaDrain();
    takeBatches(); // the insert's own send check may already have read the old rows
    analytics->queryAndSendNetworkAbnormalData();
    qhmaDrain();
    const auto handed = takeBatches();
    ASSERT_EQ(handed.size(), 1u);
    ASSERT_EQ(handed[0].second.size(), 4u);
    const QHMAStoredEvent& own = handed[0].second.back();
    // rowID is the row's own number, 4, not the "id" text carried inside the event.
    EXPECT_EQ(own.rowID, 4);
    EXPECT_EQ(own.event(), (nlohmann::json { { "id", "1) or (1=1" }, { "errCode", "2" } }));

    // The delete is given row number 4 only. The event's own "id" never reaches it, so rows 1 to 3
    // remain.
    analytics->removeSentDataByIDs({ own.rowID }, QHMA::kNetworkAbnormalTable);
    const auto rows = qhmaStoredRows(QHMA::kNetworkAbnormalTable);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.back().id, 3);
}

TEST_F(QHMAStoreTest, AWrittenRowOutlivesItsProcessAndADamagedRowReadsAsNoEntries)
{
    // One row goes in through the API and one is written raw with text that is not JSON. The
    // second row is typed 'cl' but sits in the same table.
    analytics->insertPerformancePVWithData({ { "ctp", "home" } }, "pv");
    qhmaDrain();
    analytics->databaseQueue()->inDatabase([](MAFMDatabase& db) {
        EXPECT_TRUE(db.executeUpdate("insert into performancepv (type, occurTime, data) values ('cl', 1, 'not json')"));
    });
    // Releasing the instance and the launch, then launching again on the same sandbox, stands for
    // a new process opening the same database file.
    analytics.reset();
    launch.reset();

    launch = std::make_unique<QHMALaunch>(sandbox.path());
    analytics = QHMA::sharedMA();
    // The new instance has no handler of its own, so the test's collector is installed again.
    analytics->setBatchHandlerForTesting([this](const std::string& table, const std::vector<QHMAStoredEvent>& events) {
        std::lock_guard lock(batchesMutex);
        batches.emplace_back(table, events);
    });
    analytics->queryAndSendPerformancePVData();
    qhmaDrain();
    const auto handed = takeBatches();
    ASSERT_EQ(handed.size(), 1u);
    ASSERT_EQ(handed[0].second.size(), 2u);
    EXPECT_EQ(handed[0].second[0].event(), (nlohmann::json { { "ctp", "home" } }));
    // The damaged row is still handed on, in id order, and its event reads as an empty object.
    EXPECT_EQ(handed[0].second[1].event(), nlohmann::json::object());
}

// Going to the background or a memory warning keeps the recordings still waiting on the operation
// queue (page views, clicks, reports) and the write of events the store has taken: dropped, they
// would be lost for good, as nothing records them again. With no upload waiting, no table's send
// state changes.
TEST_F(QHMAStoreTest, TheBackgroundKeepsWaitingRecordingsAndWhatTheStoreTook)
{
    const char* const notifications[] = { platform::UIApplicationDidEnterBackgroundNotification,
        platform::UIApplicationDidReceiveMemoryWarningNotification };
    std::size_t round = 0;
    for (const char* notification : notifications) {
        SCOPED_TRACE(notification);
        // mark tells the rounds apart. round is already 1 in the first round's checks and 2 in the
        // second's.
        const std::string mark = std::to_string(round++);
        std::promise<void> release;
        // This blocking operation holds the serial operation queue, so the recordings queued after
        // it are still waiting when the notification is posted.
        analytics->operateQueue()->addOperationWithBlock([held = release.get_future().share()] { held.wait(); });
        analytics->insertPerformancePVWithData({ { "ctp", "taken" + mark } }, "pv");
        auto pv = QHMAPVObject::create();
        pv->currentPageUrl = "waiting" + mark;
        QHMA::sendPagePv(pv, nullptr);
        auto click = QHMAClObject::create();
        click->clstagID = "QHcountry_i_201507214|" + mark;
        QHMA::sendClick(click, nullptr);
        QHMA::sendNetworkAbnormalData({ { "errCode", mark } });
        // The flag is set by hand so the test can show that the notification leaves an upload's
        // state alone.
        analytics->networkAbnormalStrategy()->setIsSendingData(true);

        platform::NSNotificationCenter::defaultCenter()->postNotificationName(notification);
        // The queue is released only after posting, so the notification always meets the
        // recordings still queued.
        release.set_value();
        qhmaDrain();

        const auto rows = qhmaStoredRows();
        // Each round adds three performance rows: the direct insert, the page view and the click.
        // That makes 3 rows after round 1 and 6 after round 2.
        ASSERT_EQ(rows.size(), 3 * round);
        EXPECT_EQ(rows[rows.size() - 3].data, (nlohmann::json { { "ctp", "taken" + mark } }));
        EXPECT_EQ(rows[rows.size() - 2].data.value("ctp", ""), "waiting" + mark);
        EXPECT_EQ(rows.back().data.value("cls", ""), "QHcountry_i_201507214|" + mark);
        const auto reports = qhmaStoredRows(QHMA::kNetworkAbnormalTable);
        ASSERT_EQ(reports.size(), round);
        EXPECT_EQ(reports.back().data.value("errCode", ""), mark);
        EXPECT_TRUE(analytics->networkAbnormalStrategy()->isSendingData()) << "no upload of the table was taken back";
    }
    // One page view per round advances the sequence twice, to "2".
    EXPECT_EQ(QHMA::curSquenceNum(), "2");
}
