/*
 * Tests the shared pickup store against a StorePhone harness. Pushes of category 60 become rows
 * owned by the signed-in account, at status 0, with their calls and record time reset. Inserts and
 * guarded writes drop tasks more than kAgeLimit overdue, while screen write-backs keep them.
 * Opening purges the account's rows that have grown too old. List 1 holds status 0 rows, and list
 * 2 holds status 1 and 2 rows, latest pickup first. Pages come back through receivers off the main
 * thread and are gathered in Pages under a mutex that every receiver shares.
 */
#include "Common/stores/PickupReceiverManager.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dispatch/RunLoop.h"
#include "tests/Common/StorePhone.h"

namespace {

using fieldlark::test::kAgeLimit;
using fieldlark::test::kDay;
using fieldlark::test::kStoreAccount;
using fieldlark::test::kStoreNow;
using fieldlark::test::kStorePin;
using fieldlark::test::StorePhone;
using nlohmann::json;
using PickupRows = std::vector<std::shared_ptr<PickupModel>>;

// Milliseconds since 1970 of `seconds` after the store time.
double fetchTime(double seconds) { return (kStoreNow + seconds) * 1000; }

// An estimate of 0 means the task has no pickup time. Status 0 counts toward list 1; statuses 1
// and 2 count toward list 2, as the totals in the tests show.
std::shared_ptr<PickupModel> pickupTask(const std::string& waybill, double estimateFetchTime, int status = 0)
{
    auto row = PickupModel::create();
    row->setWaybillCode(waybill);
    row->setEstimateFetchTime(estimateFetchTime);
    row->setStatus(status);
    return row;
}

// A push line's payload carrying one pickup task as the service sends it.
json push(const json& taskFields) { return { { "socketCategory", 60 }, { "message", taskFields.dump() } }; }

// The store is looked up on every call because relaunch replaces the shared instance, and a cached
// pointer would outlive it.
std::shared_ptr<PickupReceiverManager> pickupStore() { return PickupReceiverManager::sharedPickupReceiverManager(); }

// Reads through StorePhone rather than through the store. A row owned by another account is still
// found, as the "%" check later shows.
std::shared_ptr<PickupModel> storedPickupRow(const std::string& waybill)
{
    return StorePhone::storedRow<PickupModel>(waybill);
}

// The pages a test asked for, as they arrive on the layer's background queue. A receiver keeps
// what it fills, so a page that arrives late has somewhere to go.
class Pages {
public:
    struct Page {
        std::vector<std::string> waybills;
        bool onMainThread = false;
    };

    // The callback holds its own copy of the shared Arrived, so a page that comes after this Pages
    // object is gone still has a map to land in. A second page for the same index overwrites the
    // first.
    PickupReceiverManager::PageResult receiver(int index)
    {
        return [arrived = arrived_, index](PickupRows rows) {
            const bool onMainThread = platform::RunLoop::main().isMainThread();
            std::lock_guard lock(arrived->mutex);
            arrived->pages[index] = { StorePhone::waybillsOf(rows), onMainThread };
        };
    }

    std::size_t size() const
    {
        std::lock_guard lock(arrived_->mutex);
        return arrived_->pages.size();
    }

    // Returns a copy taken under the lock. It returns nullopt while the page for that index has
    // not arrived.
    std::optional<Page> page(int index) const
    {
        std::lock_guard lock(arrived_->mutex);
        const auto found = arrived_->pages.find(index);
        return found == arrived_->pages.end() ? std::nullopt : std::optional<Page>(found->second);
    }

private:
    struct Arrived {
        std::mutex mutex;
        std::map<int, Page> pages;
    };
    std::shared_ptr<Arrived> arrived_ = std::make_shared<Arrived>();
};

// The pickup store of a signed-in promoter's application, opened at the store time kStoreNow.
class PickupStoreTest : public ::testing::Test {
protected:
    // The purge of the opening runs on a background queue, and would judge the rows a test writes
    // before it runs: a stale row of the account, left by an earlier run, tells when it is over.
    void SetUp() override
    {
        // The pickup time of 1 millisecond after 1970 is far past any age limit. The row is
        // planted directly, without going through the store, so only the opening's purge can
        // remove it.
        const auto stale = pickupTask("QJ-stale", 1);
        stale->setAppertainUser(kStoreAccount);
        StorePhone::plantRow(*stale);
        reopenUntilPurged("QJ-stale");
    }

