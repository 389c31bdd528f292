#pragma once

// The back-end's SQLite database: one connection, used by one thread at a time under a mutex.
//
// Every store reaches SQLite through `run` or `transaction`, which hold the lock, catch what
// SQLiteCpp throws and turn it into a `BackendError`, so no exception leaves the storage layer.
// A transaction that fails is rolled back, so a half-applied change never stays.

#include "backend/core/BackendError.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <type_traits>

namespace backend {

class Database {
public:
    static BackendResult<std::shared_ptr<Database>> open(const std::filesystem::path& file);

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    template <typename F>
    auto run(F&& fn) -> BackendResult<std::invoke_result_t<F, SQLite::Database&>>
    {
        std::lock_guard lock(mutex_);
        try {
            return fn(*db_);
        } catch (const std::exception& e) {
            return BackendError { std::string("database: ") + e.what() };
        }
    }

    template <typename F>
    auto transaction(F&& fn) -> BackendResult<std::invoke_result_t<F, SQLite::Database&>>
    {
        std::lock_guard lock(mutex_);
        try {
            SQLite::Transaction tx(*db_);
            auto value = fn(*db_);
            tx.commit();
            return value;
        } catch (const std::exception& e) {
            return BackendError { std::string("database: ") + e.what() };
        }
    }

    // Deletes every row of every table (the schema stays).
    BackendResult<Done> wipe();
    // True when no account exists yet.
    BackendResult<bool> isEmpty();

private:
    explicit Database(std::unique_ptr<SQLite::Database> db)
        : db_(std::move(db))
    {
    }

    std::mutex mutex_;
    std::unique_ptr<SQLite::Database> db_;
};

// A collector keeps only its newest `keep` uploads and the events they carried: deletes the older
// rows of `uploadsTable` (keyed by "seq") and the rows of `eventsTable` whose "upload" points at
// them. The table names are the caller's constants, never outside input. Call inside `run` or
// `transaction`.
void keepNewestUploads(SQLite::Database& db, std::string_view uploadsTable, std::string_view eventsTable, int64_t keep);

} // namespace backend
