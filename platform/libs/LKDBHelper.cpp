/*
 * Turns a row class's column list into a table description with ready-made SQL statements, then
 * runs those statements on one FMDatabaseQueue for the typed templates in the header. Each write
 * or lookup first checks that the row carries a primary key value, then goes through withDatabase,
 * which refuses a table with a recorded problem and logs one line on any failure. Values travel as
 * LKDBValue vectors in column order, the same order in which the insert, update and select
 * statements name their columns, so position alone binds each value. Reads go the other way
 * through lkdbColumnValue, which turns stored list text back into JSON.
 */
#include "platform/libs/LKDBHelper.h"

#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/libs/FMDatabaseQueue.h"
#include "platform/libs/FMResultSet.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace platform {

namespace {

// Wraps a name in double quotes, doubling any quote inside, so a table or column name is always
// read as an identifier; for example a"b becomes "a""b".
std::string quotedIdentifier(std::string_view identifier)
{
    std::string text = "\"";
    for (char c : identifier) {
        if (c == '"')
            text += '"';
        text += c;
    }
    return text + "\"";
}

// List and text properties, and any kind not named here, are stored as TEXT; lists hold their JSON
// text.
const char* columnType(MTLPropertyKind kind)
{
    switch (kind) {
    case MTLPropertyKind::Int:
    case MTLPropertyKind::Bool:
        return "INTEGER";
    case MTLPropertyKind::Float:
    case MTLPropertyKind::Double:
        return "REAL";
    default:
        return "TEXT";
    }
}

// Used to tell whether a table already has a column, so "Name" and "name" count as one and
// createTableFor does not try to add the second.
bool sameIdentifier(std::string_view a, std::string_view b)
{
    // SQLite's names are case-insensitive in ASCII.
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string whereSQL(const LKDBWhere& where)
{
    // An empty clause adds nothing, so every row matches; a non-empty one is pasted in
    // parentheses, exactly as given.
    return where.clause.empty() ? std::string() : " WHERE (" + where.clause + ")";
}

// Runs `work` on the helper's queue and writes the one log line of a failure.
template <class Work>
bool withDatabase(FMDatabaseQueue& queue, const detail::LKDBTable& table, const char* operation, Work&& work)
{
    // Stays false when the table has a problem, so the caller sees a failure although no statement
    // ran.
    bool succeeded = false;
    queue.inDatabase([&](FMDatabase& db) {
        // A class that cannot be stored logs its problem instead of a database error and runs
        // nothing.
        if (!table.problem.empty()) {
            NSLog("LKDBHelper %@ %@: %@", operation, table.name, table.problem);
            return;
        }
        succeeded = work(db);
        if (!succeeded)
            NSLog("LKDBHelper %@ %@: %@", operation, table.name, db.lastErrorMessage());
    });
    return succeeded;
}

// A row without a primary key value could never be found again by it.
bool hasPrimaryKey(const detail::LKDBTable& table, const std::vector<LKDBValue>& values, const char* operation)
{
    // When the key was not among the columns, the index equals the column count, so this bounds
    // test also catches that table; a key column holding NULL, such as an absent text, fails the
    // same way.
    if (table.primaryKeyIndex < values.size() && !std::holds_alternative<std::nullptr_t>(values[table.primaryKeyIndex]))
        return true;
    NSLog("LKDBHelper %@ %@: the row has no primary key value", operation, table.name);
    return false;
}

bool insertRow(FMDatabase& db, const detail::LKDBTable& table, const std::vector<LKDBValue>& values,
    const detail::LKDBInsertHooks& hooks)
{
    // Both hooks run on the helper's queue, around the statement; didInsert hears false when the
    // insert failed, for example on a duplicate primary key.
    if (hooks.willInsert)
        hooks.willInsert();
    const bool inserted = db.executeUpdate(table.insertSQL, values);
    if (hooks.didInsert)
        hooks.didInsert(inserted);
    return inserted;
}

bool updateRow(FMDatabase& db, const detail::LKDBTable& table, std::vector<LKDBValue> values)
{
    // The update statement ends in WHERE key = ?, one placeholder more than there are columns, so
    // the key value is appended to bind it; for columns (id, name) the bound values are id, name,
    // id. The callers have already checked the index with hasPrimaryKey.
    values.push_back(values[table.primaryKeyIndex]);
    return db.executeUpdate(table.updateSQL, values);
}

} // namespace

namespace detail {

LKDBTable lkdbMakeTable(std::string name, const std::string& primaryKey,
    std::vector<std::pair<std::string, MTLPropertyKind>> columns)
{
    LKDBTable table;
    table.name = std::move(name);
    table.columns = std::move(columns);
    const auto key = std::ranges::find(table.columns, primaryKey, [](const auto& column) { return column.first; });
    // When the key is missing, the index becomes columns.size(), which hasPrimaryKey's bounds test
    // relies on.
    table.primaryKeyIndex = static_cast<std::size_t>(key - table.columns.begin());
    if (key == table.columns.end())
        table.problem = "no property is the primary key \"" + primaryKey + "\"";
    // A model-list column overrides a missing-key message; with several such columns, the last one
    // is the message kept.
    for (const auto& [column, kind] : table.columns) {
        if (kind == MTLPropertyKind::ModelList)
            table.problem = "the property \"" + column + "\" is a list of models, which no column holds";
    }
    // A table with a problem keeps empty statements; withDatabase refuses it before any of them
    // could run.
    if (!table.problem.empty())
        return table;

    const std::string tableName = quotedIdentifier(table.name);
    std::string definitions;
    std::string names;
    std::string placeholders;
    std::string assignments;
    for (const auto& [column, kind] : table.columns) {
        // The first column gets no separator because names is still empty then; every later column
        // gets ", ".
        const char* separator = names.empty() ? "" : ", ";
        definitions += separator + quotedIdentifier(column) + " " + columnType(kind);
        names += separator + quotedIdentifier(column);
        placeholders += std::string(separator) + "?";
        assignments += separator + quotedIdentifier(column) + " = ?";
    }
    const std::string keyMatch = " WHERE " + quotedIdentifier(primaryKey) + " = ?";
    // For table msg with columns id INTEGER and text TEXT keyed by id, this gives CREATE TABLE IF
    // NOT EXISTS "msg" ("id" INTEGER, "text" TEXT, PRIMARY KEY("id")).
    table.createSQL = "CREATE TABLE IF NOT EXISTS " + tableName + " (" + definitions + ", PRIMARY KEY("
        + quotedIdentifier(primaryKey) + "))";
    table.selectSQL = "SELECT " + names + " FROM " + tableName;
    table.countSQL = "SELECT count(*) FROM " + tableName;
    table.insertSQL = "INSERT INTO " + tableName + " (" + names + ") VALUES (" + placeholders + ")";
    // Sets every column, the key included, to the row's values, and matches the stored row by its
    // key.
    table.updateSQL = "UPDATE " + tableName + " SET " + assignments + keyMatch;
    table.deleteSQL = "DELETE FROM " + tableName + keyMatch;
    table.existsSQL = "SELECT 1 FROM " + tableName + keyMatch + " LIMIT 1";
    return table;
}

LKDBValue lkdbListValue(const nlohmann::json& list)
{
    // A null list is stored as SQL NULL; any other value is stored as compact JSON text (indent
    // -1).
    if (list.is_null())
        return nullptr;
    // A text that is not UTF-8 must not make the dump throw.
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json lkdbColumnValue(const FMResultSet& rows, int index, MTLPropertyKind kind)
{
    // The column comes as one of the database value types; numbers and NULL pass straight into
    // JSON.
    return std::visit(
        [kind](auto&& value) -> nlohmann::json {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, std::string>) {
                // A list column holds JSON text; parse is told not to throw, so text that does not
                // parse becomes JSON null.
                if (kind == MTLPropertyKind::List) {
                    auto list = nlohmann::json::parse(value, nullptr, false);
                    return list.is_discarded() ? nlohmann::json() : std::move(list);
                }
                return std::move(value);
            } else {
                return value;
            }
        },
        rows.objectForColumnIndex(index));
}

} // namespace detail

std::shared_ptr<LKDBHelper> LKDBHelper::getUsingLKDBHelper()
{
    // One instance is kept per application context; it is built under Documents/db, or under the
    // temporary folder when no Documents folder is found.
    return ApplicationContext::current()->shared<LKDBHelper>([] {
        const auto documents = NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true);
        const std::filesystem::path folder
            = std::filesystem::path(documents.empty() ? NSTemporaryDirectory() : documents[0]) / "db";
        // A folder that cannot be made leaves the helper closed, which every operation reports.
        (void)NSFileManager::defaultManager().createDirectoryAtPath(folder, true);
        return createWithPath(folder / "LKDB.db");
    });
}

