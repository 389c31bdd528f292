#pragma once

// The worker threads behind every non-main dispatch queue and operation queue. It grows when all
// its threads are busy, since queue items may block (the login library sends synchronously on a
// global queue), and its threads live for the whole process.

#include "platform/dispatch/Process.h"

namespace platform::detail {

class WorkerPool {
public:
    static WorkerPool& shared();
    // A job of a process that has ended by the time a thread takes it is dropped unrun; jobs still
    // waiting when their process ends are dropped then.
    void submit(OwnedTask job);

private:
    WorkerPool() = default;
    void workerLoop();
};

} // namespace platform::detail
