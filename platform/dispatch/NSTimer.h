#pragma once

// Run-loop timers. A scheduled timer is held by the main run loop until it is invalidated (a
// non-repeating timer invalidates itself after it fires), and it keeps its target alive until
// then, as the platform's timers do: an object that owns a repeating timer must invalidate it to
// be released. Fire dates are wall-clock dates (seconds since 1970); setting one far in the future
// pauses the timer and setting it to now resumes it.
//
// A timer belongs to the process that scheduled it: it fires with that process current, and is
// invalidated (its target and block released) when that process ends.
//
//   timer_ = NSTimer::scheduledTimerWithTimeInterval(1800, self, [](NSTimer&) { ... }, true);

#include <functional>
#include <memory>

namespace platform {

class Process;

class NSTimer : public std::enable_shared_from_this<NSTimer> {
public:
    using Block = std::function<void(NSTimer&)>;
    static constexpr double distantFuture = 64092211200.0; // 4001-01-01

    // Creates a timer and schedules it on the main run loop.
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(double interval, std::shared_ptr<void> target,
        Block block, bool repeats);
    // Creates a timer that runs only once added with `addToRunLoop`.
    static std::shared_ptr<NSTimer> timerWithTimeInterval(double interval, std::shared_ptr<void> target, Block block,
        bool repeats);

    ~NSTimer();
    NSTimer(const NSTimer&) = delete;
    NSTimer& operator=(const NSTimer&) = delete;

    void addToRunLoop();
    // Runs the block now. The schedule of a repeating timer does not move; a non-repeating timer
    // is invalidated, as after a regular firing.
    void fire();
    void invalidate();
    bool isValid() const { return valid_; }
    double timeInterval() const { return interval_; }
    bool repeats() const { return repeats_; }
    double fireDate() const;
    void setFireDate(double wallDate);
    const std::shared_ptr<void>& target() const { return target_; }

private:
    NSTimer(double interval, std::shared_ptr<void> target, Block block, bool repeats);
    void scheduleAt(double monotonicDue);
    void timerFired();
    static void invalidateTimersOf(Process& process);

    double interval_ = 0;
    bool repeats_ = false;
    bool valid_ = true;
    bool scheduled_ = false;
    double dueMonotonic_ = 0;
    unsigned long long timerId_ = 0;
    std::shared_ptr<void> target_;
    Block block_;
    std::shared_ptr<Process> owner_;
};

} // namespace platform