std::shared_ptr<LKDBHelper> LKDBHelper::createWithPath(std::filesystem::path file)
{
    // The constructor is private, so the pointer is made here with new rather than make_shared.
    return std::shared_ptr<LKDBHelper>(new LKDBHelper(FMDatabaseQueue::databaseQueueWithPath(std::move(file))));
}

LKDBHelper::LKDBHelper(std::shared_ptr<FMDatabaseQueue> queue)
    : queue_(std::move(queue))
{
    // A queue that did not open is still kept: the helper exists, and each of its operations fails
    // and logs.
    if (!queue_->isOpen())
        NSLog("LKDBHelper cannot open %@", queue_->path().string());
}

LKDBHelper::~LKDBHelper() = default;

bool LKDBHelper::isOpen() const { return queue_->isOpen(); }

const std::filesystem::path& LKDBHelper::path() const { return queue_->path(); }

bool LKDBHelper::createTableFor(const detail::LKDBTable& table)
{
    return withDatabase(*queue_, table, "create table", [&](FMDatabase& db) {
        // Creates the table only when it is missing, then adds each class column the stored table
        // lacks, so a table made with fewer properties gains the new columns and its existing rows
        // hold NULL there.
        if (!db.executeUpdate(table.createSQL))
            return false;
        const auto existing = db.columnNamesOfTable(table.name);
        // columnNamesOfTable reports a failure through hadError, not through its answer.
        if (db.hadError())
            return false;
        for (const auto& [column, kind] : table.columns) {
            if (std::ranges::any_of(existing, [&](const std::string& name) { return sameIdentifier(name, column); }))
                continue;
            if (!db.executeUpdate("ALTER TABLE " + quotedIdentifier(table.name) + " ADD COLUMN "
                    + quotedIdentifier(column) + " " + columnType(kind)))
                return false;
        }
        return true;
    });
}

