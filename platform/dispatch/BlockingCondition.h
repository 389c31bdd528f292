#pragma once

// The condition variable the platform's waits block on. Its waits are std::condition_variable's,
// each first checking that the calling thread may block (BlockingWait::assertMayBlock), so a wait
// built on it without a BlockingWait is stopped in debug builds before it can hang.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <source_location>
#include <utility>

#include "platform/dispatch/BlockingWait.h"

namespace platform::detail {

class BlockingCondition {
public:
    void notifyOne() { condition_.notify_one(); }
    void notifyAll() { condition_.notify_all(); }

    template <typename Predicate>
    void wait(std::unique_lock<std::mutex>& lock, Predicate done,
        std::source_location where = std::source_location::current())
    {
        BlockingWait::assertMayBlock(where);
        condition_.wait(lock, std::move(done));
    }
    // Answers whether `done` held before `seconds` of real time passed.
    template <typename Predicate>
    bool waitFor(std::unique_lock<std::mutex>& lock, double seconds, Predicate done,
        std::source_location where = std::source_location::current())
    {
        BlockingWait::assertMayBlock(where);
        return condition_.wait_for(lock, std::chrono::duration<double>(seconds), std::move(done));
    }

private:
    std::condition_variable condition_;
};

} // namespace platform::detail
