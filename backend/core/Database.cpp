#include "backend/core/Database.h"

#include "backend/core/Schema.h"

#include <SQLiteCpp/Exception.h>

#include <string>

namespace backend {

BackendResult<std::shared_ptr<Database>> Database::open(const std::filesystem::path& file)
{
    try {
        auto db = std::make_unique<SQLite::Database>(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Foreign-key enforcement is a setting of the connection, so it has to be switched on at
        // every open.
        db->exec("PRAGMA foreign_keys = ON");
        db->exec("PRAGMA journal_mode = WAL");
        db->exec("PRAGMA synchronous = NORMAL");
        // If a create statement throws, the uncommitted transaction rolls back, so no half-built
        // schema is left.
        SQLite::Transaction tx(*db);
        for (const auto& statement : Schema::createStatements())
            db->exec(statement);
        tx.commit();
        return std::shared_ptr<Database>(new Database(std::move(db)));
    } catch (const std::exception& e) {
        return BackendError { "cannot open database " + file.string() + ": " + e.what() };
    }
}

BackendResult<Done> Database::wipe()
{
    return transaction([](SQLite::Database& db) {
        for (const auto& table : Schema::tablesForWipe())
            db.exec("DELETE FROM " + table);
        return Done {};
    });
}

BackendResult<bool> Database::isEmpty()
{
    return run([](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT COUNT(*) FROM accounts");
        query.executeStep();
        return query.getColumn(0).getInt64() == 0;
    });
}

void keepNewestUploads(SQLite::Database& db, std::string_view uploadsTable, std::string_view eventsTable, int64_t keep)
{
    // The seq of the newest upload that goes; nothing goes while there are `keep` or fewer.
    const std::string cutoff = "(SELECT seq FROM " + std::string(uploadsTable) + " ORDER BY seq DESC LIMIT 1 OFFSET ?)";
    // Events are deleted first. If the uploads went first, the cutoff would be computed again over
    // the remaining uploads and would miss the old events.
    SQLite::Statement oldEvents(db, "DELETE FROM " + std::string(eventsTable) + " WHERE upload <= " + cutoff);
    oldEvents.bind(1, keep);
    oldEvents.exec();
    SQLite::Statement oldUploads(db, "DELETE FROM " + std::string(uploadsTable) + " WHERE seq <= " + cutoff);
    oldUploads.bind(1, keep);
    oldUploads.exec();
}

} // namespace backend
