#pragma once

// The worker threads behind every non-main dispatch queue and operation queue. It grows when all
// its threads are busy, since queue items may block (the login library sends synchronously on a
// global queue), and its threads live for the whole process. Each job wakes at most one waiting
// worker, the one that started waiting last.
//
// A thread that is already running hands work on more cheaply than a sleeping worker can take it
// up: a job submitted from inside `runThenTakeBack` (a worker's job, or a delivery the URL loader
// runs on its own thread) that no worker has taken by the time that work returns is run right
// there, instead of waiting for the worker woken for it to be scheduled. The worker is still woken
// when the job is submitted, so a job the submitting work waits for never waits on that work;
// only a job that nothing waits for is held back without waking anyone (`submitHeld`), which
// spares the submitting work the wake, a few tens of microseconds on a virtual machine. A thread
// that holds jobs and then blocks must wake workers for them first, or a job it holds could never
// start: every blocking wait of the platform does so by making a `BlockingWait` (BlockingWait.h),
// the only caller of `wakeForHeldJobs`.

#include <functional>

#include "platform/dispatch/Process.h"

namespace platform {
class BlockingWait;
} // namespace platform

namespace platform::detail {

class WorkerPool {
public:
    static WorkerPool& shared();
    // A job of a process that has ended by the time a thread takes it is dropped unrun; jobs still
    // waiting when their process ends are dropped then.
    void submit(OwnedTask job);
    // For a job nothing waits for. Submitted from inside `runThenTakeBack`, it wakes no worker: the
    // work's thread runs it once the work returns, unless a worker that has come free meanwhile
    // takes it first, or the work starts waiting on one of the platform's waits, whose
    // `BlockingWait` wakes workers for it. A job the submitting work waits for by other means
    // would never start: such a job goes through `submit`. Anywhere else this is `submit`.
    void submitHeld(OwnedTask job);
    // Runs `work` on the calling thread, then runs here, in the order they were submitted, the jobs
    // `work` submitted that no worker has started meanwhile. Jobs those jobs submit are left to
    // the workers.
    void runThenTakeBack(const std::function<void()>& work);
    // Whether no job waits and no worker runs one: whatever was queued to the pool has run.
    static bool isIdleForTesting();

private:
    // The rule that a thread wakes workers for its held jobs before it blocks is kept in one
    // place: only a `BlockingWait` calls these.
    friend class platform::BlockingWait;
    // Wakes workers for the jobs the calling thread holds, as `submit` would have.
    void wakeForHeldJobs();
    // Whether the calling thread holds a job that no worker has been woken for.
    static bool holdsJobsHere();

    WorkerPool() = default;
    void workerLoop();
    void enqueue(OwnedTask job, bool wake);
};

} // namespace platform::detail
