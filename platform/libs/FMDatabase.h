#pragma once

// One connection to an SQLite database file: statements with bound values, result rows and
// transactions. Every failure is a value: an operation answers false (or no result set), and
// `lastErrorCode`/`lastErrorMessage` say why until the next operation; nothing throws.
//
// A connection is not thread-safe. Use it from one thread at a time, normally through an
// FMDatabaseQueue, which runs all access on one serial queue. Prepared statements are kept per
// SQL text and reused, so a query asked again costs only its binding and its steps; a result set
// (FMResultSet) borrows its statement until it is closed or destroyed; closing the connection
// ends every result set still open.
//
//   auto db = FMDatabase::databaseWithPath(file);
//   if (!db->open())
//       return NSLog("cannot open: %@", db->lastErrorMessage());
//   db->executeUpdate("INSERT INTO t (name, age) VALUES (?, ?)", { std::string("o'brien"), 42LL });
//   if (auto rows = db->executeQuery("SELECT name FROM t WHERE age > ?", { 40LL }))
//       while (rows->next())
//           use(rows->stringForColumnIndex(0));

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace SQLite {
class Database;
} // namespace SQLite

namespace platform {

class FMResultSet;

// A value bound to a `?` placeholder or read from a column: NULL, integer, real or text.
using FMDatabaseValue = std::variant<std::nullptr_t, long long, double, std::string>;

namespace detail {
struct FMStatement;
} // namespace detail

class FMDatabase {
public:
    // A connection to `path`, not yet open.
    static std::unique_ptr<FMDatabase> databaseWithPath(std::filesystem::path path);

    ~FMDatabase();
    FMDatabase(const FMDatabase&) = delete;
    FMDatabase& operator=(const FMDatabase&) = delete;

    const std::filesystem::path& databasePath() const { return path_; }

    // Opens the file, creating it when missing. False when it cannot be opened or does not hold
    // an SQLite database; such a file is left as it is.
    bool open();
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Runs one statement that returns no rows, its `?` placeholders bound in order. The number of
    // arguments must match the number of placeholders.
    bool executeUpdate(std::string_view sql, const std::vector<FMDatabaseValue>& arguments = {});
    // Runs one query; null when it cannot be prepared or bound.
    std::unique_ptr<FMResultSet> executeQuery(std::string_view sql, const std::vector<FMDatabaseValue>& arguments = {});
    // Runs several statements separated by semicolons, none with placeholders.
    bool executeStatements(std::string_view sql);

    bool beginTransaction();
    bool commit();
    bool rollback();
    bool isInTransaction() const;

    long long lastInsertRowId() const;
    // Rows changed by the last statement.
    int changes() const;

    bool tableExists(std::string_view tableName);
    // The table's column names in order; empty for a missing table.
    std::vector<std::string> columnNamesOfTable(std::string_view tableName);

    bool hadError() const { return lastErrorCode_ != 0; }
    int lastErrorCode() const { return lastErrorCode_; }
    const std::string& lastErrorMessage() const { return lastErrorMessage_; }

private:
    friend class FMResultSet;
    friend class FMDatabaseQueue;
    explicit FMDatabase(std::filesystem::path path);

    // A prepared statement for `sql` with `arguments` bound, ready to step; null on failure (the
    // error recorded).
    std::shared_ptr<detail::FMStatement> preparedStatement(std::string_view sql,
        const std::vector<FMDatabaseValue>& arguments);
    bool requireOpen();
    void clearError();
    void recordError(int code, std::string message);
    void recordConnectionError();

    std::filesystem::path path_;
    std::unique_ptr<SQLite::Database> db_;
    std::unordered_map<std::string, std::shared_ptr<detail::FMStatement>> cachedStatements_;
    // Every statement handed out, cached or not, so that closing finalises them all first.
    std::vector<std::weak_ptr<detail::FMStatement>> liveStatements_;
    int lastErrorCode_ = 0;
    std::string lastErrorMessage_;
};

} // namespace platform
