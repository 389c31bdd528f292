/*
 * Tests the dispatch layer: serial and global DispatchQueue with the dispatch_* wrappers,
 * DispatchGroup, DispatchSemaphore, NSOperationQueue and its main-queue form, and dispatch_once.
 * The test thread is the main thread. Main-queue work runs only when a test pumps RunLoop::main(),
 * through runPending, advance on its virtual clock, or the harness's runUntil. Blocking waits
 * carry timeouts, so a deadlock fails a test instead of hanging it.
 */
#include "platform/dispatch/DispatchQueue.h"
#include "harness/HangGuard.h"
#include "platform/dispatch/DispatchGroup.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform;

namespace {

class DispatchQueueTest : public ::testing::Test {
protected:
    // Resetting before and after each test keeps main-queue blocks left by one test from running
    // inside another's loop pumping.
    void SetUp() override { RunLoop::main().resetForTesting(); }
    void TearDown() override { RunLoop::main().resetForTesting(); }
};

TEST_F(DispatchQueueTest, SyncOntoTheQueueOneIsOnRunsInline)
{
    auto queue = dispatch_queue_create("serial", DISPATCH_QUEUE_SERIAL);
    auto done = DispatchSemaphore::create(0);
    std::atomic<int> steps = 0;
    dispatch_async(queue, [&] {
        EXPECT_TRUE(queue->isCurrent());
        // A sync onto the queue already running this block runs inline rather than waiting on
        // itself, so steps becomes 1 and then 2.
        dispatch_sync(queue, [&] { steps = 1; });
        steps = steps + 1;
        done->signal();
    });
    ASSERT_TRUE(done->wait(10));
    EXPECT_EQ(steps, 2);

    bool ranInline = false;
    // The test thread is the main thread, so this runs at once without pumping the loop.
    dispatch_sync(dispatch_get_main_queue(), [&] { ranInline = true; });
    EXPECT_TRUE(ranInline) << "a sync to the main queue from the main thread runs inline";
}

TEST_F(DispatchQueueTest, SerialQueueRunsItemsOneAtATimeInOrder)
{
    auto queue = DispatchQueue::create("order");
    std::vector<int> seen;
    std::atomic<int> concurrent = 0;
    std::atomic<bool> overlapped = false;
    for (int i = 0; i < 200; ++i) {
        // seen is written without a lock, which holds up only while items never overlap, the same
        // thing the concurrent counter checks.
        queue->async([&, i] {
            if (++concurrent > 1)
                overlapped = true;
            seen.push_back(i);
            --concurrent;
        });
    }
    // An empty sync returns after every earlier item has run, acting as a barrier before the
    // checks.
    queue->sync([] {});
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(seen[i], i);
    EXPECT_FALSE(overlapped);
}

// Every worker of the pool (64 at most) waiting on one serial queue: a waiter runs the queue's
// blocks itself, so the queue never needs a worker that cannot come.
TEST_F(DispatchQueueTest, WorkersWaitingOnASerialQueueRunItsBlocksWhenThePoolIsFull)
{
    constexpr int kWorkers = 64;
    auto queue = DispatchQueue::create("starved");
    auto finished = DispatchSemaphore::create(0);
    std::mutex gate;
    std::condition_variable allIn;
    int started = 0;
    std::atomic<int> ran = 0;
    for (int i = 0; i < kWorkers; ++i) {
        dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&] {
            {
                // Hold every worker until the pool is full (or as full as it gets).
                std::unique_lock lock(gate);
                // The last worker to arrive wakes the rest; the others wait at most kHangGuard, so
                // a pool smaller than 64 still moves on.
                if (++started == kWorkers)
                    allIn.notify_all();
                else
                    allIn.wait_for(lock, fieldlark::test::kHangGuard, [&] { return started == kWorkers; });
            }
            // Every worker now waits on the same serial queue. With no free worker left, the
            // queue's blocks can only run on the waiting threads themselves.
            queue->sync([&] { ++ran; });
            finished->signal();
        });
    }
    for (int i = 0; i < kWorkers; ++i)
        ASSERT_TRUE(finished->wait(30)) << "only " << i << " of the waiting workers got their block run";
    EXPECT_EQ(ran, kWorkers);
}

TEST_F(DispatchQueueTest, WorkerSyncToMainRunsOnTheMainThread)
{
    std::thread::id mainId = std::this_thread::get_id();
    std::thread::id ranOn;
    std::atomic<bool> finished = false;
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT), [&] {
        // The worker blocks until the main loop runs this block; runUntil pumps that loop on the
        // test thread, so the block runs on mainId's thread.
        dispatch_sync(dispatch_get_main_queue(), [&] { ranOn = std::this_thread::get_id(); });
        finished = true;
    });
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return finished.load(); }));
    EXPECT_EQ(ranOn, mainId);
}