    static void reopenUntilPurged(const std::string& gone)
    {
        // Uses initPickupData as the opening, and takes the named waybill's disappearance as the
        // sign that the purge has run.
        StorePhone::openUntilPurged<PickupModel>([] { pickupStore()->initPickupData(); }, gone);
    }

    // The waybills of one page, waited for.
    static std::vector<std::string> page(long type, int start, int count)
    {
        // If no page arrives, the EXPECT fails and an empty list is returned rather than calling
        // value() on an empty optional.
        Pages pages;
        pickupStore()->asynPickupData(type, start, count, pages.receiver(0));
        EXPECT_TRUE(StorePhone::waitUntil([&] { return pages.size() == 1; }));
        return pages.page(0).value_or(Pages::Page {}).waybills;
    }

    // Counts every stored pickup row, whatever account owns it.
    static std::size_t rowCount() { return StorePhone::storedRows<PickupModel>().size(); }

    StorePhone phone { kStorePin, kStoreAccount };
};

// Whatever the push carries, the stored row ends at status 0, is owned by the signed-in account,
// has no calls and is stamped with kStoreNow. It is unread only when the pushed status is 0 or
// missing. A category sent as the text "60" is accepted too.
TEST_F(PickupStoreTest, APushOfCategory60StoresItsTaskToPickUp)
{
    struct Case {
        const char* name;
        json payload;
        bool unread;
    };
    const Case cases[] = {
        { "to pick up", push({ { "waybillCode", "QJ-0" }, { "status", 0 }, { "estimateFetchTime", fetchTime(kDay) } }),
            true },
        { "picked up", push({ { "waybillCode", "QJ-1" }, { "status", 1 }, { "estimateFetchTime", fetchTime(kDay) } }),
            false },
        { "stopped", push({ { "waybillCode", "QJ-2" }, { "status", 2 }, { "estimateFetchTime", fetchTime(kDay) } }),
            false },
        { "no status", push({ { "waybillCode", "QJ-3" } }), true },
        { "category as text", { { "socketCategory", "60" }, { "message", json({ { "waybillCode", "QJ-4" } }).dump() } },
            true },
        { "the sender's own fields",
            push({ { "waybillCode", "QJ-5" }, { "appertainUser", "someone else" }, { "callPhoneNum", 7 },
                { "recordTime", 12 }, { "status", 0 } }),
            true },
    };
    // Cases 0, 3, 4 and 5 are unread, so the count reaches 4 by the end.
    int unread = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        pickupStore()->receivedPush(c.payload);
        unread += c.unread ? 1 : 0;

        const auto row = storedPickupRow("QJ-" + std::to_string(i));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->status(), 0);
        EXPECT_EQ(row->unreadPickup(), c.unread);
        EXPECT_EQ(row->appertainUser(), kStoreAccount);
        EXPECT_EQ(row->callPhoneNum(), 0);
        EXPECT_DOUBLE_EQ(row->recordTime(), kStoreNow);
        // Each earlier case's row is still in list 1, so after case i it holds i+1 rows.
        EXPECT_EQ(pickupStore()->getPickupModelTotal(1), static_cast<int>(i + 1));
        EXPECT_EQ(pickupStore()->getUnreadPickupNumber(), unread);
    }
    EXPECT_EQ(pickupStore()->getPickupModelTotal(2), 0);
}

