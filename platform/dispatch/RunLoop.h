#pragma once

// The main run loop of the simulated phone: one per process, run by the main thread.
//
// Everything that touches views, controllers, timers and completion blocks runs here, in order:
// work posted with `post` and timers scheduled with `postAt`/`postAfter` form one queue ordered by
// due time and then by the order they were posted, so `async`, `after` and timers keep FIFO order
// among themselves. The loop is an asio `io_context`, so sockets owned by the application deliver
// their callbacks on the main thread too.
//
// Two clocks:
//  - real: wall time from the system clock, timers due on the steady clock;
//  - virtual (tests): time moves only through `advance`, which fires due timers in order of their
//    due time, running everything they post before moving on.
// `runUntil(predicate, timeout)` runs the loop until the predicate holds; its timeout is real time
// spent waiting (for worker threads, sockets), and reaching it is a failure the caller reports.
//
//   auto& loop = platform::RunLoop::main();
//   loop.useVirtualClockForTesting();
//   loop.postAfter(1.5, [&] { fired = true; });
//   loop.advance(1.5);   // fired == true

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace asio {
class io_context;
} // namespace asio

namespace platform {

class RunLoop {
public:
    using Task = std::function<void()>;
    using TimerId = std::uint64_t;

    // The process's main run loop. The first thread to ask becomes its main thread; `run` and
    // `runUntil` rebind it to the thread that drives the loop.
    static RunLoop& main();

    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Clock.
    double now() const; // wall time, seconds since 1970
    double monotonicNow() const; // seconds on a clock that never goes back; timers run on it
    bool isVirtualClock() const;
    // Switches to a virtual clock whose wall time starts at `wallStart` (seconds since 1970).
    void useVirtualClockForTesting(double wallStart = 1767225600.0 /* 2026-01-01 00:00 UTC */);
    void useRealClock();
    // Moves the wall clock only, as a person setting the device's date would; timers and the
    // monotonic clock are not affected. Virtual clock only.
    void setWallClockForTesting(double wallNow);
    // Virtual clock only: moves time forward by `seconds`, firing every timer that falls due on
    // the way at its own due time, and running all work that is ready.
    void advance(double seconds);

    // Work. Thread-safe; `postAt` takes a time on the monotonic clock.
    void post(Task task);
    TimerId postAt(double monotonicDue, Task task);
    TimerId postAfter(double delaySeconds, Task task);
    // Cancels a timer that has not run yet; harmless for one that ran or an unknown id.
    void cancel(TimerId id);

    bool isMainThread() const;
    void bindToCurrentThread();

    // Running.
    void run(); // until stop()
    void stop(); // thread-safe
    // Runs the loop until `predicate` holds (checked after every piece of work) or `timeoutSeconds`
    // of real time pass. Answers whether the predicate held.
    bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds = 10.0);
    // Runs everything that is ready now, without waiting.
    void runPending();
    // True when no work is ready to run and no timer is due now.
    bool isIdle() const;
    // Due time (monotonic) of the earliest pending item, or a negative value when none.
    double nextDueTime() const;
    // Drops all pending work and timers and switches to a fresh virtual clock: each test starts
    // from an empty loop.
    void resetForTesting(double wallStart = 1767225600.0);

    asio::io_context& ioContext();

private:
    RunLoop();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Debug-build check for objects confined to the main queue.
#ifndef NDEBUG
#define FL_ASSERT_MAIN_THREAD() ::platform::detail::assertMainThread(__FILE__, __LINE__)
#else
#define FL_ASSERT_MAIN_THREAD() ((void)0)
#endif

namespace detail {
void assertMainThread(const char* file, int line);
} // namespace detail

} // namespace platform