TEST_F(DispatchQueueTest, AfterOnAWorkerQueueFollowsTheVirtualClock)
{
    std::atomic<bool> ran = false;
    auto queue = DispatchQueue::create("delayed");
    // The delay is counted on the virtual clock, not in real time.
    queue->after(30, [&] { ran = true; });
    RunLoop::main().advance(29);
    // Drains the queue, so anything already due would have run before the check.
    queue->sync([] {});
    EXPECT_FALSE(ran);
    // Reaching 30 makes the block due; runUntil then waits for a worker to run it.
    RunLoop::main().advance(1);
    EXPECT_TRUE(fieldlark::test::runUntil([&] { return ran.load(); }));
}

TEST_F(DispatchQueueTest, CurrentQueueIsKnownInsideItsItems)
{
    auto queue = DispatchQueue::create("who");
    std::shared_ptr<DispatchQueue> seen;
    queue->sync([&] { seen = DispatchQueue::current(); });
    EXPECT_EQ(seen, queue);
    // Outside any queue's item, the test thread counts as on the main queue.
    EXPECT_EQ(DispatchQueue::current(), DispatchQueue::mainQueue());
    EXPECT_FALSE(queue->isCurrent());
}

TEST_F(DispatchQueueTest, GroupNotifiesOnceAllWorkLeft)
{
    auto group = dispatch_group_create();
    std::atomic<int> done = 0;
    bool notified = false;
    for (int i = 0; i < 5; ++i)
        dispatch_group_async(group, dispatch_get_global_queue(0), [&] { ++done; });
    // This manual member keeps the group from emptying after the five blocks finish.
    dispatch_group_enter(group);
    dispatch_group_notify(group, dispatch_get_main_queue(), [&] { notified = true; });
    // The five blocks have left; the entered member has not, so nothing may have been posted.
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return done.load() == 5; }));
    // Runs whatever main-queue blocks are posted; the notify must not be among them yet.
    RunLoop::main().runPending();
    EXPECT_FALSE(notified);
    dispatch_group_leave(group);
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return notified; }));
    EXPECT_EQ(done, 5);
    // An empty group's wait with a zero timeout returns 0 at once.
    EXPECT_EQ(dispatch_group_wait(group, 0), 0);
}

TEST_F(DispatchQueueTest, SemaphoreWaitTimesOutThenSucceeds)
{
    auto semaphore = dispatch_semaphore_create(0);
    // With a count of zero, a 0.01 timeout expires and returns non-zero.
    EXPECT_NE(dispatch_semaphore_wait(semaphore, 0.01), 0);
    std::thread signaller([&] { dispatch_semaphore_signal(semaphore); });
    EXPECT_EQ(dispatch_semaphore_wait(semaphore, DISPATCH_TIME_FOREVER), 0);
    signaller.join();
    // A negative starting count is refused with nullptr.
    EXPECT_EQ(DispatchSemaphore::create(-1), nullptr);
}

TEST_F(DispatchQueueTest, CancellingAnOperationQueueLeavesTheRunningOperationAlone)
{
    auto queue = NSOperationQueue::create();
    // One at a time, so the second operation stays queued behind the first.
    queue->setMaxConcurrentOperationCount(1);
    auto started = DispatchSemaphore::create(0);
    auto release = DispatchSemaphore::create(0);
    std::atomic<bool> firstFinished = false, secondRan = false;
    auto first = queue->addOperationWithBlock([&] {
        started->signal();
        release->wait();
        firstFinished = true;
    });
    auto second = queue->addOperationWithBlock([&] { secondRan = true; });
    ASSERT_TRUE(started->wait(10));
    // Only queued operations are marked cancelled; the running first one finishes once released.
    queue->cancelAllOperations();
    EXPECT_FALSE(first->isCancelled());
    EXPECT_TRUE(second->isCancelled());
    release->signal();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(firstFinished);
    EXPECT_FALSE(secondRan);
    // A cancelled queued operation ends as finished without its block running, so the count drops
    // to zero.
    EXPECT_TRUE(second->isFinished());
    EXPECT_EQ(queue->operationCount(), 0);
}

TEST_F(DispatchQueueTest, MainOperationQueueRunsOnTheLoop)
{
    bool ran = false;
    NSOperationQueue::mainQueue()->addOperationWithBlock([&] {
        EXPECT_TRUE(RunLoop::main().isMainThread());
        ran = true;
    });
    EXPECT_TRUE(fieldlark::test::runUntil([&] { return ran; }));
}

