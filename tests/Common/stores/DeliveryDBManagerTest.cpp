/*
 * Tests DeliveryDBManager, the shared per-account store of delivery tasks, through StorePhone,
 * which signs an account in at a store time. initDeliveryData opens the store for the signed-in
 * account and starts a background purge of that account's rows that are too old.
 * insertDeliveryModel keeps a fetched task only if its hand-over text is within kAgeLimit of the
 * store time, and stamps it with the account, the store time and a call count of 0.
 * updateDeliveryModel and insertDeliveryList store write-backs whatever their age, and
 * updateDBPickupModel applies the age check. Rows are read as lists 0, 1 and 2, newest hand-over
 * first, counted, and deleted by waybill.
 */
#include "Common/stores/DeliveryDBManager.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/categories/YRSafeCategory.h"
#include "platform/libs/MTLJSONAdapter.h"
#include "tests/Common/StorePhone.h"
#include "tests/backend/BackendFixture.h"

namespace {

using fieldlark::test::kAgeLimit;
using fieldlark::test::kDay;
using fieldlark::test::kStoreAccount;
using fieldlark::test::kStoreNow;
using fieldlark::test::kStorePin;
using fieldlark::test::StorePhone;
using nlohmann::json;
using DeliveryRows = std::vector<std::shared_ptr<DeliveryModel>>;

// Passed to timeText to get hand-over text with seconds; without it the text is in minutes, as the
// case names show.
constexpr char kSeconds[] = "yyyy-MM-dd HH:mm:ss";

// Gives the row only a waybill, a hand-over text and a list type; type 0 unless stated.
std::shared_ptr<DeliveryModel> deliveryTask(const std::string& waybill, std::optional<std::string> handover,
    int type = 0)
{
    auto row = DeliveryModel::create();
    row->setWaybillCode(waybill);
    row->setHandoverTimeStr(std::move(handover));
    row->setDeliveryType(type);
    return row;
}

std::shared_ptr<DeliveryDBManager> deliveryStore() { return DeliveryDBManager::sharedDeliveryDBManager(); }

// Reads the stored row by waybill whatever its account or list; null when there is none.
std::shared_ptr<DeliveryModel> storedDeliveryRow(const std::string& waybill)
{
    return StorePhone::storedRow<DeliveryModel>(waybill);
}

// Waybills of one list, in the order the store returns them.
std::vector<std::string> list(long type)
{
    return StorePhone::waybillsOf(deliveryStore()->getAllDeliveryModelWithType(type));
}

// The delivery store of a signed-in promoter's application, opened at the store time kStoreNow.
class DeliveryStoreTest : public ::testing::Test {
protected:
    // The purge of the opening runs on a background queue, and would judge the rows a test writes
    // before it runs: a stale row of the account, left by an earlier run, tells when it is over.
    void SetUp() override
    {
        const auto stale = deliveryTask("QH-stale", "long ago");
        // Planted directly, past the store's checks, and given the test account, so it is this
        // account's purge that must delete it.
        stale->setAppertainUser(kStoreAccount);
        StorePhone::plantRow(*stale);
        reopenUntilPurged("QH-stale");
    }

    static void reopenUntilPurged(const std::string& gone)
    {
        // Reopens the store until the given row is gone, so the purge has finished before the test
        // writes anything.
        StorePhone::openUntilPurged<DeliveryModel>([] { deliveryStore()->initDeliveryData(); }, gone);
    }