// No case may store a row or raise the unread count. This covers pushes with a bad category, a bad
// message, a bad payload or a bad task, and a task overdue by more than the age limit.
TEST_F(PickupStoreTest, AnyOtherPushStoresNothing)
{
    const json task = { { "waybillCode", "QJ-1" }, { "status", 0 } };
    const std::pair<const char*, json> cases[] = {
        { "another category", { { "socketCategory", 61 }, { "message", task.dump() } } },
        { "no category", { { "message", task.dump() } } },
        { "category that is not a number", { { "socketCategory", "sixty" }, { "message", task.dump() } } },
        { "no message", { { "socketCategory", 60 } } },
        { "message not JSON", { { "socketCategory", 60 }, { "message", "{\"waybillCode\": \"QJ-1\"" } } },
        { "message an empty text", { { "socketCategory", 60 }, { "message", "" } } },
        { "message a JSON list", { { "socketCategory", 60 }, { "message", json::array({ task }).dump() } } },
        { "message a JSON number", { { "socketCategory", 60 }, { "message", "5" } } },
        { "message an object, not a text", { { "socketCategory", 60 }, { "message", task } } },
        { "message null", { { "socketCategory", 60 }, { "message", nullptr } } },
        { "task without a waybill", push({ { "status", 0 } }) },
        { "task with an empty waybill", push({ { "waybillCode", "" }, { "status", 0 } }) },
        { "task 16 days overdue", push({ { "waybillCode", "QJ-1" }, { "estimateFetchTime", fetchTime(-16 * kDay) } }) },
        { "payload a list", json::array({ 60, task.dump() }) },
        { "payload a text", push(task).dump() },
        { "payload null", nullptr },
        { "payload a number", 60 },
    };
    for (const auto& [name, payload] : cases) {
        SCOPED_TRACE(name);
        pickupStore()->receivedPush(payload);
        EXPECT_EQ(rowCount(), 0u);
        EXPECT_EQ(pickupStore()->getUnreadPickupNumber(), 0);
    }
}

TEST_F(PickupStoreTest, APushedTaskReplacesItsRowAndIsUnreadAgain)
{
    pickupStore()->receivedPush(push({ { "waybillCode", "QJ-1" }, { "status", 0 }, { "customName", "刘大爷" } }));
    // The promoter opens the task.
    const auto read = storedPickupRow("QJ-1");
    read->setUnreadPickup(false);
    pickupStore()->updatePickupModel(read);
    ASSERT_EQ(pickupStore()->getUnreadPickupNumber(), 0);

    pickupStore()->receivedPush(push({ { "waybillCode", "QJ-1" }, { "status", 0 }, { "customName", "张桂兰" } }));

    // The second push replaces the row rather than adding one: one row, the new name, and unread
    // again.
    EXPECT_EQ(rowCount(), 1u);
    EXPECT_EQ(pickupStore()->getUnreadPickupNumber(), 1);
    EXPECT_EQ(storedPickupRow("QJ-1")->customName(), "张桂兰");
}

// The service pushes a waybill again when it hands the pickup out anew: the push is the task as
// it stands now, so a row the promoter had finished or stopped goes back to the list to pick up,
// its calls counted afresh, unread only when the push's own status was 0.
TEST_F(PickupStoreTest, APushedTaskReplacesARowThePromoterFinishedOrStoppedWithOneToPickUp)
{
    struct Case {
        int storedStatus;
        int pushedStatus;
        bool unread;
    };
    // A stored status of 1 or 2 is replaced in every case, but the row is unread only when the
    // push's status is 0.
    const Case cases[] = { { 1, 0, true }, { 2, 0, true }, { 1, 1, false }, { 2, 2, false } };
    int unread = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string waybill = "QJ-done-" + std::to_string(i);
        SCOPED_TRACE(waybill);
        const auto done = pickupTask(waybill, 0, c.storedStatus);
        done->setCustomName("刘大爷");
        done->setCallPhoneNum(3);
        pickupStore()->updatePickupModel(done);
        // List 2 holds just this case's row, because each earlier case's row has already moved to
        // list 1.
        ASSERT_EQ(pickupStore()->getPickupModelTotal(2), 1);

        pickupStore()->receivedPush(
            push({ { "waybillCode", waybill }, { "status", c.pushedStatus }, { "customName", "张桂兰" } }));
        unread += c.unread ? 1 : 0;

        const auto row = storedPickupRow(waybill);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->status(), 0);
        EXPECT_EQ(row->unreadPickup(), c.unread);
        EXPECT_EQ(row->customName(), "张桂兰");
        EXPECT_EQ(row->callPhoneNum(), 0);
        EXPECT_EQ(pickupStore()->getPickupModelTotal(1), static_cast<int>(i + 1));
        EXPECT_EQ(pickupStore()->getPickupModelTotal(2), 0);
        EXPECT_EQ(pickupStore()->getUnreadPickupNumber(), unread);
    }
    EXPECT_EQ(rowCount(), std::size(cases));
}

