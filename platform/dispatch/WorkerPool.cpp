#include "platform/dispatch/WorkerPool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::detail {

namespace {
constexpr int kMaxThreads = 64;

struct PoolState {
    std::mutex mutex;
    std::condition_variable hasJob;
    std::deque<OwnedTask> jobs;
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
    static WorkerPool* pool = [] {
        Process::addEndListener([](Process& process) {
            std::vector<OwnedTask> dropped;
            auto& s = state();
            std::lock_guard lock(s.mutex);
            for (auto it = s.jobs.begin(); it != s.jobs.end();) {
                if (it->owner.get() == &process) {
                    dropped.push_back(std::move(*it));
                    it = s.jobs.erase(it);
                } else {
                    ++it;
                }
            }
            // Dropped jobs are destroyed after the lock is let go (declared first, destroyed last).
        });
        return new WorkerPool();
    }();
    return *pool;
}

void WorkerPool::submit(OwnedTask job)
{
    if (job.isDropped())
        return;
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
        OwnedTask job;
        {
            std::unique_lock lock(s.mutex);
            s.hasJob.wait(lock, [&] { return !s.jobs.empty(); });
            job = std::move(s.jobs.front());
            s.jobs.pop_front();
            --s.idle;
        }
        if (!job.isDropped())
            job.run();
        job = {};
        std::lock_guard lock(s.mutex);
        ++s.idle;
    }
}

} // namespace platform::detail
