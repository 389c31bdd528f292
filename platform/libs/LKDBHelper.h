#pragma once

// The object-relational layer: rows of model classes kept in tables of one SQLite database.
//
// A row class names its table (`getTableName`), its primary key (`getPrimaryKey`) and, through
// its property table (MTLModel.h), its columns: every property is a column of the same name, in
// declared order, typed by its kind (text TEXT, int and bool INTEGER, float and double REAL, list
// as its JSON text in TEXT; absent texts and lists are NULL). A row class with a model-list
// property cannot be stored. Columns read back through the model library's conversions, so a
// value a column cannot give leaves the property at its initial value.
//
//   LKDBWhere where { "messageType = ? AND appertainUser = ?", { 1LL, account } };
//   auto rows = helper->search<MsgModel>(where, "isTop DESC,publishTime desc", 0, 1000);
//
// Every value goes in bound to a `?` of the where-clause; the clause itself and `orderBy` are SQL
// text pasted into the statement, so they must be fixed texts of our own code, never anything a
// user or a reply supplied. An empty clause selects every row.
//
// All database work runs on the helper's serial queue (FMDatabaseQueue), so any thread may call;
// the synchronous operations wait for it. Failures never throw: each logs one line and answers
// nothing (searches), 0 (counts) or false (writes). A helper whose file could not be opened, or
// holds no SQLite database, behaves so for every operation and leaves the file untouched.
//
// Hooks: a row class may define `static void dbWillInsert(const Row&)` and
// `static void dbDidInserted(const Row&, bool result)`; they are called on the helper's queue
// around every insert, upserts that insert included.
//
// The default instance belongs to the current application's process and closes with it; work
// queued by `searchAsync` holds the helper, so it stays open until that work is done.

#include <concepts>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/libs/FMDatabase.h"
#include "platform/libs/MTLJSONAdapter.h"
#include "platform/libs/MTLModel.h"

namespace platform {

class FMDatabaseQueue;
class FMResultSet;

using LKDBValue = FMDatabaseValue;

// A clause with ? placeholders and its bound values; an empty clause is every row.
struct LKDBWhere {
    std::string clause;
    std::vector<LKDBValue> arguments;
};

template <class Row>
concept LKDBRow = requires
{
    {
        Row::create()
        } -> std::same_as<std::shared_ptr<Row>>;
    {
        Row::properties()
        } -> std::same_as<const std::vector<MTLProperty<Row>>&>;
    {
        Row::getTableName()
        } -> std::convertible_to<std::string>;
    {
        Row::getPrimaryKey()
        } -> std::convertible_to<std::string>;
};

namespace detail {

// A row class as the helper stores it, with the statements it needs, made once per class.
struct LKDBTable {
    std::string name;
    std::vector<std::pair<std::string, MTLPropertyKind>> columns;
    std::size_t primaryKeyIndex = 0;
    // Why the class cannot be stored; empty when it can.
    std::string problem;
    std::string createSQL;
    std::string selectSQL;
    std::string countSQL;
    std::string insertSQL;
    std::string updateSQL;
    std::string deleteSQL;
    std::string existsSQL;
};

LKDBTable lkdbMakeTable(std::string name, const std::string& primaryKey,
    std::vector<std::pair<std::string, MTLPropertyKind>> columns);

template <LKDBRow Row>
const LKDBTable& lkdbTableOf()
{
    // Derived once from the class's constant tables.
    static const LKDBTable table = [] {
        std::vector<std::pair<std::string, MTLPropertyKind>> columns;
        for (const auto& property : Row::properties())
            columns.emplace_back(property.name, property.kind());
        return lkdbMakeTable(Row::getTableName(), Row::getPrimaryKey(), std::move(columns));
    }();
    return table;
}

LKDBValue lkdbListValue(const nlohmann::json& list);
// A column of the current row as the JSON value the model library converts from.
nlohmann::json lkdbColumnValue(const FMResultSet& rows, int index, MTLPropertyKind kind);

template <LKDBRow Row>
std::vector<LKDBValue> lkdbValuesOf(const Row& row)
{
    std::vector<LKDBValue> values;
    values.reserve(Row::properties().size());
    for (const auto& property : Row::properties()) {
        values.push_back(
            std::visit(MTLOverloaded {
                           [&](std::optional<std::string> Row::*member) -> LKDBValue {
                               if (const auto& text = row.*member)
                                   return *text;
                               return nullptr;
                           },
                           [&](std::int32_t Row::*member) -> LKDBValue { return static_cast<long long>(row.*member); },
                           [&](float Row::*member) -> LKDBValue { return static_cast<double>(row.*member); },
                           [&](double Row::*member) -> LKDBValue { return row.*member; },
                           [&](bool Row::*member) -> LKDBValue { return row.*member ? 1LL : 0LL; },
                           [&](nlohmann::json Row::*member) -> LKDBValue { return lkdbListValue(row.*member); },
                           // Never written: the table refuses such a class.
                           [&](const MTLModelList<Row>&) -> LKDBValue { return nullptr; },
                       },
                property.member));
    }
    return values;
}

template <LKDBRow Row>
std::shared_ptr<Row> lkdbRowFrom(const FMResultSet& rows)
{
    auto row = Row::create();
    const auto& properties = Row::properties();
    for (std::size_t i = 0; i < properties.size(); ++i)
        mtlAssign(*row, properties[i], lkdbColumnValue(rows, static_cast<int>(i), properties[i].kind()));
    return row;
}

// The insert hooks of a row class, when it has them.
struct LKDBInsertHooks {
    std::function<void()> willInsert;
    std::function<void(bool result)> didInsert;
};

template <LKDBRow Row>
LKDBInsertHooks lkdbInsertHooksFor(const Row& row)
{
    LKDBInsertHooks hooks;
    if constexpr (requires { Row::dbWillInsert(row); })
        hooks.willInsert = [&row] { Row::dbWillInsert(row); };
    if constexpr (requires { Row::dbDidInserted(row, true); })
        hooks.didInsert = [&row](bool result) { Row::dbDidInserted(row, result); };
    return hooks;
}

} // namespace detail

class LKDBHelper : public std::enable_shared_from_this<LKDBHelper> {
public:
    // The current application's default instance: "db/LKDB.db" under its Documents folder (the
    // folder "db" is made when missing), one per application process.
    static std::shared_ptr<LKDBHelper> getUsingLKDBHelper();
    static std::shared_ptr<LKDBHelper> createWithPath(std::filesystem::path file);