int LKDBHelper::rowCountFor(const detail::LKDBTable& table, const LKDBWhere& where)
{
    long long count = 0;
    // The answer of withDatabase is not needed: count simply stays 0 when the query fails.
    withDatabase(*queue_, table, "count", [&](FMDatabase& db) {
        auto rows = db.executeQuery(table.countSQL + whereSQL(where), where.arguments);
        if (!rows)
            return false;
        if (rows->next())
            count = rows->longLongIntForColumnIndex(0);
        return !db.hadError();
    });
    // Keeps a 64-bit count inside int; for example 3000000000 becomes INT_MAX.
    return static_cast<int>(std::clamp<long long>(count, 0, INT_MAX));
}

bool LKDBHelper::searchFor(const detail::LKDBTable& table, const LKDBWhere& where, const std::string& orderBy,
    int offset, int count, const std::function<void(const FMResultSet& rows)>& eachRow)
{
    // LIMIT and OFFSET are bound after the clause's own values, so the where arguments must fill
    // the clause's placeholders exactly and in order.
    auto arguments = where.arguments;
    // SQLite reads a negative limit as none.
    arguments.emplace_back(count > 0 ? static_cast<long long>(count) : -1LL);
    // A negative offset binds as 0; for example count 0 and offset -5 bind LIMIT -1 OFFSET 0,
    // which returns every row.
    arguments.emplace_back(static_cast<long long>(std::max(offset, 0)));
    const std::string sql
        = table.selectSQL + whereSQL(where) + (orderBy.empty() ? "" : " ORDER BY " + orderBy) + " LIMIT ? OFFSET ?";
    return withDatabase(*queue_, table, "search", [&](FMDatabase& db) {
        auto rows = db.executeQuery(sql, arguments);
        if (!rows)
            return false;
        // Rows are handed to eachRow while the queue is held; an error ends next() and is reported
        // through hadError, possibly after some rows were already delivered.
        while (rows->next())
            eachRow(*rows);
        return !db.hadError();
    });
}