    StorePhone phone { kStorePin, kStoreAccount };
};

// demo_promoter's task list as fieldlark-backend sends it, made into rows as the delivery-task
// list screen makes them.
class DeliveryStoreDemoTest : public backend::testing::BackendFixture {
protected:
    StorePhone phone { "demo_pin", "demo_promoter" };
};

TEST_F(DeliveryStoreDemoTest, TheDemoPromotersTasksAreStoredInListZeroNewestHandOverFirst)
{
    const backend::testing::SignedIn user = signIn("demo_promoter");
    // lastRequestTime 0 asks for the whole list.
    const auto reply = formCall("getDeliveryTaskList", user, { { "lastRequestTime", "0" } });
    ASSERT_TRUE(reply);
    const json data = backend::testing::parseJson(reply->body)["data"];
    ASSERT_TRUE(data["deliveries"].is_array()) << reply->body;
    const std::optional<std::string> queryTime = YRSafeCategory::stringForKeySafe(data, "queryTime");
    ASSERT_TRUE(queryTime);
    // The server time recorded at login stands for the present: here, the time of the query.
    phone.signIn("demo_pin", "demo_promoter", std::stod(*queryTime) / 1000);
    deliveryStore()->initDeliveryData();

    std::vector<std::string> handovers;
    for (const json& element : data["deliveries"]) {
        // Rows are made from the reply with MTLJSONAdapter, then given the query time and list 0.
        const auto row = platform::MTLJSONAdapter::modelOfClass<DeliveryModel>(element);
        ASSERT_TRUE(row);
        row->setQueryTime(queryTime);
        row->setDeliveryType(0);
        handovers.push_back(row->handoverTimeStr().value_or(""));
        deliveryStore()->insertDeliveryModel(row);
    }

    // The seed gives demo_promoter eight tasks to hand over.
    EXPECT_EQ(handovers.size(), 8u);
    const DeliveryRows rows = deliveryStore()->getAllDeliveryModelWithType(0);
    ASSERT_EQ(rows.size(), handovers.size());
    // Sorting the texts in descending order gives the order the store must return, because the
    // store sorts by hand-over text.
    std::ranges::sort(handovers, std::greater<>());
    std::vector<std::string> stored;
    for (const auto& row : rows) {
        SCOPED_TRACE(row->waybillCode().value_or("(none)"));
        stored.push_back(row->handoverTimeStr().value_or(""));
        EXPECT_EQ(row->appertainUser(), "demo_promoter");
        EXPECT_EQ(row->queryTime(), queryTime);
        EXPECT_EQ(row->deliveryType(), 0);
        EXPECT_EQ(row->callPhoneNum(), 0);
        // Each row is stamped with the store time, which here is the query time in seconds.
        EXPECT_DOUBLE_EQ(row->recordTime(), std::stod(*queryTime) / 1000);
    }
    EXPECT_EQ(stored, handovers);
    EXPECT_EQ(deliveryStore()->getDeliveryModelTotalWithType(0), 8);
    EXPECT_EQ(deliveryStore()->getDeliveryAllModelTotal(), 8);
}

TEST_F(DeliveryStoreTest, AFetchedTaskIsStoredOnlyWhenItsAgeIsWithinFifteenDays)
{
    struct Case {
        const char* name;
        std::optional<std::string> handover;
        int type;
        bool stored;
    };
    // These cases mark the edges. A task exactly kAgeLimit old is kept, and one minute (minute
    // text) or one second (second text) older is dropped. A future hand-over is kept. An
    // unreadable, empty or absent text drops the task. Type 2 rows are kept whatever their
    // hand-over.
    const Case cases[] = {
        { "hand-over in minutes, exactly 15 days old", StorePhone::timeText(kStoreNow - kAgeLimit), 0, true },
        { "hand-over in minutes, a minute older", StorePhone::timeText(kStoreNow - kAgeLimit - 60), 0, false },
        { "hand-over in seconds, exactly 15 days old", StorePhone::timeText(kStoreNow - kAgeLimit, kSeconds), 0, true },
        { "hand-over in seconds, a second older", StorePhone::timeText(kStoreNow - kAgeLimit - 1, kSeconds), 0, false },
        { "hand-over after the store time", StorePhone::timeText(kStoreNow + kDay), 0, true },
        { "to deliver, 16 days old", StorePhone::timeText(kStoreNow - 16 * kDay), 1, false },
        { "slashes instead of dashes", "2025/12/31 08:00", 0, false },
        { "a zone after the time", "2025-12-31 08:00 +0800", 0, false },
        { "a date without a time", "2025-12-31", 0, false },
        { "empty hand-over", "", 0, false },
        { "no hand-over", std::nullopt, 0, false },
        // Done rows are judged by when they were stored, which is now.
        { "done, hand-over two years old", StorePhone::timeText(kStoreNow - 730 * kDay), 2, true },
        { "done, unreadable hand-over", "yesterday", 2, true },
    };
    // A new waybill for each case, so no case overwrites another's row.
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string waybill = "QH-age-" + std::to_string(++serial);
        const auto row = deliveryTask(waybill, c.handover, c.type);
        // What the service sent in these fields is replaced.
        row->setAppertainUser("someone else");
        row->setCallPhoneNum(4);
        row->setRecordTime(12);
        deliveryStore()->insertDeliveryModel(row);

        const auto stored = storedDeliveryRow(waybill);
        ASSERT_EQ(stored != nullptr, c.stored);
        const auto shown = list(c.type);
        // A count of exactly 1 also shows that the row is not listed twice.
        EXPECT_EQ(std::ranges::count(shown, waybill), c.stored ? 1 : 0);
        if (!stored)
            continue;
        EXPECT_EQ(stored->appertainUser(), kStoreAccount);
        EXPECT_EQ(stored->callPhoneNum(), 0);
        EXPECT_DOUBLE_EQ(stored->recordTime(), kStoreNow);
        // The hand-over text is stored unchanged.
        EXPECT_EQ(stored->handoverTimeStr(), c.handover);
    }
}

