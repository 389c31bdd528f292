#include "platform/libs/FMDatabase.h"

#include "platform/libs/FMDatabaseDetail.h"
#include "platform/libs/FMResultSet.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace platform {

namespace {
// Statements kept for reuse; past this many, the idle ones are let go. Our callers build their SQL
// from a handful of fixed texts, so the bound only matters for a caller that does not.
constexpr std::size_t kCachedStatementLimit = 128;
// Another connection to the same file (a second helper, the analytics library's own) may hold a
// write lock for a moment; waiting for it beats failing the write.
constexpr int kBusyTimeoutMilliseconds = 5000;

void bindValue(SQLite::Statement& statement, int index, const FMDatabaseValue& value)
{
    std::visit(
        [&](const auto& bound) {
            using Bound = std::decay_t<decltype(bound)>;
            if constexpr (std::is_same_v<Bound, std::nullptr_t>)
                statement.bind(index);
            else if constexpr (std::is_same_v<Bound, long long>)
                statement.bind(index, static_cast<std::int64_t>(bound));
            else
                statement.bind(index, bound);
        },
        value);
}
} // namespace

std::unique_ptr<FMDatabase> FMDatabase::databaseWithPath(std::filesystem::path path)
{
    return std::unique_ptr<FMDatabase>(new FMDatabase(std::move(path)));
}

FMDatabase::FMDatabase(std::filesystem::path path)
    : path_(std::move(path))
{
}

FMDatabase::~FMDatabase() { close(); }

bool FMDatabase::open()
{
    if (db_)
        return true;
    clearError();
    try {
        auto db = std::make_unique<SQLite::Database>(path_, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
            kBusyTimeoutMilliseconds);
        // SQLite reads the file only when first asked; a file that is no database fails here,
        // before anything could be written to it.
        db->exec("SELECT count(*) FROM sqlite_master");
        db_ = std::move(db);
        return true;
    } catch (const SQLite::Exception& error) {
        recordError(error.getErrorCode(), error.what());
    } catch (const std::exception& error) {
        recordError(SQLITE_CANTOPEN, error.what());
    }
    return false;
}

void FMDatabase::close()
{
    for (const auto& weak : liveStatements_) {
        if (auto statement = weak.lock())
            statement->statement.reset();
    }
    liveStatements_.clear();
    cachedStatements_.clear();
    db_.reset();
}

bool FMDatabase::requireOpen()
{
    if (db_)
        return true;
    recordError(SQLITE_MISUSE, "the database is not open");
    return false;
}

void FMDatabase::clearError()
{
    lastErrorCode_ = 0;
    lastErrorMessage_.clear();
}

void FMDatabase::recordError(int code, std::string message)
{
    lastErrorCode_ = code != 0 ? code : SQLITE_ERROR;
    lastErrorMessage_ = std::move(message);
}

void FMDatabase::recordConnectionError()
{
    recordError(db_ ? db_->getErrorCode() : SQLITE_MISUSE, db_ ? db_->getErrorMsg() : "the database is not open");
}

std::shared_ptr<detail::FMStatement> FMDatabase::preparedStatement(std::string_view sql,
    const std::vector<FMDatabaseValue>& arguments)
{
    clearError();
    if (!requireOpen())
        return nullptr;
    try {
        std::shared_ptr<detail::FMStatement> entry;
        auto cached = cachedStatements_.find(std::string(sql));
        if (cached != cachedStatements_.end() && !cached->second->inUse && cached->second->statement) {
            entry = cached->second;
            entry->statement->tryReset();
        } else {
            entry = std::make_shared<detail::FMStatement>();
            entry->statement.emplace(*db_, std::string(sql));
            std::erase_if(liveStatements_, [](const auto& weak) { return weak.expired(); });
            liveStatements_.push_back(entry);
            if (cached == cachedStatements_.end()) {
                if (cachedStatements_.size() >= kCachedStatementLimit)
                    std::erase_if(cachedStatements_, [](const auto& item) { return !item.second->inUse; });
                cachedStatements_.emplace(std::string(sql), entry);
            }
        }
        SQLite::Statement& statement = *entry->statement;
        if (statement.getBindParameterCount() != static_cast<int>(arguments.size())) {
            recordError(SQLITE_RANGE,
                std::to_string(arguments.size()) + " values for " + std::to_string(statement.getBindParameterCount())
                    + " placeholders");
            return nullptr;
        }
        for (std::size_t i = 0; i < arguments.size(); ++i)
            bindValue(statement, static_cast<int>(i) + 1, arguments[i]);
        entry->inUse = true;
        return entry;
    } catch (const SQLite::Exception& error) {
        recordError(error.getErrorCode(), error.what());
    } catch (const std::exception& error) {
        recordError(SQLITE_ERROR, error.what());
    }
    return nullptr;
}

bool FMDatabase::executeUpdate(std::string_view sql, const std::vector<FMDatabaseValue>& arguments)
{
    auto entry = preparedStatement(sql, arguments);
    if (!entry)
        return false;
    SQLite::Statement& statement = *entry->statement;
    const int result = statement.tryExecuteStep();
    // A statement that answers a row (a pragma setting a value) has done its work too.
    const bool done = result == SQLITE_DONE || result == SQLITE_ROW;
    if (!done)
        recordConnectionError();
    statement.tryReset();
    entry->inUse = false;
    return done;
}

std::unique_ptr<FMResultSet> FMDatabase::executeQuery(std::string_view sql,
    const std::vector<FMDatabaseValue>& arguments)
{
    auto entry = preparedStatement(sql, arguments);
    if (!entry)
        return nullptr;
    return std::unique_ptr<FMResultSet>(new FMResultSet(*this, std::move(entry)));
}

bool FMDatabase::executeStatements(std::string_view sql)
{
    clearError();
    if (!requireOpen())
        return false;
    if (db_->tryExec(std::string(sql).c_str()) != SQLITE_OK) {
        recordConnectionError();
        return false;
    }
    return true;
}

bool FMDatabase::beginTransaction()
{
    // Immediate: the write lock is taken now, so another connection cannot make the transaction
    // fail half-way.
    return executeStatements("BEGIN IMMEDIATE");
}

bool FMDatabase::commit() { return executeStatements("COMMIT"); }

bool FMDatabase::rollback() { return executeStatements("ROLLBACK"); }

bool FMDatabase::isInTransaction() const { return db_ && sqlite3_get_autocommit(db_->getHandle()) == 0; }

long long FMDatabase::lastInsertRowId() const { return db_ ? db_->getLastInsertRowid() : 0; }

int FMDatabase::changes() const { return db_ ? db_->getChanges() : 0; }

bool FMDatabase::tableExists(std::string_view tableName)
{
    auto rows
        = executeQuery("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", { std::string(tableName) });
    return rows && rows->next();
}

std::vector<std::string> FMDatabase::columnNamesOfTable(std::string_view tableName)
{
    std::vector<std::string> names;
    // The table-valued form takes the name as a bound value, so no name needs quoting.
    auto rows = executeQuery("SELECT name FROM pragma_table_info(?)", { std::string(tableName) });
    while (rows && rows->next())
        names.push_back(rows->stringForColumnIndex(0).value_or(""));
    return names;
}

} // namespace platform