bool LKDBHelper::isExistsFor(const detail::LKDBTable& table, const std::vector<LKDBValue>& values)
{
    if (!hasPrimaryKey(table, values, "exists"))
        return false;
    bool exists = false;
    // exists is set only when the query ran, so a failure answers false, just as a missing row
    // does.
    withDatabase(*queue_, table, "exists", [&](FMDatabase& db) {
        auto rows = db.executeQuery(table.existsSQL, { values[table.primaryKeyIndex] });
        if (!rows)
            return false;
        exists = rows->next();
        return !db.hadError();
    });
    return exists;
}

bool LKDBHelper::insertFor(const detail::LKDBTable& table, const std::vector<LKDBValue>& values,
    const detail::LKDBInsertHooks& hooks)
{
    if (!hasPrimaryKey(table, values, "insert"))
        return false;
    return withDatabase(*queue_, table, "insert", [&](FMDatabase& db) { return insertRow(db, table, values, hooks); });
}

bool LKDBHelper::updateFor(const detail::LKDBTable& table, std::vector<LKDBValue> values)
{
    if (!hasPrimaryKey(table, values, "update"))
        return false;
    return withDatabase(*queue_, table, "update",
        [&](FMDatabase& db) { return updateRow(db, table, std::move(values)); });
}

bool LKDBHelper::upsertFor(const detail::LKDBTable& table, std::vector<LKDBValue> values,
    const detail::LKDBInsertHooks& hooks)
{
    if (!hasPrimaryKey(table, values, "upsert"))
        return false;
    // The existence check and the write run in one block on the queue, so no other queued work can
    // insert or delete that key between them.
    return withDatabase(*queue_, table, "upsert", [&](FMDatabase& db) {
        auto rows = db.executeQuery(table.existsSQL, { values[table.primaryKeyIndex] });
        if (!rows)
            return false;
        const bool exists = rows->next();
        // The select's result set is released before the update or insert statement runs.
        rows.reset();
        if (db.hadError())
            return false;
        // The values are moved only into the update; the insert takes them by reference.
        return exists ? updateRow(db, table, std::move(values)) : insertRow(db, table, values, hooks);
    });
}

bool LKDBHelper::deleteFor(const detail::LKDBTable& table, const std::vector<LKDBValue>& values)
{
    if (!hasPrimaryKey(table, values, "delete"))
        return false;
    // A delete that matches no row still counts as success.
    return withDatabase(*queue_, table, "delete",
        [&](FMDatabase& db) { return db.executeUpdate(table.deleteSQL, { values[table.primaryKeyIndex] }); });
}

bool LKDBHelper::executeInTransaction(const std::function<bool()>& block)
{
    // A missing block answers false without starting a transaction.
    if (!block)
        return false;
    // A false answer from the block sets rollback, so its changes are undone.
    const auto outcome = queue_->inTransaction([&](FMDatabase&, bool& rollback) { rollback = !block(); });
    // An error from the transaction machinery itself is logged and answered as false.
    if (outcome.hasError()) {
        NSLog("LKDBHelper transaction: %@", outcome.error().localizedDescription());
        return false;
    }
    return outcome.value();
}

} // namespace platform
