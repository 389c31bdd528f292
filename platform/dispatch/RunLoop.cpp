#include "platform/dispatch/RunLoop.h"

#include "platform/dispatch/DebugCheck.h"
#include "platform/dispatch/DroppedTask.h"
#include "platform/dispatch/Process.h"

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

double systemWallNow()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Items are ordered by due time, then by the order they were posted.
using ItemKey = std::pair<double, std::uint64_t>;

} // namespace

struct RunLoop::Impl {
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> workGuard { asio::make_work_guard(io) };
    asio::steady_timer realTimer { io };
    SteadyClock::time_point steadyOrigin = SteadyClock::now();

    mutable std::mutex mutex;
    std::map<ItemKey, detail::OwnedTask> items;
    std::unordered_map<TimerId, ItemKey> keysById;
    std::uint64_t nextSeq = 1;
    bool wakePosted = false;
    bool virtualClock = false;
    double virtualMonotonic = 0;
    double virtualWallOffset = 0; // wall = monotonic + offset
    std::atomic<std::thread::id> mainThread { std::this_thread::get_id() };
    double realTimerDue = -1;

    double monotonicNowLocked() const
    {
        if (virtualClock)
            return virtualMonotonic;
        return std::chrono::duration<double>(SteadyClock::now() - steadyOrigin).count();
    }

    // Runs, one at a time, every item due by now. Items posted meanwhile that are due run too,
    // in their order. An item of a process that has ended is dropped instead.
    void drainReady()
    {
        for (;;) {
            detail::OwnedTask item;
            {
                std::lock_guard lock(mutex);
                if (items.empty())
                    break;
                auto first = items.begin();
                if (first->first.first > monotonicNowLocked())
                    break;
                item = std::move(first->second);
                keysById.erase(first->first.second);
                items.erase(first);
            }
            // An exception raised by the item must not unwind io_context::run: `run` hands it to
            // the platform's uncaught-exception path.
            if (!item.isDropped())
                item.run();
        }
    }

    // Everything waiting for `process`, taken out under the lock and destroyed by the caller.
    std::vector<detail::OwnedTask> takeWorkOf(const Process& process)
    {
        std::vector<detail::OwnedTask> taken;
        std::lock_guard lock(mutex);
        for (auto it = items.begin(); it != items.end();) {
            if (it->second.owner.get() == &process) {
                keysById.erase(it->first.second);
                taken.push_back(std::move(it->second));
                it = items.erase(it);
            } else {
                ++it;
            }
        }
        return taken;
    }

    // Real clock: arms the one asio timer for the earliest future item.
    void armRealTimer()
    {
        double due;
        {
            std::lock_guard lock(mutex);
            if (virtualClock || items.empty())
                return;
            due = items.begin()->first.first;
            if (realTimerDue >= 0 && realTimerDue <= due)
                return;
            realTimerDue = due;
        }
        realTimer.expires_at(
            steadyOrigin + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(due)));
        realTimer.async_wait([this](const std::error_code& error) {
            if (error)
                return;
            {
                std::lock_guard lock(mutex);
                realTimerDue = -1;
            }
            drainReady();
            armRealTimer();
        });
    }

    void wake()
    {
        {
            std::lock_guard lock(mutex);
            if (wakePosted)
                return;
            wakePosted = true;
        }
        asio::post(io, [this] {
            {
                std::lock_guard lock(mutex);
                wakePosted = false;
            }
            drainReady();
            armRealTimer();
        });
    }

    TimerId insert(double due, Task task)
    {
        detail::OwnedTask item = detail::OwnedTask::capture(std::move(task));
        // Work an ended process queues (from a worker that was still running) never runs; its id
        // stays unknown, so cancelling it is harmless. What it holds is let go of on the main
        // thread: here when this is the main thread, on the loop's next turn otherwise.
        if (item.isDropped() && std::this_thread::get_id() != mainThread.load()) {
            detail::releaseDroppedTask(std::move(item));
            std::lock_guard lock(mutex);
            return nextSeq++;
        }
        TimerId id;
        bool needsWake = true;
        {
            std::lock_guard lock(mutex);
            id = nextSeq++;
            if (item.isDropped())
                return id; // let go of once the lock is released
            ItemKey key { due, id };
            items.emplace(key, std::move(item));
            keysById.emplace(id, key);
            // A timer due after the one the loop is already armed for (a load's time-out, made
            // with every request) changes nothing the loop must act on now, so the main thread is
            // not woken for it; on the virtual clock only `advance` runs timers anyway.
            if (due > monotonicNowLocked() && (virtualClock || (realTimerDue >= 0 && realTimerDue <= due)))
                needsWake = false;
        }
        if (needsWake)
            wake();
        return id;
    }
};

RunLoop& RunLoop::main()
{
    // Never destroyed: worker threads may still post to it while the process exits.
    static RunLoop* loop = [] {
        auto* made = new RunLoop();
        Process::addEndListener([](Process& process) {
            // Destroyed here, outside the loop's lock: captures may post or cancel in turn.
            std::vector<detail::OwnedTask> dropped = RunLoop::main().impl_->takeWorkOf(process);
        });
        return made;
    }();
    return *loop;
}

RunLoop::RunLoop()
    : impl_(std::make_unique<Impl>())
{
}

RunLoop::~RunLoop() = default;

double RunLoop::now() const
{
    std::lock_guard lock(impl_->mutex);
    if (impl_->virtualClock)
        return impl_->virtualMonotonic + impl_->virtualWallOffset;
    return systemWallNow();
}

double RunLoop::monotonicNow() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->monotonicNowLocked();
}

bool RunLoop::isVirtualClock() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->virtualClock;
}

