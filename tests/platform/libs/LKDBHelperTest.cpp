// Rows of model classes in SQLite: every kind of column round-trips, values go in bound, a table
// gains the columns it lacks, failures answer nothing instead of crashing, and the default
// database belongs to one application process.

#include "platform/libs/LKDBHelper.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <fstream>
#include <limits>
#include <mutex>

#include "harness/HangGuard.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "tests/platform/libs/SampleRows.h"
#include "tests/support/TemporaryDirectory.h"

namespace fieldlark::test {
namespace {

using nlohmann::json;
using platform::LKDBHelper;
using platform::LKDBWhere;
using platform::RunLoop;

// Sets only code, which the deletes and existence checks below use as the row's key, plus title
// and count; every other field keeps the value SampleRow::create gives it.
std::shared_ptr<SampleRow> sampleRow(const std::string& code, const std::optional<std::string>& title = std::nullopt,
    std::int32_t count = 0)
{
    auto row = SampleRow::create();
    row->code = code;
    row->title = title;
    row->count = count;
    return row;
}

std::vector<std::string> codesOf(const std::vector<std::shared_ptr<SampleRow>>& rows)
{
    std::vector<std::string> codes;
    for (const auto& row : rows)
        codes.push_back(row->code.value_or("(absent)"));
    return codes;
}

class LKDBHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The main run loop and the static hook log outlive a single test, so both are cleared;
        // the database file lives in this test's own temporary directory.
        RunLoop::main().resetForTesting();
        SampleRow::hookCalls().clear();
        helper = LKDBHelper::createWithPath(directory.path() / "rows.db");
        ASSERT_TRUE(helper->isOpen());
        ASSERT_TRUE(helper->createTable<SampleRow>());
    }

    void TearDown() override { RunLoop::main().resetForTesting(); }

    // An empty where clause and a count of 0 return every row, and ordering by rowid gives
    // insertion order.
    std::vector<std::shared_ptr<SampleRow>> all() { return helper->search<SampleRow>({}, "rowid", 0, 0); }

    TemporaryDirectory directory;
    std::shared_ptr<LKDBHelper> helper;
};

TEST_F(LKDBHelperTest, EveryKindOfColumnRoundTrips)
{
    const auto make = [](const char* code, auto fill) {
        auto row = SampleRow::create();
        row->code = code;
        fill(*row);
        return row;
    };
    const struct {
        const char* name;
        std::shared_ptr<SampleRow> row;
    } cases[] = {
        { "a new row: absent texts and lists, zeros", make("fresh", [](SampleRow&) {}) },
        { "empty texts and list",
            make("",
                [](SampleRow& r) {
                    r.title = "";
                    r.note = "";
                    r.tags = json::array();
                }) },
        { "Chinese and quotes",
            make("栖槐'\"",
                [](SampleRow& r) {
                    r.title = "栖槐街 '单' \"双\" ''; --";
                    r.tags = json::array({ "二", json { { "k", nullptr } } });
                }) },
        { "lowest 32-bit values",
            make("low",
                [](SampleRow& r) {
                    r.count = std::numeric_limits<std::int32_t>::min();
                    r.price = -FLT_MAX;
                    r.time = -DBL_MAX;
                }) },
        { "highest 32-bit values",
            make("high",
                [](SampleRow& r) {
                    r.count = std::numeric_limits<std::int32_t>::max();
                    r.price = FLT_MAX;
                    r.time = DBL_MAX;
                    r.unread = true;
                }) },
        { "tenths",
            make("tenth",
                [](SampleRow& r) {
                    r.price = 0.1f;
                    r.time = 0.1;
                }) },
    };
    // Inserted in case order, and all() sorts by rowid, so stored[i] pairs with cases[i] below.
    for (const auto& c : cases)
        ASSERT_TRUE(helper->insertToDB(*c.row)) << c.name;
    const auto stored = all();
    ASSERT_EQ(stored.size(), std::size(cases));
    for (std::size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // fields() compares every column at once, so a float or double that comes back even
        // slightly changed, such as 0.1f or ±FLT_MAX, fails here.
        EXPECT_EQ(stored[i]->fields(), cases[i].row->fields());
    }
}

