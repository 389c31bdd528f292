#pragma once

// The one way the platform blocks a thread until another thread has done something.
//
// A worker's job, and a delivery the URL loader runs on its own thread, may hold jobs back for
// later (WorkerPool::submitHeld, DispatchQueue::asyncAfterCurrentItem): they wake no worker and
// run on the same thread once the work returns. Should that thread block on something one of
// those jobs does, nothing would ever start the job, and the wait would hang. So every blocking
// wait of the platform (a semaphore, a group, a `sync`, an operation queue's wait, a synchronous
// load) makes a BlockingWait on its stack right before it blocks and keeps it until it is woken:
// making one wakes workers for the jobs the thread holds.
//
//     bool DispatchGroup::wait(double timeoutSeconds)
//     {
//         BlockingWait blocking;
//         std::unique_lock lock(mutex_);
//         return emptied_.waitFor(lock, timeoutSeconds, [&] { return count_ == 0; });
//     }
//
// The primitives those waits block on (BlockingCondition; the synchronous load's poll) call
// `assertMayBlock` right before they block. In builds with assertions (no NDEBUG: the Debug and
// sanitizer builds) it stops the program, naming the rule and the place, when the thread blocks
// with no BlockingWait alive on it, or while it holds a job it held back after its BlockingWait
// was made. The first is checked whether or not the thread holds anything, so a wait written
// without the type fails the first test that runs it, not only one that happens to hold a job.

#include <source_location>

namespace platform {

class BlockingWait {
public:
    // Wakes workers for the jobs the calling thread holds.
    BlockingWait();
    ~BlockingWait();
    BlockingWait(const BlockingWait&) = delete;
    BlockingWait& operator=(const BlockingWait&) = delete;

    // Called by a blocking primitive right before it blocks the calling thread.
    static void assertMayBlock(std::source_location where = std::source_location::current())
    {
#ifndef NDEBUG
        checkMayBlock(where);
#else
        (void)where;
#endif
    }

private:
    static void checkMayBlock(std::source_location where);
};

} // namespace platform