void RunLoop::useVirtualClockForTesting(double wallStart)
{
    std::lock_guard lock(impl_->mutex);
    if (!impl_->virtualClock) {
        // A whole number keeps sums of whole-second intervals exact in tests.
        impl_->virtualMonotonic = std::ceil(impl_->monotonicNowLocked());
        impl_->virtualClock = true;
    }
    impl_->virtualWallOffset = wallStart - impl_->virtualMonotonic;
}

void RunLoop::useRealClock()
{
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->virtualClock)
            return;
        impl_->virtualClock = false;
        // Keep the monotonic clock continuous so pending timers keep their distance.
        impl_->steadyOrigin = SteadyClock::now()
            - std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(impl_->virtualMonotonic));
        impl_->realTimerDue = -1;
    }
    impl_->wake();
}

void RunLoop::setWallClockForTesting(double wallNow)
{
    std::lock_guard lock(impl_->mutex);
    if (impl_->virtualClock)
        impl_->virtualWallOffset = wallNow - impl_->virtualMonotonic;
}

void RunLoop::advance(double seconds)
{
    double target;
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->virtualClock)
            return;
        target = impl_->virtualMonotonic + (seconds > 0 ? seconds : 0);
    }
    runPending();
    for (;;) {
        {
            std::lock_guard lock(impl_->mutex);
            if (impl_->items.empty() || impl_->items.begin()->first.first > target)
                break;
            double due = impl_->items.begin()->first.first;
            if (due > impl_->virtualMonotonic)
                impl_->virtualMonotonic = due;
        }
        runPending();
    }
    {
        std::lock_guard lock(impl_->mutex);
        if (target > impl_->virtualMonotonic)
            impl_->virtualMonotonic = target;
    }
    runPending();
}

void RunLoop::post(Task task)
{
    double due = monotonicNow();
    impl_->insert(due, std::move(task));
}

RunLoop::TimerId RunLoop::postAt(double monotonicDue, Task task)
{
    return impl_->insert(monotonicDue, std::move(task));
}

RunLoop::TimerId RunLoop::postAfter(double delaySeconds, Task task)
{
    if (!(delaySeconds > 0))
        delaySeconds = 0;
    return impl_->insert(monotonicNow() + delaySeconds, std::move(task));
}

void RunLoop::cancel(TimerId id)
{
    detail::OwnedTask dropped;
    {
        std::lock_guard lock(impl_->mutex);
        auto found = impl_->keysById.find(id);
        if (found == impl_->keysById.end())
            return;
        auto item = impl_->items.find(found->second);
        if (item != impl_->items.end()) {
            dropped = std::move(item->second);
            impl_->items.erase(item);
        }
        impl_->keysById.erase(found);
    }
    // `dropped` is destroyed here, outside the lock: its captures may post or cancel in turn.
}

bool RunLoop::isMainThread() const { return impl_->mainThread.load() == std::this_thread::get_id(); }

void RunLoop::bindToCurrentThread() { impl_->mainThread = std::this_thread::get_id(); }

void RunLoop::run()
{
    bindToCurrentThread();
    impl_->io.restart();
    impl_->wake();
    impl_->io.run();
}

void RunLoop::stop() { impl_->io.stop(); }

bool RunLoop::runUntil(const std::function<bool()>& predicate, double timeoutSeconds)
{
    bindToCurrentThread();
    impl_->io.restart();
    const auto deadline = SteadyClock::now()
        + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(timeoutSeconds));
    for (;;) {
        impl_->io.poll();
        impl_->drainReady();
        if (predicate())
            return true;
        auto nowSteady = SteadyClock::now();
        if (nowSteady >= deadline)
            return false;
        auto wait = deadline - nowSteady;
        const auto slice = std::chrono::milliseconds(50);
        if (wait > slice)
            wait = slice;
        impl_->armRealTimer();
        impl_->io.run_one_for(wait);
        if (impl_->io.stopped())
            impl_->io.restart();
    }
}

void RunLoop::runPending()
{
    impl_->io.restart();
    impl_->io.poll();
    impl_->drainReady();
    impl_->io.poll();
}

bool RunLoop::isIdle() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->items.empty() || impl_->items.begin()->first.first > impl_->monotonicNowLocked();
}

double RunLoop::nextDueTime() const
{
    std::lock_guard lock(impl_->mutex);
    if (impl_->items.empty())
        return -1;
    return impl_->items.begin()->first.first;
}

void RunLoop::resetForTesting(double wallStart)
{
    std::map<ItemKey, detail::OwnedTask> dropped;
    {
        std::lock_guard lock(impl_->mutex);
        dropped.swap(impl_->items);
        impl_->keysById.clear();
    }
    dropped.clear();
    {
        std::lock_guard lock(impl_->mutex);
        impl_->virtualMonotonic = std::ceil(impl_->virtualMonotonic);
    }
    bindToCurrentThread();
    useVirtualClockForTesting(wallStart);
    runPending();
}

asio::io_context& RunLoop::ioContext() { return impl_->io; }

namespace detail {
void releaseDroppedTask(OwnedTask dropped)
{
    if (!dropped.task || RunLoop::main().isMainThread())
        return;
    // Posted as work of no application, so that it is not dropped in turn; the task's captures are
    // destroyed with its own process current, as the process's end destroys what it drops.
    Process::Scope outsideAnyApplication(nullptr);
    RunLoop::main().post([owner = std::move(dropped.owner), task = std::move(dropped.task)]() mutable {
        Process::Scope scope(owner);
        task = nullptr;
    });
}

void assertMainThread(const char* file, int line)
{
    if (!RunLoop::main().isMainThread())
        failDebugCheck(file, static_cast<unsigned>(line), "main-queue object used off the main thread");
}
} // namespace detail

} // namespace platform
