/*
 * Checks the shared main run loop on its virtual clock. Blocks from dispatch_async,
 * dispatch_after, NSTimer and delayed perform requests wait in one queue, and advance and
 * runPending run them by due time, with equal due times running in post order. A scheduled timer
 * is held by the loop and holds its target until it is invalidated. Other cases cover waiting for
 * work posted from another thread, a runUntil timeout, the real clock, and an exception thrown by
 * posted work going to the uncaught-exception hook.
 */
#include "platform/dispatch/RunLoop.h"
#include "harness/HangGuard.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/dispatch/PerformRequests.h"
#include "platform/dispatch/UncaughtException.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

class RunLoopTest : public ::testing::Test {
protected:
    // The loop is one shared object, so it is reset before each test and again after it, and no
    // timer or queued block carries over to the next test.
    void SetUp() override { loop().resetForTesting(); }
    void TearDown() override { loop().resetForTesting(); }
    static RunLoop& loop() { return RunLoop::main(); }
    // Posted blocks append tags here, so one vector comparison checks the order in which they ran.
    std::vector<std::string> log;
};

TEST_F(RunLoopTest, MainQueueIsFifoAcrossAsyncAfterAndTimers)
{
    // Items due at the same moment run in the order they were posted, whatever their kind.
    dispatch_async(dispatch_get_main_queue(), [&] { log.push_back("async1"); });
    dispatch_after(0.5, dispatch_get_main_queue(), [&] { log.push_back("after1"); });
    auto timer = NSTimer::scheduledTimerWithTimeInterval(
        0.5, nullptr, [&](NSTimer&) { log.push_back("timer"); }, false);
    dispatch_after(0.5, dispatch_get_main_queue(), [&] { log.push_back("after2"); });
    dispatch_after(0, dispatch_get_main_queue(), [&] { log.push_back("after0"); });
    dispatch_async(dispatch_get_main_queue(), [&] { log.push_back("async2"); });
    // This runs the three blocks due at time 0 in post order (after0 has zero delay, so it sits
    // between the two asyncs), then the three due at 0.5 in post order, with the timer between the
    // two afters it was scheduled between.
    loop().advance(0.5);
    EXPECT_EQ(log, (std::vector<std::string> { "async1", "after0", "async2", "after1", "timer", "after2" }));
}

TEST_F(RunLoopTest, WorkPostedFromWorkRunsAfterWorkAlreadyQueued)
{
    dispatch_async(dispatch_get_main_queue(), [&] {
        log.push_back("a");
        // Posted while a runs, so it queues behind b, and runPending still reaches it before it
        // returns.
        dispatch_async(dispatch_get_main_queue(), [&] { log.push_back("c"); });
    });
    dispatch_async(dispatch_get_main_queue(), [&] { log.push_back("b"); });
    loop().runPending();
    EXPECT_EQ(log, (std::vector<std::string> { "a", "b", "c" }));
}

TEST_F(RunLoopTest, RepeatingTimerFiresAtEachIntervalOnTheVirtualClock)
{
    double start = loop().monotonicNow();
    std::vector<double> firedAt;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(
        1800, nullptr, [&](NSTimer&) { firedAt.push_back(loop().monotonicNow() - start); }, true);
    loop().advance(1799);
    EXPECT_TRUE(firedAt.empty());
    // This reaches 3601 and passes 1800 and 3600, and the repeat counts from the due time, so the
    // fires are exactly 1800 apart.
    loop().advance(3601 - 1799);
    EXPECT_EQ(firedAt, (std::vector<double> { 1800, 3600 }));
    timer->invalidate();
}

TEST_F(RunLoopTest, TimersOfDifferentIntervalsInterleaveInDueOrder)
{
    auto a = NSTimer::scheduledTimerWithTimeInterval(
        60, nullptr, [&](NSTimer&) { log.push_back("60@" + std::to_string(int(loop().monotonicNow()))); }, true);
    // Taken after a is scheduled, but the virtual clock only moves under advance, so both timers
    // count from this base.
    double base = loop().monotonicNow();
    auto b = NSTimer::scheduledTimerWithTimeInterval(
        10, nullptr, [&](NSTimer&) { log.push_back("10@" + std::to_string(int(loop().monotonicNow()))); }, true);
    loop().advance(125);
    std::vector<std::string> expected;
    // Up to 125 the 10-second timer is due at 10 through 120 and the 60-second one at 60 and 120.
    // On those ties a runs first because it was scheduled first.
    for (int t = 10; t <= 125; t += 10) {
        if (t % 60 == 0)
            expected.push_back("60@" + std::to_string(int(base) + t));
        expected.push_back("10@" + std::to_string(int(base) + t));
    }
    EXPECT_EQ(log, expected);
    a->invalidate();
    b->invalidate();
}

TEST_F(RunLoopTest, FireRunsNowWithoutMovingTheSchedule)
{
    int count = 0;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(
        10, nullptr, [&](NSTimer&) { ++count; }, true);
    double dateBefore = timer->fireDate();
    loop().advance(4);
    // Fired by hand at time 4, the callback runs but the due time stays at 10, so advancing 6 more
    // gives the second call.
    timer->fire();
    EXPECT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(timer->fireDate(), dateBefore);
    loop().advance(6);
    EXPECT_EQ(count, 2);
    timer->invalidate();
}

