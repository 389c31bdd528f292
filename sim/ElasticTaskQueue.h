#pragma once

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace sim {

// The HTTP library serves each connection on one thread from accept to close, and its own pool
// starts all its threads at once and keeps them. This queue starts a thread whenever no thread is
// free, up to `maxThreads`, and a thread idle for a moment ends: a server at rest holds none but
// its listener, and a busy one (a page watching the screen holds a thread for its stream) still
// gets up to the cap.
class ElasticTaskQueue final : public httplib::TaskQueue {
public:
    explicit ElasticTaskQueue(size_t maxThreads)
        : maxThreads_(std::max<size_t>(1, maxThreads))
    {
    }
    ~ElasticTaskQueue() override { shutdown(); }

    void enqueue(std::function<void()> fn) override
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(fn));
        if (idle_ >= jobs_.size() || threads_ >= maxThreads_) {
            ready_.notify_one();
            return;
        }
        ++threads_;
        // Detached: `shutdown` waits until every thread has left `work`, which touches nothing of
        // the queue after its last unlock.
        std::thread([this] { work(); }).detach();
    }

    void shutdown() override
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        ready_.notify_all();
        gone_.wait(lock, [this] { return threads_ == 0; });
    }

private:
    static constexpr auto kIdleEnd = std::chrono::seconds(2);

    void work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (jobs_.empty()) {
                ++idle_;
                const bool woken = ready_.wait_for(lock, kIdleEnd, [this] { return stopping_ || !jobs_.empty(); });
                --idle_;
                if (!woken || (stopping_ && jobs_.empty()))
                    break;
            }
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
        --threads_;
        gone_.notify_all();
    }

    const size_t maxThreads_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable gone_;
    std::deque<std::function<void()>> jobs_;
    size_t threads_ = 0;
    size_t idle_ = 0;
    bool stopping_ = false;
};

} // namespace sim
