#include "platform/dispatch/WorkerPool.h"

#include "platform/dispatch/UncaughtException.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform::detail {

namespace {
constexpr int kMaxThreads = 64;

struct PoolState {
    std::mutex mutex;
    std::condition_variable hasJob;
    std::deque<std::function<void()>> jobs;
    int threads = 0;
    int idle = 0;
};

PoolState& state()
{
    // Never destroyed: detached workers wait on it until the process ends.
    static PoolState* s = new PoolState();
    return *s;
}
} // namespace

WorkerPool& WorkerPool::shared()
{
    static WorkerPool* pool = new WorkerPool();
    return *pool;
}

void WorkerPool::submit(std::function<void()> job)
{
    auto& s = state();
    bool spawn = false;
    {
        std::lock_guard lock(s.mutex);
        s.jobs.push_back(std::move(job));
        if (s.idle < static_cast<int>(s.jobs.size()) && s.threads < kMaxThreads) {
            ++s.threads;
            ++s.idle;
            spawn = true;
        }
    }
    if (spawn)
        std::thread([this] { workerLoop(); }).detach();
    s.hasJob.notify_one();
}

void WorkerPool::workerLoop()
{
    auto& s = state();
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(s.mutex);
            s.hasJob.wait(lock, [&] { return !s.jobs.empty(); });
            job = std::move(s.jobs.front());
            s.jobs.pop_front();
            --s.idle;
        }
        try {
            job();
        } catch (...) {
            reportUncaughtException(std::current_exception());
        }
        job = nullptr;
        std::lock_guard lock(s.mutex);
        ++s.idle;
    }
}

} // namespace platform::detail