    ~LKDBHelper();
    LKDBHelper(const LKDBHelper&) = delete;
    LKDBHelper& operator=(const LKDBHelper&) = delete;

    // False when the file cannot be opened or is not SQLite.
    bool isOpen() const;
    const std::filesystem::path& path() const;

    // Creates the table when missing; a column the table lacks is added, its rows kept (NULL
    // there). The other operations do not create tables.
    template <LKDBRow Row>
    bool createTable()
    {
        return createTableFor(detail::lkdbTableOf<Row>());
    }

    // 0 on failure.
    template <LKDBRow Row>
    int rowCount(const LKDBWhere& where)
    {
        return rowCountFor(detail::lkdbTableOf<Row>(), where);
    }

    // At most `count` rows (every row when `count` is 0 or less) from `offset` on, in the order
    // of `orderBy` (none when empty).
    template <LKDBRow Row>
    std::vector<std::shared_ptr<Row>> search(const LKDBWhere& where, const std::string& orderBy, int offset, int count)
    {
        std::vector<std::shared_ptr<Row>> found;
        const bool searched = searchFor(detail::lkdbTableOf<Row>(), where, orderBy, offset, count,
            [&found](const FMResultSet& rows) { found.push_back(detail::lkdbRowFrom<Row>(rows)); });
        if (!searched)
            found.clear();
        return found;
    }

    // `search` on the global default-priority queue; `callback` is called there with the rows
    // (not on the main thread), exactly once unless the application's process ends first.
    template <LKDBRow Row>
    void searchAsync(LKDBWhere where, std::string orderBy, int offset, int count,
        std::function<void(std::vector<std::shared_ptr<Row>> rows)> callback)
    {
        // The queued work holds the helper, so the database stays open until the search has run.
        DispatchQueue::globalQueue()->async(
            [self = shared_from_this(), where = std::move(where), orderBy = std::move(orderBy), offset, count,
                callback = std::move(callback)] {
                auto rows = self->search<Row>(where, orderBy, offset, count);
                if (callback)
                    callback(std::move(rows));
            });
    }

    // Whether a row with the same primary key is stored.
    template <LKDBRow Row>
    bool isExistsModel(const Row& row)
    {
        return isExistsFor(detail::lkdbTableOf<Row>(), detail::lkdbValuesOf(row));
    }

    // Fails when a row with the same primary key is stored already.
    template <LKDBRow Row>
    bool insertToDB(const Row& row)
    {
        return insertFor(detail::lkdbTableOf<Row>(), detail::lkdbValuesOf(row), detail::lkdbInsertHooksFor(row));
    }

    // Writes every column of the row with the same primary key; true when the statement ran,
    // whether or not such a row was stored.
    template <LKDBRow Row>
    bool updateToDB(const Row& row)
    {
        return updateFor(detail::lkdbTableOf<Row>(), detail::lkdbValuesOf(row));
    }

    // Updates the row with the same primary key, or inserts it when there is none, in one turn
    // of the queue.
    template <LKDBRow Row>
    bool upsertToDB(const Row& row)
    {
        return upsertFor(detail::lkdbTableOf<Row>(), detail::lkdbValuesOf(row), detail::lkdbInsertHooksFor(row));
    }

    // Deletes the row with the same primary key; true when the statement ran, whether or not such
    // a row was stored.
    template <LKDBRow Row>
    bool deleteToDB(const Row& row)
    {
        return deleteFor(detail::lkdbTableOf<Row>(), detail::lkdbValuesOf(row));
    }

    // Runs `block` on the helper's queue inside one transaction, committed when it answers true
    // and rolled back otherwise; the helper's operations called from inside run at once on the
    // same queue, so a purge can judge and delete atomically. Nested calls run in savepoints.
    // Answers whether the changes were committed.
    bool executeInTransaction(const std::function<bool()>& block);

private:
    explicit LKDBHelper(std::shared_ptr<FMDatabaseQueue> queue);

    bool createTableFor(const detail::LKDBTable& table);
    int rowCountFor(const detail::LKDBTable& table, const LKDBWhere& where);
    // False when the search failed, possibly after some rows.
    bool searchFor(const detail::LKDBTable& table, const LKDBWhere& where, const std::string& orderBy, int offset,
        int count, const std::function<void(const FMResultSet& rows)>& eachRow);
    bool isExistsFor(const detail::LKDBTable& table, const std::vector<LKDBValue>& values);
    bool insertFor(const detail::LKDBTable& table, const std::vector<LKDBValue>& values,
        const detail::LKDBInsertHooks& hooks);
    bool updateFor(const detail::LKDBTable& table, std::vector<LKDBValue> values);
    bool upsertFor(const detail::LKDBTable& table, std::vector<LKDBValue> values, const detail::LKDBInsertHooks& hooks);
    bool deleteFor(const detail::LKDBTable& table, const std::vector<LKDBValue>& values);

    const std::shared_ptr<FMDatabaseQueue> queue_;
};

} // namespace platform
