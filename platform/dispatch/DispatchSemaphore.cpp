#include "platform/dispatch/DispatchSemaphore.h"

#include "platform/dispatch/BlockingWait.h"

namespace platform {

std::shared_ptr<DispatchSemaphore> DispatchSemaphore::create(long value)
{
    if (value < 0)
        return nullptr; // the platform answers NULL for a negative start value
    return std::shared_ptr<DispatchSemaphore>(new DispatchSemaphore(value));
}

bool DispatchSemaphore::signal()
{
    std::lock_guard lock(mutex_);
    ++value_;
    bool woke = waiters_ > 0;
    available_.notifyOne();
    return woke;
}

bool DispatchSemaphore::wait(double timeoutSeconds)
{
    BlockingWait blocking;
    std::unique_lock lock(mutex_);
    ++waiters_;
    bool taken;
    if (timeoutSeconds < 0) {
        available_.wait(lock, [&] { return value_ > 0; });
        taken = true;
    } else {
        taken = available_.waitFor(lock, timeoutSeconds, [&] { return value_ > 0; });
    }
    --waiters_;
    if (taken)
        --value_;
    return taken;
}

dispatch_semaphore_t dispatch_semaphore_create(long value) { return DispatchSemaphore::create(value); }
long dispatch_semaphore_signal(const dispatch_semaphore_t& semaphore) { return semaphore->signal() ? 1 : 0; }
long dispatch_semaphore_wait(const dispatch_semaphore_t& semaphore, double timeoutSeconds)
{
    return semaphore->wait(timeoutSeconds) ? 0 : 1;
}

} // namespace platform