TEST_F(DispatchQueueTest, AnOperationRunsOnTheAddingThreadOnlyWhenItsQueueWouldStartItAtOnce)
{
    // The adding thread stands for the URL loader's, which is neither the main thread nor a worker.
    const struct {
        const char* name;
        bool mainQueue;
        bool busy; // a one-at-a-time queue with an operation still running
        bool expectHere;
    } cases[] = {
        { "free queue", false, false, true },
        { "busy one-at-a-time queue", false, true, false },
        { "main queue", true, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto queue = c.mainQueue ? NSOperationQueue::mainQueue() : NSOperationQueue::create();
        if (!c.mainQueue)
            queue->setMaxConcurrentOperationCount(1);
        auto release = DispatchSemaphore::create(0);
        auto started = DispatchSemaphore::create(0);
        std::atomic<bool> firstDone = false;
        if (c.busy) {
            queue->addOperationWithBlock([&] {
                started->signal();
                release->wait();
                firstDone = true;
            });
            ASSERT_TRUE(started->wait(10));
        }
        std::atomic<bool> ran = false;
        std::atomic<bool> ranHere = false;
        std::atomic<bool> ranWhileBusy = false;
        // The adding thread lives until the operation has run, so no worker can reuse its id.
        auto added = DispatchSemaphore::create(0);
        auto adderMayEnd = DispatchSemaphore::create(0);
        std::atomic<bool> ranBeforeAddReturned = false;
        std::thread adder([&] {
            const auto adding = std::this_thread::get_id();
            queue->addOperationWithBlockRunningHereIfFree([&, adding] {
                ranHere = std::this_thread::get_id() == adding;
                // Records whether this operation overlapped the first one still held on release.
                ranWhileBusy = c.busy && !firstDone;
                ran = true;
            });
            // Read right after the adding call, this is true only if the block ran inline during
            // that call.
            ranBeforeAddReturned = ran.load();
            added->signal();
            adderMayEnd->wait(10);
        });
        ASSERT_TRUE(added->wait(10));
        EXPECT_EQ(ranBeforeAddReturned.load(), c.expectHere) << "ran before the adding call returned";
        release->signal();
        // A main-queue operation needs the loop pumped; a private queue can simply be waited on.
        if (c.mainQueue)
            EXPECT_TRUE(fieldlark::test::runUntil([&] { return ran.load(); }));
        else
            queue->waitUntilAllOperationsAreFinished();
        adderMayEnd->signal();
        adder.join();
        EXPECT_TRUE(ran);
        EXPECT_EQ(ranHere.load(), c.expectHere);
        EXPECT_FALSE(ranWhileBusy) << "a one-at-a-time queue ran two operations at once";
        EXPECT_EQ(queue->operationCount(), 0);
    }
}

TEST_F(DispatchQueueTest, OnceRunsOnce)
{
    static dispatch_once_t once;
    int count = 0;
    for (int i = 0; i < 3; ++i)
        dispatch_once(once, [&] { ++count; });
    EXPECT_EQ(count, 1);
}

} // namespace

namespace {

TEST(NSOperationQueueMainTest, OperationDroppedByALoopResetDoesNotBlockTheQueue)
{
    // No fixture here, so each test resets the loop itself.
    RunLoop::main().resetForTesting();
    bool first = false, second = false;
    NSOperationQueue::mainQueue()->addOperationWithBlock([&] { first = true; });
    // The posted operation is dropped before it runs. The queue must forget it too, or as a
    // one-at-a-time queue it would hold back every later operation.
    RunLoop::main().resetForTesting();
    EXPECT_EQ(NSOperationQueue::mainQueue()->operationCount(), 0);
    NSOperationQueue::mainQueue()->addOperationWithBlock([&] { second = true; });
    EXPECT_TRUE(fieldlark::test::runUntil([&] { return second; }));
    EXPECT_FALSE(first);
}

TEST(NSOperationQueueMainTest, AnOperationAddedFromAWorkerIsFinishedOnceItHasRun)
{
    // The main queue runs one operation at a time, so an operation still counted as running after
    // its block has run holds back the next one. The thread that added it must not be what keeps
    // it counted: a test that lets the clock run on right after would miss the next operation.
    RunLoop::main().resetForTesting();
    auto queue = NSOperationQueue::mainQueue();
    // Many rounds to catch the race between the adding thread's return and the main loop.
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::atomic<bool> ran = false;
        std::thread adder([&] { queue->addOperationWithBlock([&] { ran = true; }); });
        ASSERT_TRUE(fieldlark::test::runUntil([&] { return ran.load(); }));
        bool next = false;
        queue->addOperationWithBlock([&] { next = true; });
        // next must run within this same pump; if the first operation were still counted as
        // running, next would stay held.
        RunLoop::main().runPending();
        // Joining only after the check means the adder thread's exit cannot be what marked the
        // first operation finished.
        adder.join();
        ASSERT_TRUE(next);
    }
}

} // namespace
