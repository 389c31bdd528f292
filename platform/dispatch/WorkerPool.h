#pragma once

// The worker threads behind every non-main dispatch queue and operation queue. It grows when all
// its threads are busy, since queue items may block (the login library sends synchronously on a
// global queue), and its threads live for the whole process.

#include <functional>

namespace platform::detail {

class WorkerPool {
public:
    static WorkerPool& shared();
    void submit(std::function<void()> job);

private:
    WorkerPool() = default;
    void workerLoop();
};

} // namespace platform::detail