TEST_F(RunLoopTest, InvalidatedTimerNeverFiresAndReleasesItsTarget)
{
    int count = 0;
    auto target = std::make_shared<int>(7);
    std::weak_ptr<int> weakTarget = target;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(
        5, target, [&](NSTimer&) { ++count; }, true);
    target.reset();
    EXPECT_FALSE(weakTarget.expired()) << "a scheduled timer keeps its target alive";
    loop().advance(5);
    EXPECT_EQ(count, 1);
    // Invalidating drops the timer's hold on the target, which was its last owner. After that,
    // neither passing due times nor fire() runs the callback.
    timer->invalidate();
    EXPECT_TRUE(weakTarget.expired());
    EXPECT_FALSE(timer->isValid());
    loop().advance(100);
    timer->fire();
    EXPECT_EQ(count, 1);
}

TEST_F(RunLoopTest, OneShotTimerInvalidatesItselfAndTheLoopKeepsItAlive)
{
    int count = 0;
    // The returned owner is dropped at once, so only the loop's reference keeps the timer alive
    // until its single fire, after which it invalidates and the loop lets it go.
    std::weak_ptr<NSTimer> weakTimer = NSTimer::scheduledTimerWithTimeInterval(
        2, nullptr, [&](NSTimer&) { ++count; }, false);
    EXPECT_FALSE(weakTimer.expired()) << "the run loop holds a scheduled timer";
    loop().advance(3);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(weakTimer.expired());
}

TEST_F(RunLoopTest, FireDatePausesAndResumes)
{
    int count = 0;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(
        10, nullptr, [&](NSTimer&) { ++count; }, true);
    timer->setFireDate(NSTimer::distantFuture);
    loop().advance(100);
    EXPECT_EQ(count, 0);
    // A fire date of now makes the paused timer due at once. advance(0) runs due work without
    // moving the clock, and the next repeat counts 10 from here.
    timer->setFireDate(loop().now());
    loop().advance(0);
    EXPECT_EQ(count, 1);
    loop().advance(10);
    EXPECT_EQ(count, 2);
    timer->invalidate();
}

TEST_F(RunLoopTest, WallClockChangeDoesNotMoveTimers)
{
    int count = 0;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(
        10, nullptr, [&](NSTimer&) { ++count; }, false);
    // The wall clock goes back a day, but the timer is due by the monotonic clock, so it still
    // fires after advance(10).
    loop().setWallClockForTesting(loop().now() - 86400);
    loop().advance(10);
    EXPECT_EQ(count, 1);
}

TEST_F(RunLoopTest, CancelledPerformRequestsNeverRunAndReleaseTheTarget)
{
    auto target = std::make_shared<int>(1);
    std::weak_ptr<int> weakTarget = target;
    performSelectorAfterDelay(
        target, "hide", [&] { log.push_back("hide"); }, 1);
    performSelectorAfterDelay(
        target, "show", [&] { log.push_back("show"); }, 1);
    // Matches target and selector, so only hide is dropped and show, on the same target, still
    // runs.
    cancelPreviousPerformRequestsWithTargetSelector(target.get(), "hide");
    loop().advance(2);
    EXPECT_EQ(log, (std::vector<std::string> { "show" }));

    performSelectorAfterDelay(
        target, "hide", [&] { log.push_back("late"); }, 1);
    // Requests are matched by the target's address, so the key is read before the last outside
    // owner goes.
    const void* key = target.get();
    target.reset();
    EXPECT_FALSE(weakTarget.expired());
    // Cancelling drops the pending request, and with it the only remaining owner, so the target is
    // freed here.
    cancelPreviousPerformRequestsWithTarget(key);
    EXPECT_TRUE(weakTarget.expired());
    loop().advance(2);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(RunLoopTest, RunUntilWaitsForWorkPostedFromAnotherThread)
{
    bool arrived = false;
    std::thread worker([&] { dispatch_async(dispatch_get_main_queue(), [&] { arrived = true; }); });
    EXPECT_TRUE(fieldlark::test::runUntil([&] { return arrived; }));
    worker.join();
}

TEST_F(RunLoopTest, RunUntilReportsTimeoutAsFailure)
{
    // The limit under test, not a hang guard: a short one keeps the test short.
    EXPECT_FALSE(loop().runUntil([] { return false; }, 0.05));
}

TEST_F(RunLoopTest, RealClockTimersFire)
{
    // Leaves the virtual clock, so the 0.01 s delay passes by real waiting under runUntil instead
    // of by advance.
    loop().useRealClock();
    bool fired = false;
    loop().postAfter(0.01, [&] { fired = true; });
    EXPECT_TRUE(fieldlark::test::runUntil([&] { return fired; }));
}

TEST_F(RunLoopTest, ExceptionInPostedWorkGoesToTheHookAndTheLoopGoesOn)
{
    std::string caught;
    // The hook gets an exception_ptr, and rethrowing it is how the message is read.
    setUncaughtExceptionHook([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            caught = ex.what();
        }
    });
    dispatch_async(dispatch_get_main_queue(), [] { throw std::runtime_error("boom"); });
    dispatch_async(dispatch_get_main_queue(), [&] { log.push_back("after"); });
    loop().runPending();
    // Cleared before the checks, so no later work calls a hook that refers to this test's locals.
    setUncaughtExceptionHook(nullptr);
    EXPECT_EQ(caught, "boom");
    EXPECT_EQ(log, (std::vector<std::string> { "after" }));
}

} // namespace
