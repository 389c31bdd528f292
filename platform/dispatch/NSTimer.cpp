#include "platform/dispatch/NSTimer.h"

#include "platform/dispatch/LiveObjects.h"
#include "platform/dispatch/Process.h"
#include "platform/dispatch/RunLoop.h"

#include <cmath>

namespace platform {

namespace {
// Scheduled timers, so an ending process's can be invalidated.
detail::LiveObjects<NSTimer>& scheduledTimers()
{
    static auto* timers = new detail::LiveObjects<NSTimer>();
    return *timers;
}
} // namespace

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double interval, std::shared_ptr<void> target,
    Block block, bool repeats)
{
    auto timer = timerWithTimeInterval(interval, std::move(target), std::move(block), repeats);
    timer->addToRunLoop();
    return timer;
}

std::shared_ptr<NSTimer> NSTimer::timerWithTimeInterval(double interval, std::shared_ptr<void> target, Block block,
    bool repeats)
{
    // The platform treats a non-positive interval as 0.1 ms.
    if (!(interval > 0))
        interval = 0.0001;
    return std::shared_ptr<NSTimer>(new NSTimer(interval, std::move(target), std::move(block), repeats));
}

NSTimer::NSTimer(double interval, std::shared_ptr<void> target, Block block, bool repeats)
    : interval_(interval)
    , repeats_(repeats)
    , target_(std::move(target))
    , block_(std::move(block))
{
    dueMonotonic_ = RunLoop::main().monotonicNow() + interval_;
}

NSTimer::~NSTimer() { scheduledTimers().remove(this); }

void NSTimer::addToRunLoop()
{
    if (!valid_ || scheduled_)
        return;
    scheduled_ = true;
    owner_ = Process::current();
    if (owner_) {
        static std::once_flag registered;
        std::call_once(registered, [] { Process::addEndListener(&NSTimer::invalidateTimersOf); });
        scheduledTimers().add(shared_from_this(), owner_.get());
    }
    scheduleAt(dueMonotonic_);
}

void NSTimer::invalidateTimersOf(Process& process)
{
    for (const auto& timer : scheduledTimers().liveFor(process))
        timer->invalidate();
}

void NSTimer::scheduleAt(double monotonicDue)
{
    auto& loop = RunLoop::main();
    if (timerId_)
        loop.cancel(timerId_);
    timerId_ = 0;
    dueMonotonic_ = monotonicDue;
    if (!valid_ || !scheduled_ || !std::isfinite(monotonicDue))
        return;
    // The run loop holds the timer strongly while it is scheduled, as the platform's does; the
    // firing is the scheduling process's work, whoever moves the fire date.
    auto self = shared_from_this();
    Process::Scope scope(owner_);
    timerId_ = loop.postAt(monotonicDue, [self] { self->timerFired(); });
}

void NSTimer::timerFired()
{
    timerId_ = 0;
    if (!valid_)
        return;
    if (repeats_) {
        // A late timer skips the firings it missed rather than bursting to catch up.
        double now = RunLoop::main().monotonicNow();
        double next = dueMonotonic_ + interval_;
        if (next <= now)
            next = dueMonotonic_ + interval_ * (std::floor((now - dueMonotonic_) / interval_) + 1);
        scheduleAt(next);
    }
    // Keep ourselves and the block alive through the call: the block may invalidate the timer.
    auto self = shared_from_this();
    auto block = block_;
    if (!repeats_)
        valid_ = false;
    if (block)
        block(*this);
    if (!repeats_)
        invalidate();
}

void NSTimer::fire()
{
    if (!valid_)
        return;
    auto self = shared_from_this();
    auto block = block_;
    if (block)
        block(*this);
    if (!repeats_)
        invalidate();
}

void NSTimer::invalidate()
{
    valid_ = false;
    if (timerId_) {
        RunLoop::main().cancel(timerId_);
        timerId_ = 0;
    }
    scheduledTimers().remove(this);
    // Releasing the target and block here is what breaks a target-owns-timer cycle.
    auto target = std::move(target_);
    auto block = std::move(block_);
    target_.reset();
    block_ = nullptr;
}

double NSTimer::fireDate() const
{
    auto& loop = RunLoop::main();
    if (!std::isfinite(dueMonotonic_))
        return distantFuture;
    return loop.now() + (dueMonotonic_ - loop.monotonicNow());
}

void NSTimer::setFireDate(double wallDate)
{
    if (!valid_)
        return;
    auto& loop = RunLoop::main();
    double due = wallDate >= distantFuture ? INFINITY : loop.monotonicNow() + (wallDate - loop.now());
    if (!scheduled_) {
        dueMonotonic_ = due;
        return;
    }
    scheduleAt(due);
}

} // namespace platform