// Only rows more than kAgeLimit overdue are refused, so the 15-day boundary itself is kept. Rows
// are inserted at status 2, but every stored row reads back at status 0.
TEST_F(PickupStoreTest, AnInsertedTaskIsStoredOnlyWhenItsPickupTimeIsWithinFifteenDays)
{
    struct Case {
        const char* name;
        double estimateFetchTime;
        bool stored;
    };
    const Case cases[] = {
        { "no pickup time", 0, true },
        { "exactly 15 days ago", fetchTime(-kAgeLimit), true },
        { "15 days and a second ago", fetchTime(-kAgeLimit - 1), false },
        { "16 days ago", fetchTime(-16 * kDay), false },
        { "tomorrow", fetchTime(kDay), true },
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string waybill = "QJ-age-" + std::to_string(++serial);
        pickupStore()->insertPickupModel(pickupTask(waybill, c.estimateFetchTime, 2));
        const auto row = storedPickupRow(waybill);
        ASSERT_EQ(row != nullptr, c.stored);
        if (row) {
            EXPECT_EQ(row->status(), 0);
        }
    }
}

// The reopen below comes at kStoreNow + kAgeLimit - kDay + 1. "yesterday" is then kAgeLimit + 1
// seconds old and is purged. "at-the-limit" is exactly kAgeLimit old and stays. The 30-day-old
// finished row is purged. The other account's row, also from yesterday, stays. That leaves none,
// at-the-limit and next-week in list 1.
TEST_F(PickupStoreTest, OpeningDeletesTheAccountsRowsThatHaveGrownTooOld)
{
    pickupStore()->insertPickupModel(pickupTask("QJ-none", 0));
    pickupStore()->insertPickupModel(pickupTask("QJ-yesterday", fetchTime(-kDay)));
    pickupStore()->insertPickupModel(pickupTask("QJ-at-the-limit", fetchTime(-kDay + 1)));
    pickupStore()->insertPickupModel(pickupTask("QJ-next-week", fetchTime(7 * kDay)));
    pickupStore()->updatePickupModel(pickupTask("QJ-done-long-ago", fetchTime(-30 * kDay), 1));
    // The store is opened for the other account before its insert, so the row is stamped with that
    // account.
    phone.signIn("other_pin", "other");
    pickupStore()->initPickupData();
    pickupStore()->insertPickupModel(pickupTask("QJ-other-account", fetchTime(-kDay)));

    // 14 days and a second later, "yesterday" is 15 days and a second old.
    phone.signIn(kStorePin, kStoreAccount, kStoreNow + kAgeLimit - kDay + 1);
    reopenUntilPurged("QJ-yesterday");

    EXPECT_FALSE(storedPickupRow("QJ-done-long-ago"));
    EXPECT_TRUE(storedPickupRow("QJ-none")) << "a task without a pickup time never grows old";
    EXPECT_TRUE(storedPickupRow("QJ-at-the-limit"));
    EXPECT_TRUE(storedPickupRow("QJ-next-week"));
    EXPECT_TRUE(storedPickupRow("QJ-other-account")) << "another account's rows are left to its own openings";
    EXPECT_EQ(pickupStore()->getPickupModelTotal(1), 3);
}

