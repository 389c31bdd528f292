// The database wrapper on its own: bound values, result rows, reused statements, transactions on
// its queue, and failures that come back as values.

#include "platform/libs/FMDatabase.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>

#include "platform/dispatch/RunLoop.h"
#include "platform/libs/FMDatabaseQueue.h"
#include "platform/libs/FMResultSet.h"
#include "tests/support/TemporaryDirectory.h"

namespace fieldlark::test {
namespace {

using platform::FMDatabase;
using platform::FMDatabaseQueue;
using platform::FMDatabaseValue;

class FMDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = FMDatabase::databaseWithPath(directory.path() / "wrapper.db");
        ASSERT_TRUE(db->open()) << db->lastErrorMessage();
        ASSERT_TRUE(db->executeUpdate("CREATE TABLE t (name TEXT, number INTEGER, amount REAL)"));
    }

    std::vector<std::string> names(const std::string& sql, const std::vector<FMDatabaseValue>& arguments = {})
    {
        std::vector<std::string> found;
        auto rows = db->executeQuery(sql, arguments);
        while (rows && rows->next())
            found.push_back(rows->stringForColumnIndex(0).value_or("(null)"));
        return found;
    }

    TemporaryDirectory directory;
    std::unique_ptr<FMDatabase> db;
};

TEST_F(FMDatabaseTest, ValuesGoInBoundAndComeBackByKind)
{
    const std::string quotes = "o'brien \"x\" ''; DROP TABLE t; --";
    ASSERT_TRUE(db->executeUpdate("INSERT INTO t VALUES (?, ?, ?)", { quotes, 9007199254740993LL, 0.1 }));
    ASSERT_TRUE(db->executeUpdate("INSERT INTO t VALUES (?, ?, ?)", { std::string(), nullptr, nullptr }));
    EXPECT_EQ(db->lastInsertRowId(), 2);
    EXPECT_EQ(db->changes(), 1);

    auto rows = db->executeQuery("SELECT name, number, amount FROM t ORDER BY rowid");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->columnCount(), 3);
    EXPECT_EQ(rows->columnIndexForName("amount"), 2);
    EXPECT_EQ(rows->columnIndexForName("missing"), -1);
    EXPECT_EQ(rows->columnNameForIndex(1), "number");
    EXPECT_TRUE(rows->columnIndexIsNull(0)) << "no row before the first next";

    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->objectForColumnIndex(0), FMDatabaseValue(quotes));
    EXPECT_EQ(rows->objectForColumnIndex(1), FMDatabaseValue(9007199254740993LL));
    EXPECT_EQ(rows->objectForColumnIndex(2), FMDatabaseValue(0.1));
    EXPECT_EQ(rows->stringForColumnIndex(1), "9007199254740993");
    EXPECT_EQ(rows->objectForColumnIndex(3), FMDatabaseValue(nullptr)) << "out of range";
    EXPECT_EQ(rows->objectForColumnIndex(-1), FMDatabaseValue(nullptr));

    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->stringForColumnIndex(0), "") << "empty is not NULL";
    EXPECT_EQ(rows->stringForColumnIndex(1), std::nullopt);
    EXPECT_TRUE(rows->columnIndexIsNull(2));
    EXPECT_FALSE(rows->next());
    EXPECT_FALSE(rows->next());
    EXPECT_TRUE(db->tableExists("t"));
    EXPECT_FALSE(db->tableExists("t'"));
}

