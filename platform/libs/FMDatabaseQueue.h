#pragma once

// One database connection that any thread may use: every block runs on the queue's own serial
// dispatch queue, one at a time, and the caller waits for it. A block that uses the queue again
// from inside runs at once (it is already on the queue), so helpers built on the queue may call
// each other.
//
// The connection is opened when the queue is made. A file that cannot be opened or holds no
// SQLite database leaves the connection closed: blocks still run and every operation of the
// database they get fails with an error value, and the file is not touched.
//
// Blocks queued by an application run as that application's work: once its process has ended they
// are dropped unrun, and the caller's wait ends at once. The connection closes when the last owner
// lets go of the queue; since every block runs while its caller waits, nothing is running on it
// then, so closing takes no queue turn and cannot deadlock whichever thread drops it.
//
//   auto queue = FMDatabaseQueue::databaseQueueWithPath(file);
//   queue->inTransaction([&](FMDatabase& db, bool& rollback) {
//       rollback = !db.executeUpdate("DELETE FROM t WHERE owner = ?", { owner });
//   });

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/foundation/Result.h"
#include "platform/libs/FMDatabase.h"

namespace platform {

class DispatchQueue;

inline constexpr char FMDatabaseErrorDomain[] = "FMDatabase";

class FMDatabaseQueue {
public:
    static std::shared_ptr<FMDatabaseQueue> databaseQueueWithPath(std::filesystem::path path);

    ~FMDatabaseQueue();
    FMDatabaseQueue(const FMDatabaseQueue&) = delete;
    FMDatabaseQueue& operator=(const FMDatabaseQueue&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Whether the connection opened; fixed when the queue is made.
    bool isOpen() const { return opened_; }

    // Runs `block` on the queue and waits for it.
    void inDatabase(const std::function<void(FMDatabase& db)>& block);
    // Runs `block` on the queue inside a transaction, committed unless the block sets `rollback`.
    // Inside a transaction already (a block of this queue asking again), the block runs in a
    // savepoint of the outer transaction instead. Answers true when committed, false when rolled
    // back as the block asked, and an error of the domain "FMDatabase" (SQLite's code and text)
    // when the transaction could not begin or commit (it is rolled back then) or the block did not
    // run. A block that throws is rolled back and its exception goes on to the queue's
    // uncaught-exception path.
    Result<bool> inTransaction(const std::function<void(FMDatabase& db, bool& rollback)>& block);
    // Whether the calling thread is running a block of this queue.
    bool isCurrent() const;

private:
    explicit FMDatabaseQueue(std::filesystem::path path);

    const std::filesystem::path path_;
    const std::shared_ptr<DispatchQueue> queue_;
    std::unique_ptr<FMDatabase> db_;
    bool opened_ = false;
    // Names the savepoints of nested transactions; touched only on the queue.
    int savepointDepth_ = 0;
};

} // namespace platform
