/*
 * Keeps a business clock as either a fixed reading or an offset from the system clock, both
 * guarded by one mutex.
 */
#include "backend/core/ServerClock.h"

#include <chrono>

namespace backend {

int64_t ServerClock::systemNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t ServerClock::nowMs() const
{
    std::lock_guard lock(mutex_);
    return frozen_ ? frozenAtMs_ : systemNowMs() + offsetMs_;
}

void ServerClock::set(int64_t nowMs, Frozen frozen)
{
    std::lock_guard lock(mutex_);
    frozen_ = frozen == Frozen::Yes;
    frozenAtMs_ = nowMs;
    // Both readings are recorded. Example: set(1000, No) at system time 5000 gives an offset of
    // -4000, so 200 ms later nowMs reads 1200.
    offsetMs_ = nowMs - systemNowMs();
}

void ServerClock::advance(int64_t deltaMs)
{
    std::lock_guard lock(mutex_);
    // Both are moved, so advance works whether the clock is frozen or running.
    frozenAtMs_ += deltaMs;
    offsetMs_ += deltaMs;
}

void ServerClock::reset()
{
    std::lock_guard lock(mutex_);
    frozen_ = false;
    offsetMs_ = 0;
}

bool ServerClock::isFrozen() const
{
    std::lock_guard lock(mutex_);
    return frozen_;
}

int64_t ServerClock::offsetMs() const
{
    std::lock_guard lock(mutex_);
    return offsetMs_;
}

} // namespace backend
