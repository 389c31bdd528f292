#include "platform/dispatch/BlockingWait.h"

#include "platform/dispatch/DebugCheck.h"
#include "platform/dispatch/WorkerPool.h"

namespace platform {

namespace {
// BlockingWaits alive on this thread.
thread_local int blockingWaitsAliveHere = 0;
} // namespace

BlockingWait::BlockingWait()
{
    detail::WorkerPool::shared().wakeForHeldJobs();
    ++blockingWaitsAliveHere;
}

BlockingWait::~BlockingWait() { --blockingWaitsAliveHere; }

void BlockingWait::checkMayBlock(std::source_location where)
{
    if (blockingWaitsAliveHere == 0) {
        detail::failDebugCheck(where.file_name(), where.line(),
            "a thread blocks with no BlockingWait alive on it: every blocking wait of the platform makes one "
            "right before it blocks, which starts the jobs the thread holds back, or the wait can hang "
            "(BlockingWait.h)");
    }
    if (detail::WorkerPool::holdsJobsHere()) {
        detail::failDebugCheck(where.file_name(), where.line(),
            "a thread blocks holding a job it held back after its BlockingWait was made: nothing can start "
            "that job until the wait ends; make the BlockingWait right before blocking (BlockingWait.h)");
    }
}

} // namespace platform