// The same 20-day-old finished row is written both ways. updatePickupModel stores it with the
// signed-in account and keeps its status, calls and record time as given. updateDBPickupModel
// drops it.
TEST_F(PickupStoreTest, WriteBacksOfTheScreensAreStoredWhateverTheirAge)
{
    struct Case {
        const char* name;
        std::function<void(const std::shared_ptr<PickupModel>&)> write;
        bool stored;
    };
    const Case cases[] = {
        { "read, called or finished", [](const auto& row) { pickupStore()->updatePickupModel(row); }, true },
        { "age-guarded write", [](const auto& row) { pickupStore()->updateDBPickupModel(row); }, false },
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string waybill = "QJ-back-" + std::to_string(++serial);
        const auto row = pickupTask(waybill, fetchTime(-20 * kDay), 1);
        row->setCallPhoneNum(2);
        row->setRecordTime(kStoreNow - 20 * kDay);
        row->setUnreadPickup(false);
        c.write(row);

        const auto stored = storedPickupRow(waybill);
        ASSERT_EQ(stored != nullptr, c.stored);
        if (!stored)
            continue;
        EXPECT_EQ(stored->appertainUser(), kStoreAccount);
        EXPECT_EQ(stored->status(), 1);
        EXPECT_EQ(stored->callPhoneNum(), 2);
        EXPECT_DOUBLE_EQ(stored->recordTime(), kStoreNow - 20 * kDay);
        // Only the first case stores a row, so list 2 holds exactly one.
        EXPECT_EQ(pickupStore()->getPickupModelTotal(2), 1);
    }
}

TEST_F(PickupStoreTest, PagesArriveOffTheMainThreadLatestPickupFirst)
{
    // 25 tasks to pick up, one minute apart, stored out of order, five of them unread; and three
    // done ones.
    for (int i = 0; i < 25; ++i) {
        // 7 and 25 share no factor, so i*7 % 25 visits each minute 0..24 once, out of order: 0, 7,
        // 14, 21, 3, and so on. Minutes 0, 5, 10, 15 and 20 are unread, five rows in all.
        const int minute = (i * 7) % 25;
        const auto row = pickupTask("QJ-" + std::to_string(100 + minute), fetchTime(60.0 * minute));
        row->setUnreadPickup(minute % 5 == 0);
        pickupStore()->insertPickupModel(row);
    }
    std::vector<std::string> toPickUp;
    for (int minute = 24; minute >= 0; --minute)
        toPickUp.push_back("QJ-" + std::to_string(100 + minute));
    // In list 2, the latest pickup comes first: stopped (two days), picked-up (one day), then
    // no-time (0).
    pickupStore()->updatePickupModel(pickupTask("QJ-stopped", fetchTime(2 * kDay), 2));
    pickupStore()->updatePickupModel(pickupTask("QJ-picked-up", fetchTime(kDay), 1));
    pickupStore()->updatePickupModel(pickupTask("QJ-no-time", 0, 1));

    // The end is clamped to the list's size, so slice(20, 10) gives the five rows QJ-104 down to
    // QJ-100.
    const auto slice = [&](int start, int count) {
        const auto end = std::min<std::size_t>(toPickUp.size(), static_cast<std::size_t>(start + count));
        return std::vector<std::string>(toPickUp.begin() + start, toPickUp.begin() + static_cast<long>(end));
    };
    struct Request {
        long type;
        int start;
        int count;
        std::vector<std::string> expected;
    };
    // A start of 30 is past all 25 rows and gets an empty page, which is still delivered.
    const Request requests[] = {
        { 1, 0, 10, slice(0, 10) },
        { 1, 10, 10, slice(10, 10) },
        { 1, 20, 10, slice(20, 10) },
        { 1, 30, 10, {} },
        { 1, 3, 4, slice(3, 4) },
        { 2, 0, 10, { "QJ-stopped", "QJ-picked-up", "QJ-no-time" } },
        { 2, 1, 1, { "QJ-picked-up" } },
    };
    // Every request is sent before any wait, so pages may arrive in any order; the receiver index
    // keeps them apart.
    Pages pages;
    for (int i = 0; i < static_cast<int>(std::size(requests)); ++i)
        pickupStore()->asynPickupData(requests[i].type, requests[i].start, requests[i].count, pages.receiver(i));
    ASSERT_TRUE(StorePhone::waitUntil([&] { return pages.size() == std::size(requests); }));

    for (int i = 0; i < static_cast<int>(std::size(requests)); ++i) {
        const Request& request = requests[i];
        SCOPED_TRACE("list " + std::to_string(request.type) + " from " + std::to_string(request.start) + ", "
            + std::to_string(request.count) + " rows");
        const auto arrived = pages.page(i);
        ASSERT_TRUE(arrived);
        EXPECT_EQ(arrived->waybills, request.expected);
        EXPECT_FALSE(arrived->onMainThread);
    }
    // Lists 0, 3 and -1 count nothing, even with rows stored.
    const std::pair<long, int> counts[] = { { 1, 25 }, { 2, 3 }, { 0, 0 }, { 3, 0 }, { -1, 0 } };
    for (const auto& [type, count] : counts)
        EXPECT_EQ(pickupStore()->getPickupModelTotal(type), count) << "list " << type;
    EXPECT_EQ(pickupStore()->getUnreadPickupNumber(), 5);
}

