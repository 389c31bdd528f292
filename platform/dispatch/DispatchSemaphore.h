#pragma once

// A counting semaphore with the platform's semantics: `wait` takes one unit or blocks (real time)
// until one is signalled or the time-out passes.

#include <memory>
#include <mutex>

#include "platform/dispatch/BlockingCondition.h"

namespace platform {

class DispatchSemaphore {
public:
    static std::shared_ptr<DispatchSemaphore> create(long value);

    // Answers true when a waiter was woken.
    bool signal();
    // Answers true when a unit was taken, false on time-out; a negative timeout waits for ever.
    bool wait(double timeoutSeconds = -1);

private:
    explicit DispatchSemaphore(long value)
        : value_(value)
    {
    }
    std::mutex mutex_;
    detail::BlockingCondition available_;
    long value_ = 0;
    long waiters_ = 0;
};

using dispatch_semaphore_t = std::shared_ptr<DispatchSemaphore>;
dispatch_semaphore_t dispatch_semaphore_create(long value);
long dispatch_semaphore_signal(const dispatch_semaphore_t& semaphore);
// Answers 0 on success, non-zero on time-out.
long dispatch_semaphore_wait(const dispatch_semaphore_t& semaphore, double timeoutSeconds);

} // namespace platform