TEST(DeliveryStoreDatesTest, DateFromStringReadsMinutesOnly)
{
    // Only minute text parses, to seconds. Text with seconds, an impossible day, empty text and no
    // text all give 0.
    const std::pair<std::optional<std::string>, double> cases[] = {
        { StorePhone::timeText(kStoreNow), kStoreNow },
        { StorePhone::timeText(kStoreNow - 90 * kDay + 60), kStoreNow - 90 * kDay + 60 },
        { StorePhone::timeText(kStoreNow, kSeconds), 0 },
        { "2025-02-30 10:00", 0 },
        { "", 0 },
        { std::nullopt, 0 },
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_DOUBLE_EQ(DeliveryDBManager::dateFromString(text), seconds) << text.value_or("(none)");
}

TEST_F(DeliveryStoreTest, WriteBacksOfTheScreensAreStoredWhateverTheirAge)
{
    struct Operation {
        const char* name;
        std::function<void(const std::shared_ptr<DeliveryModel>&)> write;
        bool stored;
        int type;
    };
    // Both write-backs keep the row even with an unreadable or 20-day-old hand-over.
    // insertDeliveryList files it under list 1 although the row says 2, and updateDBPickupModel
    // drops all three.
    const Operation operations[] = {
        { "sign or reject", [](const auto& row) { deliveryStore()->updateDeliveryModel(row); }, true, 2 },
        { "hand-over", [](const auto& row) { deliveryStore()->insertDeliveryList({ row }); }, true, 1 },
        { "age-guarded write", [](const auto& row) { deliveryStore()->updateDBPickupModel(row); }, false, 2 },
    };
    const std::optional<std::string> handovers[]
        = { StorePhone::timeText(kStoreNow - 20 * kDay), "not a time", std::nullopt };
    int serial = 0;
    for (const Operation& operation : operations) {
        for (const auto& handover : handovers) {
            SCOPED_TRACE(std::string(operation.name) + ", hand-over " + handover.value_or("(none)"));
            const std::string waybill = "QH-back-" + std::to_string(++serial);
            const auto row = deliveryTask(waybill, handover, 2);
            // An old record time and other fields must come back exactly as given, not re-stamped.
            row->setRecordTime(kStoreNow - 20 * kDay);
            row->setCallPhoneNum(3);
            row->setHaveRefuse(1);
            operation.write(row);

            const auto stored = storedDeliveryRow(waybill);
            ASSERT_EQ(stored != nullptr, operation.stored);
            if (!stored)
                continue;
            EXPECT_EQ(stored->deliveryType(), operation.type);
            EXPECT_EQ(std::ranges::count(list(operation.type), waybill), 1);
            EXPECT_EQ(stored->appertainUser(), kStoreAccount);
            // A write-back keeps what the row says; only a fetched task is stamped.
            EXPECT_DOUBLE_EQ(stored->recordTime(), kStoreNow - 20 * kDay);
            EXPECT_EQ(stored->callPhoneNum(), 3);
            EXPECT_EQ(stored->haveRefuse(), 1);
        }
    }
}

TEST_F(DeliveryStoreTest, ATaskSignedLongAfterItWasFetchedMovesToDone)
{
    deliveryStore()->insertDeliveryModel(deliveryTask("QH-signed", StorePhone::timeText(kStoreNow - kDay)));
    deliveryStore()->insertDeliveryModel(deliveryTask("QH-rejected", StorePhone::timeText(kStoreNow - kDay)));
    // Both rows have the same hand-over text.
    ASSERT_EQ(list(0), (std::vector<std::string> { "QH-signed", "QH-rejected" }));

    // A login opens the stores with the previous login's server time, and records its own after:
    // the rows on the screen are then judged by a time 20 days later.
    phone.signIn(kStorePin, kStoreAccount, kStoreNow + 20 * kDay);
    for (const auto& row : deliveryStore()->getAllDeliveryModelWithType(0)) {
        row->setDeliveryType(2);
        row->setHaveRefuse(row->waybillCode() == "QH-rejected" ? 1 : 0);
        // The new hand-over text, with seconds and 20 days after the first store time, does not
        // stop updateDeliveryModel from moving the rows to list 2.
        row->setHandoverTimeStr(StorePhone::timeText(kStoreNow + 20 * kDay, kSeconds));
        deliveryStore()->updateDeliveryModel(row);
    }

    EXPECT_TRUE(list(0).empty());
    EXPECT_EQ(list(2).size(), 2u);
    EXPECT_EQ(storedDeliveryRow("QH-rejected")->haveRefuse(), 1);
    EXPECT_EQ(storedDeliveryRow("QH-signed")->haveRefuse(), 0);
}

TEST_F(DeliveryStoreTest, OpeningDeletesTheAccountsRowsThatHaveGrownTooOld)
{
    // Stored at kStoreNow and judged at the next opening, 15 days and a minute later.
    const double later = kStoreNow + kAgeLimit + 60;
    deliveryStore()->insertDeliveryModel(deliveryTask("QH-done", StorePhone::timeText(later), 2));
    deliveryStore()->insertDeliveryModel(deliveryTask("QH-handed-over-then", StorePhone::timeText(kStoreNow)));
    deliveryStore()->insertDeliveryModel(deliveryTask("QH-at-the-limit", StorePhone::timeText(kStoreNow + 60)));
    deliveryStore()->insertDeliveryModel(deliveryTask("QH-recent", StorePhone::timeText(kStoreNow + 5 * kDay)));
    // Stored through a write-back despite its unreadable text, so that the purge, and not the
    // insert, is what removes it.
    deliveryStore()->updateDeliveryModel(deliveryTask("QH-unreadable", "soon", 1));
    const auto doneLater = deliveryTask("QH-done-later", StorePhone::timeText(kStoreNow - 300 * kDay), 2);
    // Its age at the next opening is kAgeLimit+60-kDay, under the limit, so it stays although its
    // hand-over is 300 days old: done rows are judged by record time.
    doneLater->setRecordTime(kStoreNow + kDay);
    deliveryStore()->updateDeliveryModel(doneLater);
    // Written under another account, which the purge of kStoreAccount must not touch.
    phone.signIn("other_pin", "other");
    deliveryStore()->initDeliveryData();
    deliveryStore()->insertDeliveryModel(deliveryTask("QH-other-account", StorePhone::timeText(kStoreNow), 2));

    phone.signIn(kStorePin, kStoreAccount, later);
    // Waits until QH-done, which is surely too old, is gone, so the purge has finished.
    reopenUntilPurged("QH-done");

    EXPECT_FALSE(storedDeliveryRow("QH-handed-over-then"));
    EXPECT_FALSE(storedDeliveryRow("QH-unreadable"));
    // Sorted by hand-over text: QH-recent's text is 5 days after QH-at-the-limit's.
    EXPECT_EQ(list(0), (std::vector<std::string> { "QH-recent", "QH-at-the-limit" }));
    EXPECT_EQ(list(2), (std::vector<std::string> { "QH-done-later" }));
    EXPECT_TRUE(storedDeliveryRow("QH-other-account")) << "another account's rows are left to its own openings";
}

TEST_F(DeliveryStoreTest, ListsAreSortedByTheHandOverTextNewestFirst)
{
    const char* handovers[]
        = { "2025-12-30 09:00", "2025-12-31 10:00:30", "2025-12-29 23:59:59", "2025-12-31 10:00", "2025-12-31 09:59" };
    int serial = 0;
    for (const char* handover : handovers)
        deliveryStore()->insertDeliveryModel(deliveryTask("QH-sort-" + std::to_string(++serial), handover));

    std::vector<std::string> shown;
    for (const auto& row : deliveryStore()->getAllDeliveryModelWithType(0))
        shown.push_back(row->handoverTimeStr().value_or(""));
    EXPECT_EQ(shown,
        (std::vector<std::string> { "2025-12-31 10:00:30", "2025-12-31 10:00", "2025-12-31 09:59", "2025-12-30 09:00",
            "2025-12-29 23:59:59" }));
}

TEST_F(DeliveryStoreTest, CountsAreOfTheThreeListsOnly)
{
    const std::string handover = StorePhone::timeText(kStoreNow - kDay);
    for (const auto& [waybill, type] :
        { std::pair { "QH-a", 0 }, { "QH-b", 0 }, { "QH-c", 0 }, { "QH-d", 1 }, { "QH-e", 1 }, { "QH-f", 2 } })
        deliveryStore()->updateDeliveryModel(deliveryTask(waybill, handover, type));
    // A row outside the three lists is in none of them.
    deliveryStore()->updateDeliveryModel(deliveryTask("QH-g", handover, 3));

    // Only types 0, 1 and 2 are counted, and any other type gives 0. The total of 6 leaves out the
    // type 3 row.
    const std::pair<long, int> counts[] = { { 0, 3 }, { 1, 2 }, { 2, 1 }, { 3, 0 }, { -1, 0 }, { 4, 0 } };
    for (const auto& [type, count] : counts) {
        SCOPED_TRACE("list " + std::to_string(type));
        EXPECT_EQ(deliveryStore()->getDeliveryModelTotalWithType(type), count);
    }
    EXPECT_EQ(deliveryStore()->getDeliveryAllModelTotal(), 6);
}

TEST_F(DeliveryStoreTest, DeletingRemovesOnlyTheRowOfTheSameWaybill)
{
    const std::string handover = StorePhone::timeText(kStoreNow - kDay);
    deliveryStore()->insertDeliveryModel(deliveryTask("QH-kept", handover));
    deliveryStore()->insertDeliveryModel(deliveryTask("QH-deleted", handover));

    // The row of the same waybill goes, whatever the other fields say.
    deliveryStore()->deleteDeliveryModel(deliveryTask("QH-deleted", std::nullopt, 2));
    // A waybill that is unknown, empty or absent, or no row at all, deletes nothing.
    deliveryStore()->deleteDeliveryModel(deliveryTask("QH-unknown", handover));
    deliveryStore()->deleteDeliveryModel(deliveryTask("", handover));
    auto noWaybill = deliveryTask("", handover);
    noWaybill->setWaybillCode(std::nullopt);
    deliveryStore()->deleteDeliveryModel(noWaybill);
    deliveryStore()->deleteDeliveryModel(nullptr);

    EXPECT_EQ(list(0), (std::vector<std::string> { "QH-kept" }));
}

TEST_F(DeliveryStoreTest, ATaskWithoutAWaybillIsNotStored)
{
    // All four writes reject a row with an empty or absent waybill, and a null row.
    const std::function<void(const std::shared_ptr<DeliveryModel>&)> writes[] = {
        [](const auto& row) { deliveryStore()->insertDeliveryModel(row); },
        [](const auto& row) { deliveryStore()->updateDeliveryModel(row); },
        [](const auto& row) { deliveryStore()->insertDeliveryList({ row }); },
        [](const auto& row) { deliveryStore()->updateDBPickupModel(row); },
    };
    for (const auto& write : writes) {
        for (const std::optional<std::string>& waybill :
            { std::optional<std::string>(""), std::optional<std::string>() }) {
            const auto row = deliveryTask("", StorePhone::timeText(kStoreNow));
            row->setWaybillCode(waybill);
            write(row);
        }
        write(nullptr);
    }
    // Reads every stored row, whatever its account.
    EXPECT_TRUE(StorePhone::storedRows<DeliveryModel>().empty());
    EXPECT_EQ(deliveryStore()->getDeliveryAllModelTotal(), 0);
}

TEST_F(DeliveryStoreTest, EachAccountSeesExactlyItsOwnRows)
{
    // Account names holding quotes, SQL words and a % must be matched literally, or one account
    // would see another's rows.
    const std::string accounts[] = { "o'brien", "x' OR '1'='1", "%" };
    const std::string handover = StorePhone::timeText(kStoreNow - kDay);
    for (const std::string& account : accounts) {
        phone.signIn("pin of " + account, account);
        deliveryStore()->initDeliveryData();
        // Each account gets one row in list 0 and one in list 2.
        deliveryStore()->insertDeliveryModel(deliveryTask(account + "/0", handover, 0));
        deliveryStore()->insertDeliveryModel(deliveryTask(account + "/2", handover, 2));
    }
    for (const std::string& account : accounts) {
        SCOPED_TRACE(account);
        phone.signIn("pin of " + account, account);
        deliveryStore()->initDeliveryData();
        EXPECT_EQ(list(0), (std::vector<std::string> { account + "/0" }));
        EXPECT_EQ(list(2), (std::vector<std::string> { account + "/2" }));
        EXPECT_EQ(deliveryStore()->getDeliveryModelTotalWithType(0), 1);
        EXPECT_EQ(deliveryStore()->getDeliveryAllModelTotal(), 2);
    }

    // The waybill is the key for every account: the row moves to whoever stores it last.
    deliveryStore()->insertDeliveryModel(deliveryTask("o'brien/0", StorePhone::timeText(kStoreNow), 0));
    EXPECT_EQ(list(0), (std::vector<std::string> { "o'brien/0", "%/0" }));
    EXPECT_EQ(storedDeliveryRow("o'brien/0")->appertainUser(), "%");
    phone.signIn("pin of o'brien", "o'brien");
    deliveryStore()->initDeliveryData();
    EXPECT_TRUE(list(0).empty());
    // o'brien keeps only its list 2 row.
    EXPECT_EQ(deliveryStore()->getDeliveryAllModelTotal(), 1);
}

TEST(DeliveryStoreClosedTest, AClosedStoreWritesNothingAndAnswersNothing)
{
    const std::string handover = StorePhone::timeText(kStoreNow);
    // The helper stores a row through the third function, closes the store, then runs the last
    // function with that row's waybill.
    StorePhone::forEachClosedStore<DeliveryModel>(
        kStorePin, kStoreAccount, [] { deliveryStore()->initDeliveryData(); },
        [&](const std::string& waybill) { deliveryStore()->insertDeliveryModel(deliveryTask(waybill, handover)); },
        [&](const std::string& storedBefore) {
            deliveryStore()->insertDeliveryModel(deliveryTask("QH-inserted", handover, 0));
            deliveryStore()->updateDeliveryModel(deliveryTask("QH-updated", handover, 2));
            deliveryStore()->insertDeliveryList({ deliveryTask("QH-handed-over", handover, 0) });
            deliveryStore()->updateDBPickupModel(deliveryTask("QH-guarded", handover, 0));
            deliveryStore()->deleteDeliveryModel(deliveryTask(storedBefore, handover, 0));

            // Nothing written while closed reaches storage, and every read gives an empty list or
            // 0.
            EXPECT_FALSE(deliveryStore()->isOpen());
            for (long type : { 0, 1, 2 }) {
                EXPECT_TRUE(list(type).empty()) << "list " << type;
                EXPECT_EQ(deliveryStore()->getDeliveryModelTotalWithType(type), 0) << "list " << type;
            }
            EXPECT_EQ(deliveryStore()->getDeliveryAllModelTotal(), 0);
            for (const char* waybill : { "QH-inserted", "QH-updated", "QH-handed-over", "QH-guarded" })
                EXPECT_FALSE(storedDeliveryRow(waybill)) << waybill;
        });
}

TEST_F(DeliveryStoreTest, TheStoreEndsWithTheApplicationsProcess)
{
    deliveryStore()->insertDeliveryModel(deliveryTask("QH-kept", StorePhone::timeText(kStoreNow)));
    // Held weakly, to see whether the relaunch lets go of the shared instance.
    const std::weak_ptr<DeliveryDBManager> before = deliveryStore();

    phone.relaunch();

    // After the relaunch the shared instance is a new object, and it stays closed until an account
    // signs in and opens it.
    EXPECT_TRUE(before.expired());
    EXPECT_FALSE(deliveryStore()->isOpen());
    EXPECT_TRUE(list(0).empty());
    EXPECT_EQ(deliveryStore()->getDeliveryAllModelTotal(), 0);
    phone.signIn(kStorePin, kStoreAccount);
    deliveryStore()->initDeliveryData();
    // The row written before the relaunch is still on storage once the store is opened again.
    EXPECT_EQ(list(0), (std::vector<std::string> { "QH-kept" }));
}

} // namespace