TEST_F(PickupStoreTest, APageOfAnyOtherListIsNeverAnswered)
{
    pickupStore()->insertPickupModel(pickupTask("QJ-1", fetchTime(kDay)));
    Pages pages;
    pickupStore()->asynPickupData(3, 0, 10, pages.receiver(3));
    pickupStore()->asynPickupData(0, 0, 10, pages.receiver(0));
    // A page of list 1 asked afterwards arrives; the others never do.
    pickupStore()->asynPickupData(1, 0, 10, pages.receiver(1));
    ASSERT_TRUE(StorePhone::waitUntil([&] { return pages.page(1).has_value(); }));
    EXPECT_EQ(pages.page(1)->waybills, (std::vector<std::string> { "QJ-1" }));
    // One page in all: list 0 and list 3 had not answered by the time the page of list 1, asked
    // after them, had arrived.
    EXPECT_EQ(pages.size(), 1u);
}

TEST_F(PickupStoreTest, EachAccountSeesExactlyItsOwnRows)
{
    // Account names with a quote, a quoted OR clause and a LIKE wildcard. Each must match only its
    // own rows.
    const std::string accounts[] = { "o'brien", "x' OR '1'='1", "%" };
    for (const std::string& account : accounts) {
        phone.signIn("pin of " + account, account);
        pickupStore()->initPickupData();
        pickupStore()->receivedPush(
            push({ { "waybillCode", account + "/1" }, { "estimateFetchTime", fetchTime(kDay) } }));
        pickupStore()->updatePickupModel(pickupTask(account + "/2", fetchTime(kDay), 1));
    }
    for (const std::string& account : accounts) {
        SCOPED_TRACE(account);
        phone.signIn("pin of " + account, account);
        pickupStore()->initPickupData();
        EXPECT_EQ(page(1, 0, 10), (std::vector<std::string> { account + "/1" }));
        EXPECT_EQ(page(2, 0, 10), (std::vector<std::string> { account + "/2" }));
        EXPECT_EQ(pickupStore()->getPickupModelTotal(1), 1);
        EXPECT_EQ(pickupStore()->getPickupModelTotal(2), 1);
        EXPECT_EQ(pickupStore()->getUnreadPickupNumber(), 1);
    }

    // The waybill is the key for every account: the row moves to whoever stores it last.
    pickupStore()->receivedPush(push({ { "waybillCode", "o'brien/1" }, { "estimateFetchTime", fetchTime(2 * kDay) } }));
    // "%" signed in last, so the push stores o'brien/1 under "%". Its two-day pickup time puts it
    // ahead of %/1 in list 1.
    EXPECT_EQ(page(1, 0, 10), (std::vector<std::string> { "o'brien/1", "%/1" }));
    EXPECT_EQ(storedPickupRow("o'brien/1")->appertainUser(), "%");
    phone.signIn("pin of o'brien", "o'brien");
    pickupStore()->initPickupData();
    EXPECT_EQ(pickupStore()->getPickupModelTotal(1), 0);
    EXPECT_EQ(pickupStore()->getUnreadPickupNumber(), 0);
}