TEST_F(LKDBHelperTest, ATableLackingColumnsGainsThemAndKeepsItsRows)
{
    const auto path = directory.path() / "old.db";
    {
        SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // A table made directly in SQLite with only two of SampleRow's columns and one row, to
        // stand for a database from before the other columns existed.
        db.exec("CREATE TABLE SampleTable (code TEXT, title TEXT, PRIMARY KEY(code))");
        db.exec("INSERT INTO SampleTable VALUES ('k1', 'kept')");
    }
    auto old = LKDBHelper::createWithPath(path);
    ASSERT_TRUE(old->createTable<SampleRow>());
    ASSERT_TRUE(old->createTable<SampleRow>()) << "a second time finds nothing to add";

    auto rows = old->search<SampleRow>({ "code = ?", { std::string("k1") } }, "", 0, 0);
    ASSERT_EQ(rows.size(), 1u);
    json expected = SampleRow::create()->fields();
    // The expected row is a fresh row's defaults with the two stored columns laid over them.
    expected.update({ { "code", "k1" }, { "title", "kept" } });
    EXPECT_EQ(rows[0]->fields(), expected) << "the added columns read as a new row has them";

    auto full = sampleRow("k2", "new", 5);
    full->tags = json::array({ 1 });
    full->note = "n";
    ASSERT_TRUE(old->insertToDB(*full));
    rows = old->search<SampleRow>({ "code = ?", { std::string("k2") } }, "", 0, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->fields(), full->fields());
}

