#include "platform/libs/FMDatabaseQueue.h"

#include "platform/dispatch/DispatchQueue.h"

#include <optional>
#include <string>

namespace platform {

std::shared_ptr<FMDatabaseQueue> FMDatabaseQueue::databaseQueueWithPath(std::filesystem::path path)
{
    return std::shared_ptr<FMDatabaseQueue>(new FMDatabaseQueue(std::move(path)));
}

FMDatabaseQueue::FMDatabaseQueue(std::filesystem::path path)
    : path_(std::move(path))
    , queue_(DispatchQueue::create("fmdb." + path_.filename().string()))
    , db_(FMDatabase::databaseWithPath(path_))
{
    // No other thread can reach the connection before the constructor returns.
    opened_ = db_->open();
}

// Every block ran while its caller, an owner, waited; with no owner left nothing can be running,
// so the connection closes here on whichever thread let go last.
FMDatabaseQueue::~FMDatabaseQueue() = default;

bool FMDatabaseQueue::isCurrent() const { return queue_->isCurrent(); }

void FMDatabaseQueue::inDatabase(const std::function<void(FMDatabase& db)>& block)
{
    queue_->sync([&] { block(*db_); });
}

Result<bool> FMDatabaseQueue::inTransaction(const std::function<void(FMDatabase& db, bool& rollback)>& block)
{
    std::optional<Result<bool>> outcome;
    inDatabase([&](FMDatabase& db) {
        const auto failure = [&db] {
            return NSError::errorWithDomain(FMDatabaseErrorDomain, db.lastErrorCode(),
                { { NSLocalizedDescriptionKey, db.lastErrorMessage() } });
        };
        const bool nested = db.isInTransaction();
        const std::string savepoint = "fmdb_savepoint_" + std::to_string(savepointDepth_);
        if (!(nested ? db.executeStatements("SAVEPOINT " + savepoint) : db.beginTransaction())) {
            outcome = failure();
            return;
        }
        // Undoing must not hide why: the error of the failed step stays the database's last one.
        const auto undo = [&] {
            const int code = db.lastErrorCode();
            std::string message = db.lastErrorMessage();
            if (nested)
                db.executeStatements("ROLLBACK TO " + savepoint + "; RELEASE " + savepoint);
            else
                db.rollback();
            if (code != 0)
                db.recordError(code, std::move(message));
        };
        ++savepointDepth_;
        bool rollback = false;
        try {
            block(db, rollback);
        } catch (...) {
            --savepointDepth_;
            undo();
            throw;
        }
        --savepointDepth_;
        if (rollback) {
            undo();
            outcome = false;
        } else if (nested ? db.executeStatements("RELEASE " + savepoint) : db.commit()) {
            outcome = true;
        } else {
            outcome = failure();
            undo();
        }
    });
    if (!outcome)
        return NSError::errorWithDomain(FMDatabaseErrorDomain, 0,
            { { NSLocalizedDescriptionKey, "the transaction's block did not run" } });
    return std::move(*outcome);
}

} // namespace platform