TEST_F(PickupStoreTest, ALogoutLineLogsTheUserOutAndLeavesTheStoreOpen)
{
    pickupStore()->receivedPush(push({ { "waybillCode", "QJ-1" } }));

    // The logout is handed to the phone's delegate once. The store stays open and keeps its rows.
    pickupStore()->logoutSignal();

    EXPECT_EQ(phone.phone().delegate()->logouts, 1);
    EXPECT_TRUE(pickupStore()->isOpen());
    EXPECT_EQ(pickupStore()->getPickupModelTotal(1), 1);
}

TEST(PickupStoreClosedTest, AClosedStoreWritesNothingAndAnswersNothing)
{
    // Once closed, every write leaves no row. Both lists still answer, with empty pages, and every
    // total reads 0.
    StorePhone::forEachClosedStore<PickupModel>(
        kStorePin, kStoreAccount, [] { pickupStore()->initPickupData(); },
        [](const std::string& waybill) {
            pickupStore()->receivedPush(push({ { "waybillCode", waybill } }));
        },
        [](const std::string& storedBefore) {
            pickupStore()->receivedPush(push({ { "waybillCode", "QJ-pushed" } }));
            pickupStore()->insertPickupModel(pickupTask("QJ-inserted", 0));
            pickupStore()->updatePickupModel(pickupTask("QJ-updated", 0, 1));
            pickupStore()->updateDBPickupModel(pickupTask("QJ-guarded", 0));
            pickupStore()->deletePickupModel(pickupTask(storedBefore, 0));

            EXPECT_FALSE(pickupStore()->isOpen());
            Pages pages;
            pickupStore()->asynPickupData(1, 0, 10, pages.receiver(1));
            pickupStore()->asynPickupData(2, 0, 10, pages.receiver(2));
            ASSERT_TRUE(StorePhone::waitUntil([&] { return pages.size() == 2; }));
            EXPECT_TRUE(pages.page(1)->waybills.empty());
            EXPECT_TRUE(pages.page(2)->waybills.empty());
            EXPECT_EQ(pickupStore()->getPickupModelTotal(1), 0);
            EXPECT_EQ(pickupStore()->getPickupModelTotal(2), 0);
            EXPECT_EQ(pickupStore()->getUnreadPickupNumber(), 0);
            for (const char* waybill : { "QJ-pushed", "QJ-inserted", "QJ-updated", "QJ-guarded" })
                EXPECT_FALSE(storedPickupRow(waybill)) << waybill;
        });
}

// Relaunching frees the old instance; the new one stays closed and answers zero until a sign-in
// and an opening. The pushed row is still in the database, still unread.
TEST_F(PickupStoreTest, TheStoreEndsWithTheApplicationsProcess)
{
    pickupStore()->receivedPush(push({ { "waybillCode", "QJ-kept" } }));
    const std::weak_ptr<PickupReceiverManager> before = pickupStore();

    phone.relaunch();

    EXPECT_TRUE(before.expired());
    EXPECT_FALSE(pickupStore()->isOpen());
    EXPECT_EQ(pickupStore()->getPickupModelTotal(1), 0);
    EXPECT_EQ(pickupStore()->getUnreadPickupNumber(), 0);
    phone.signIn(kStorePin, kStoreAccount);
    pickupStore()->initPickupData();
    EXPECT_EQ(page(1, 0, 10), (std::vector<std::string> { "QJ-kept" }));
    EXPECT_EQ(pickupStore()->getUnreadPickupNumber(), 1);
}

} // namespace