TEST_F(LKDBHelperTest, BoundValuesMatchOnlyTheirOwnRows)
{
    const std::string obrien = "o'brien";
    const std::string injection = "x' OR '1'='1";
    for (const auto& row :
        { sampleRow("a1", obrien), sampleRow("a2", obrien), sampleRow("b1", injection), sampleRow("c1", "other") })
        ASSERT_TRUE(helper->insertToDB(*row));

    const struct {
        const char* name;
        std::string account;
        std::vector<std::string> codes;
    } cases[] = {
        { "an apostrophe", obrien, { "a1", "a2" } },
        { "a quoted condition", injection, { "b1" } },
        { "nobody", "' OR 1=1 --", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LKDBWhere where { "title = ?", { c.account } };
        EXPECT_EQ(codesOf(helper->search<SampleRow>(where, "code", 0, 100)), c.codes);
        EXPECT_EQ(helper->rowCount<SampleRow>(where), static_cast<int>(c.codes.size()));
    }
    // The row passed in has only its key, yet it removes b1, so deletes match on the key alone.
    ASSERT_TRUE(helper->deleteToDB(*sampleRow("b1")));
    EXPECT_EQ(codesOf(all()), (std::vector<std::string> { "a1", "a2", "c1" }));
}

TEST_F(LKDBHelperTest, SearchesOrderAndPage)
{
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(helper->insertToDB(*sampleRow("r" + std::to_string(i), "t", i % 2 == 0 ? 100 + i : i)));
    const struct {
        const char* name;
        std::string orderBy;
        int offset;
        int count;
        std::vector<std::string> codes;
    } cases[] = {
        { "every row", "count DESC", 0, 0, { "r4", "r2", "r5", "r3", "r1" } },
        { "a page", "count DESC", 1, 2, { "r2", "r5" } },
        { "two keys", "count % 2 DESC, code", 0, 3, { "r1", "r3", "r5" } },
        { "past the end", "code", 10, 5, {} },
        { "a negative offset starts at the first", "code", -3, 1, { "r1" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codesOf(helper->search<SampleRow>({}, c.orderBy, c.offset, c.count)), c.codes);
    }
    EXPECT_EQ(helper->rowCount<SampleRow>({}), 5);
    // Only r2 (102) and r4 (104) exceed the bound 100.
    EXPECT_EQ(helper->rowCount<SampleRow>({ "count > ?", { 100LL } }), 2);
}

TEST_F(LKDBHelperTest, WritesGoByPrimaryKey)
{
    auto row = sampleRow("k", "first", 1);
    EXPECT_FALSE(helper->isExistsModel(*row));
    ASSERT_TRUE(helper->insertToDB(*row));
    EXPECT_TRUE(helper->isExistsModel(*sampleRow("k")));
    // The row from the first insert still holds key "k", so the insert fails and the stored row
    // keeps its title.
    EXPECT_FALSE(helper->insertToDB(*row)) << "a second row with the same key";

    row->title = "second";
    ASSERT_TRUE(helper->updateToDB(*row));
    row->title = "third";
    ASSERT_TRUE(helper->upsertToDB(*row));
    ASSERT_TRUE(helper->upsertToDB(*sampleRow("other", "fourth")));
    auto stored = all();
    ASSERT_EQ(codesOf(stored), (std::vector<std::string> { "k", "other" }));
    EXPECT_EQ(stored[0]->title, "third");
    EXPECT_EQ(stored[1]->title, "fourth");

    ASSERT_TRUE(helper->deleteToDB(*row));
    EXPECT_TRUE(helper->deleteToDB(*row)) << "deleting a row that is gone is no failure";
    EXPECT_EQ(codesOf(all()), std::vector<std::string> { "other" });
}

TEST_F(LKDBHelperTest, InsertHooksSurroundEveryInsert)
{
    ASSERT_TRUE(helper->insertToDB(*sampleRow("a")));
    EXPECT_FALSE(helper->insertToDB(*sampleRow("a")));
    ASSERT_TRUE(helper->upsertToDB(*sampleRow("a", "updated")));
    ASSERT_TRUE(helper->upsertToDB(*sampleRow("b")));
    ASSERT_TRUE(helper->updateToDB(*sampleRow("b", "updated")));
    // Trace: the first insert of a adds will/did ok, and the duplicate adds will/did failed.
    // Upserting the existing a adds nothing; upserting the new b inserts and adds will/did ok, and
    // the update of b adds nothing. So hooks surround real inserts only.
    EXPECT_EQ(SampleRow::hookCalls(),
        (std::vector<std::string> { "will a", "did a ok", "will a", "did a failed", "will b", "did b ok" }));
}

TEST_F(LKDBHelperTest, RowsWithoutAPrimaryKeyAreRefused)
{
    // Captures NSLog output so the refusal's log line can be checked.
    platform::NSLogCapture log;
    auto keyless = SampleRow::create();
    keyless->title = "t";
    EXPECT_FALSE(helper->insertToDB(*keyless));
    EXPECT_FALSE(helper->upsertToDB(*keyless));
    EXPECT_FALSE(helper->updateToDB(*keyless));
    EXPECT_FALSE(helper->isExistsModel(*keyless));
    EXPECT_EQ(helper->rowCount<SampleRow>({}), 0);
    EXPECT_TRUE(log.contains("no primary key"));
    // No hook entry at all, so a keyless row is refused before any insert is attempted.
    EXPECT_TRUE(SampleRow::hookCalls().empty());
}

TEST_F(LKDBHelperTest, BadClausesAnswerNothing)
{
    ASSERT_TRUE(helper->insertToDB(*sampleRow("a", "t")));
    const struct {
        const char* name;
        LKDBWhere where;
        std::string orderBy;
    } cases[] = {
        { "syntax", { "title = = ?", { std::string("t") } }, "" },
        { "a value missing", { "title = ?", {} }, "" },
        { "a value too many", { "", { std::string("t") } }, "" },
        { "no such column", { "missing = 1", {} }, "" },
        { "an order of no column", {}, "missing DESC" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::NSLogCapture log;
        EXPECT_TRUE(helper->search<SampleRow>(c.where, c.orderBy, 0, 0).empty());
        // Exactly one log line per failed search, neither silent nor repeated.
        EXPECT_EQ(log.lines().size(), 1u) << "one line per failure";
        // rowCount takes no ordering, so only the cases whose fault lies in the where clause are
        // counted as well.
        if (c.orderBy.empty()) {
            EXPECT_EQ(helper->rowCount<SampleRow>(c.where), 0);
        }
    }
    EXPECT_EQ(codesOf(all()), std::vector<std::string> { "a" });
}

TEST_F(LKDBHelperTest, AClassWithAListOfModelsCannotBeStored)
{
    platform::NSLogCapture log;
    // SampleParent holds a list of models, so it gets no table, its inserts fail and its searches
    // come back empty, with a log line saying why.
    EXPECT_FALSE(helper->createTable<SampleParent>());
    auto parent = SampleParent::create();
    parent->name = "p";
    EXPECT_FALSE(helper->insertToDB(*parent));
    EXPECT_TRUE(helper->search<SampleParent>({}, "", 0, 0).empty());
    EXPECT_TRUE(log.contains("list of models"));
}

TEST_F(LKDBHelperTest, ATransactionCommitsOnlyWhenTheBlockAnswersTrue)
{
    // The block answering false rolls back both inserts and makes executeInTransaction answer
    // false, even though each insert succeeded inside it.
    EXPECT_FALSE(helper->executeInTransaction([&] {
        EXPECT_TRUE(helper->insertToDB(*sampleRow("a")));
        EXPECT_TRUE(helper->insertToDB(*sampleRow("b")));
        EXPECT_EQ(helper->rowCount<SampleRow>({}), 2) << "the block sees its own rows";
        return false;
    }));
    EXPECT_EQ(helper->rowCount<SampleRow>({}), 0);

    ASSERT_TRUE(helper->insertToDB(*sampleRow("old", "stale")));
    ASSERT_TRUE(helper->insertToDB(*sampleRow("new", "fresh")));
    // A purge: judge the rows and delete the stale ones in one go.
    EXPECT_TRUE(helper->executeInTransaction([&] {
        for (const auto& row : helper->search<SampleRow>({}, "", 0, 0)) {
            // A failed delete answers false, so none of the purge's deletes are kept.
            if (row->title == "stale" && !helper->deleteToDB(*row))
                return false;
        }
        return true;
    }));
    EXPECT_EQ(codesOf(all()), std::vector<std::string> { "new" });
}

TEST_F(LKDBHelperTest, SearchAsyncCallsBackOnTheGlobalQueue)
{
    ASSERT_TRUE(helper->insertToDB(*sampleRow("a")));
    struct Outcome {
        // The callback runs on another thread, so every field of the outcome is read and written
        // under this mutex.
        std::mutex mutex;
        bool called = false;
        bool onMainThread = true;
        bool onGlobalQueue = false;
        std::vector<std::string> codes;
    };
    auto outcome = std::make_shared<Outcome>();
    std::weak_ptr<LKDBHelper> weak = helper;
    helper->searchAsync<SampleRow>({}, "", 0, 0, [outcome](std::vector<std::shared_ptr<SampleRow>> rows) {
        std::lock_guard lock(outcome->mutex);
        outcome->onMainThread = RunLoop::main().isMainThread();
        outcome->onGlobalQueue = platform::DispatchQueue::current() == platform::DispatchQueue::globalQueue();
        outcome->codes = codesOf(rows);
        outcome->called = true;
    });
    // The queued search keeps the database open on its own.
    helper.reset();
    ASSERT_TRUE(fieldlark::test::runUntil([&] {
        std::lock_guard lock(outcome->mutex);
        return outcome->called;
    }));
    std::lock_guard lock(outcome->mutex);
    EXPECT_FALSE(outcome->onMainThread);
    EXPECT_TRUE(outcome->onGlobalQueue);
    EXPECT_EQ(outcome->codes, std::vector<std::string> { "a" });
    // Once the callback has run, the queued search lets go of the helper; runUntil allows that
    // release to come a little after the callback itself.
    EXPECT_TRUE(fieldlark::test::runUntil([&] { return weak.expired(); }));
}

TEST(LKDBHelperUnusableTest, AnUnusableDatabaseAnswersNothingAndStaysUntouched)
{
    RunLoop::main().resetForTesting();
    TemporaryDirectory directory;
    const std::string text = "SQLite format 2, or rather none at all\n";
    const struct {
        const char* name;
        std::filesystem::path path;
        bool makeText;
    } cases[] = {
        { "a text file", directory.path() / "text.db", true },
        { "a folder", directory.path(), false },
        { "a missing folder", directory.path() / "missing" / "x.db", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.makeText)
            std::ofstream(c.path, std::ios::binary) << text;
        platform::NSLogCapture log;
        auto helper = LKDBHelper::createWithPath(c.path);
        EXPECT_FALSE(helper->isOpen());
        EXPECT_FALSE(helper->createTable<SampleRow>());
        EXPECT_FALSE(helper->insertToDB(*sampleRow("a")));
        EXPECT_FALSE(helper->upsertToDB(*sampleRow("a")));
        EXPECT_FALSE(helper->updateToDB(*sampleRow("a")));
        EXPECT_FALSE(helper->deleteToDB(*sampleRow("a")));
        EXPECT_FALSE(helper->isExistsModel(*sampleRow("a")));
        EXPECT_TRUE(helper->search<SampleRow>({}, "", 0, 0).empty());
        EXPECT_EQ(helper->rowCount<SampleRow>({}), 0);
        EXPECT_FALSE(helper->executeInTransaction([] { return true; }));
        auto answered = std::make_shared<std::atomic<bool>>(false);
        // The flag becomes true only for an empty answer, so a callback that delivered rows would
        // leave it false and fail the check below.
        helper->searchAsync<SampleRow>({}, "", 0, 0, [answered](auto rows) { *answered = rows.empty(); });
        EXPECT_TRUE(fieldlark::test::runUntil([&] { return answered->load(); }));
        EXPECT_FALSE(log.lines().empty());
        if (c.makeText) {
            std::ifstream in(c.path, std::ios::binary);
            // The text file must still hold exactly the bytes written, so opening it did not
            // rewrite or truncate it.
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
        }
    }
    RunLoop::main().resetForTesting();
}

TEST(LKDBHelperDefaultTest, EachApplicationProcessHasItsOwnDatabase)
{
    RunLoop::main().resetForTesting();
    TemporaryDirectory first;
    TemporaryDirectory second;
    // Two application contexts with empty bundles, each rooted in its own temporary directory.
    auto mine = platform::ApplicationContext::create(first.path(), platform::NSBundle::create(json::object()));
    auto theirs = platform::ApplicationContext::create(second.path(), platform::NSBundle::create(json::object()));
    ASSERT_TRUE(mine.hasValue() && theirs.hasValue());

    std::weak_ptr<LKDBHelper> mineWeak;
    {
        platform::ApplicationContext::Scope scope(mine.value());
        // Inside a context's scope, every call answers the same instance, whose file lies under
        // that context's Documents/db.
        auto helper = LKDBHelper::getUsingLKDBHelper();
        EXPECT_EQ(LKDBHelper::getUsingLKDBHelper(), helper);
        EXPECT_EQ(helper->path(), first.path() / "Documents" / "db" / "LKDB.db");
        ASSERT_TRUE(helper->isOpen());
        ASSERT_TRUE(helper->createTable<SampleRow>());
        ASSERT_TRUE(helper->insertToDB(*sampleRow("mine")));
        mineWeak = helper;
    }
    {
        platform::ApplicationContext::Scope scope(theirs.value());
        auto helper = LKDBHelper::getUsingLKDBHelper();
        EXPECT_NE(helper, mineWeak.lock());
        EXPECT_EQ(helper->path(), second.path() / "Documents" / "db" / "LKDB.db");
        ASSERT_TRUE(helper->createTable<SampleRow>());
        // The second context's table starts empty, so mine's row is not visible from its database.
        EXPECT_EQ(helper->rowCount<SampleRow>({}), 0);
    }
    EXPECT_FALSE(mineWeak.expired()) << "the process keeps its instance";
    // Ending the first context drops the instance it kept, so the weak pointer expires; the
    // helper's own scope ended earlier without that happening.
    mine.value()->end();
    EXPECT_TRUE(mineWeak.expired()) << "ending the process closes its database";
    theirs.value()->end();
    RunLoop::main().resetForTesting();
}

} // namespace
} // namespace fieldlark::test