TEST_F(FMDatabaseTest, FailuresAreValues)
{
    const struct {
        const char* name;
        std::string sql;
        std::vector<FMDatabaseValue> arguments;
    } cases[] = {
        { "syntax", "INSERT INTO t VALUES (", {} },
        { "missing table", "INSERT INTO nowhere VALUES (?)", { 1LL } },
        { "a value too few", "INSERT INTO t VALUES (?, ?, ?)", { 1LL, 2LL } },
        { "a value too many", "INSERT INTO t (name) VALUES (?)", { 1LL, 2LL } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(db->executeUpdate(c.sql, c.arguments));
        EXPECT_TRUE(db->hadError());
        EXPECT_FALSE(db->lastErrorMessage().empty());
        EXPECT_EQ(db->executeQuery(c.sql, c.arguments), nullptr);
    }
    EXPECT_TRUE(db->executeUpdate("INSERT INTO t (name) VALUES (?)", { std::string("after") }));
    EXPECT_FALSE(db->hadError()) << "a success clears the last error";
    EXPECT_EQ(names("SELECT name FROM t"), std::vector<std::string> { "after" });
}

TEST_F(FMDatabaseTest, TheSameQueryCanBeSteppedTwiceAtOnce)
{
    for (const char* name : { "a", "b" })
        ASSERT_TRUE(db->executeUpdate("INSERT INTO t (name) VALUES (?)", { std::string(name) }));
    const std::string sql = "SELECT name FROM t ORDER BY name";
    std::vector<std::string> pairs;
    auto outer = db->executeQuery(sql);
    while (outer && outer->next()) {
        auto inner = db->executeQuery(sql);
        while (inner && inner->next())
            pairs.push_back(*outer->stringForColumnIndex(0) + *inner->stringForColumnIndex(0));
    }
    EXPECT_EQ(pairs, (std::vector<std::string> { "aa", "ab", "ba", "bb" }));
    EXPECT_EQ(names(sql), (std::vector<std::string> { "a", "b" })) << "the statement is reusable afterwards";
}

TEST_F(FMDatabaseTest, ClosingEndsOpenResultSets)
{
    ASSERT_TRUE(db->executeUpdate("INSERT INTO t (name) VALUES ('a'), ('b')"));
    auto rows = db->executeQuery("SELECT name FROM t");
    ASSERT_TRUE(rows && rows->next());
    db->close();
    EXPECT_FALSE(db->isOpen());
    EXPECT_FALSE(rows->next());
    EXPECT_EQ(rows->stringForColumnIndex(0), std::nullopt);
    EXPECT_FALSE(db->executeUpdate("INSERT INTO t (name) VALUES ('c')"));
    EXPECT_EQ(db->lastErrorCode(), SQLITE_MISUSE);
    rows.reset();
    ASSERT_TRUE(db->open());
    EXPECT_EQ(names("SELECT name FROM t ORDER BY name"), (std::vector<std::string> { "a", "b" }));
}

TEST_F(FMDatabaseTest, AFileThatIsNoDatabaseIsNotOpenedNorChanged)
{
    const auto path = directory.path() / "notes.txt";
    const std::string text(4096, 'x');
    std::ofstream(path, std::ios::binary) << text;
    auto other = FMDatabase::databaseWithPath(path);
    EXPECT_FALSE(other->open());
    EXPECT_EQ(other->lastErrorCode(), SQLITE_NOTADB);
    EXPECT_FALSE(other->executeUpdate("CREATE TABLE t (a)"));
    EXPECT_EQ(other->executeQuery("SELECT 1"), nullptr);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
}

class FMDatabaseQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RunLoop::main().resetForTesting();
        queue = FMDatabaseQueue::databaseQueueWithPath(directory.path() / "queue.db");
        ASSERT_TRUE(queue->isOpen());
        queue->inDatabase([](FMDatabase& db) { db.executeUpdate("CREATE TABLE t (name TEXT)"); });
    }

    std::vector<std::string> names()
    {
        std::vector<std::string> found;
        queue->inDatabase([&](FMDatabase& db) {
            auto rows = db.executeQuery("SELECT name FROM t ORDER BY rowid");
            while (rows && rows->next())
                found.push_back(rows->stringForColumnIndex(0).value_or(""));
        });
        return found;
    }

    static void insert(FMDatabase& db, const std::string& name)
    {
        ASSERT_TRUE(db.executeUpdate("INSERT INTO t VALUES (?)", { name }));
    }

    TemporaryDirectory directory;
    std::shared_ptr<FMDatabaseQueue> queue;
};

TEST_F(FMDatabaseQueueTest, BlocksRunOnTheQueueAndMayUseItAgain)
{
    bool onMainThread = true;
    bool innerRan = false;
    queue->inDatabase([&](FMDatabase&) {
        onMainThread = platform::RunLoop::main().isMainThread();
        EXPECT_TRUE(queue->isCurrent());
        queue->inDatabase([&](FMDatabase&) { innerRan = true; });
    });
    EXPECT_FALSE(onMainThread);
    EXPECT_TRUE(innerRan);
    EXPECT_FALSE(queue->isCurrent());
}

TEST_F(FMDatabaseQueueTest, TransactionsCommitOrLeaveNothing)
{
    const auto committed = queue->inTransaction([](FMDatabase& db, bool&) { insert(db, "kept"); });
    ASSERT_TRUE(committed.hasValue());
    EXPECT_TRUE(committed.value());

    const auto undone = queue->inTransaction([](FMDatabase& db, bool& rollback) {
        insert(db, "dropped");
        rollback = true;
    });
    ASSERT_TRUE(undone.hasValue());
    EXPECT_FALSE(undone.value());
    EXPECT_EQ(names(), std::vector<std::string> { "kept" });
}

TEST_F(FMDatabaseQueueTest, ANestedTransactionRollsBackOnlyItsOwnChanges)
{
    const auto outer = queue->inTransaction([&](FMDatabase& db, bool&) {
        insert(db, "outer");
        const auto inner = queue->inTransaction([](FMDatabase& db, bool& rollback) {
            insert(db, "inner");
            rollback = true;
        });
        EXPECT_TRUE(inner.hasValue() && !inner.value());
        const auto second = queue->inTransaction([](FMDatabase& db, bool&) { insert(db, "second"); });
        EXPECT_TRUE(second.hasValue() && second.value());
    });
    ASSERT_TRUE(outer.hasValue());
    EXPECT_TRUE(outer.value());
    EXPECT_EQ(names(), (std::vector<std::string> { "outer", "second" }));
}

TEST_F(FMDatabaseQueueTest, AQueueWhoseFileCannotOpenReportsEveryTransactionAsAnError)
{
    auto closed = FMDatabaseQueue::databaseQueueWithPath(directory.path() / "missing-folder" / "x.db");
    EXPECT_FALSE(closed->isOpen());
    bool ran = false;
    const auto outcome = closed->inTransaction([&](FMDatabase&, bool&) { ran = true; });
    ASSERT_TRUE(outcome.hasError());
    EXPECT_EQ(outcome.error().domain(), platform::FMDatabaseErrorDomain);
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace fieldlark::test
