/*
 * Tests the shared worker pool's runThenTakeBack. Jobs submitted during the work that no worker
 * has taken are run by the submitting thread after the work returns, and jobs given through
 * submitHeld stay with that thread. WorkerPoolTakeBackBlockade occupies every worker, so any job
 * the tests submit can only run by being taken back, which makes the thread and order observable.
 * Further cases check that each job runs exactly once when workers race the submitter, that the
 * platform's waits call a worker for jobs the waiting thread holds, and how asyncAfterCurrentItem
 * and concurrent queues place their items.
 */
#include "platform/dispatch/WorkerPool.h"

#include "harness/HangGuard.h"
#include "platform/dispatch/DispatchGroup.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/RunLoop.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace platform;
using platform::detail::OwnedTask;
using platform::detail::WorkerPool;

namespace {

// Holds every worker the pool can have (64) until released, so that nothing but the thread that
// submitted a job can run it.
class WorkerPoolTakeBackBlockade {
public:
    // waitUntilAllHeld succeeds only when this many blockade jobs are running at the same time,
    // each on a worker of its own.
    static constexpr int kWorkers = 64;

    WorkerPoolTakeBackBlockade()
    {
        for (int i = 0; i < kWorkers; ++i) {
            // Each job captures this, which is why release waits for every job to leave before the
            // blockade is destroyed.
            WorkerPool::shared().submit(OwnedTask::unowned([this] {
                std::unique_lock lock(mutex_);
                ++held_;
                changed_.notify_all();
                // Bounded by the hang guard, so a blockade that is never released still frees its
                // workers in the end.
                changed_.wait_for(lock, fieldlark::test::kHangGuard, [&] { return released_; });
                --held_;
                changed_.notify_all();
            }));
        }
    }
    // Releasing in the destructor frees the workers even when a failed assertion ends the test
    // early.
    ~WorkerPoolTakeBackBlockade() { release(); }

    bool waitUntilAllHeld()
    {
        std::unique_lock lock(mutex_);
        // Returns false if not every worker picked up a job within the hang guard. The tests treat
        // that as fatal, because a free worker would spoil their checks.
        return changed_.wait_for(lock, fieldlark::test::kHangGuard, [&] { return held_ == kWorkers; });
    }
    void release()
    {
        std::unique_lock lock(mutex_);
        released_ = true;
        changed_.notify_all();
        // Waits until every job has finished its wait and handed back its worker.
        changed_.wait_for(lock, fieldlark::test::kHangGuard, [&] { return held_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // The number of jobs currently parked in the wait. Guarded by mutex_.
    int held_ = 0;
    // Set once by release. Every parked job waits for it.
    bool released_ = false;
};

TEST(WorkerPoolTest, AJobNoWorkerHasTakenRunsOnTheSubmittingThreadOnceItsWorkReturns)
{
    WorkerPoolTakeBackBlockade blockade;
    ASSERT_TRUE(blockade.waitUntilAllHeld());
    const auto here = std::this_thread::get_id();
    std::array<std::thread::id, 2> ranOn {};
    bool workReturned = false;
    std::array<bool, 2> ranAfterWork {};
    // runThenTakeBack returns only after the jobs it took back have run, so the checks below see
    // their results.
    WorkerPool::shared().runThenTakeBack([&] {
        for (int i = 0; i < 2; ++i) {
            WorkerPool::shared().submit(OwnedTask::unowned([&, i] {
                ranOn[i] = std::this_thread::get_id();
                ranAfterWork[i] = workReturned;
            }));
        }
        // Set last in the work, so a job that sees it true ran after the work returned.
        workReturned = true;
    });
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ranOn[i], here) << "every worker was held, so only the submitting thread could run it";
        EXPECT_TRUE(ranAfterWork[i]) << "a job taken back runs after the work that submitted it";
    }
}

TEST(WorkerPoolTest, AJobTheWorkWaitsForIsRunByAWorker)
{
    auto done = DispatchSemaphore::create(0);
    std::atomic<int> runs = 0;
    bool waited = false;
    WorkerPool::shared().runThenTakeBack([&] {
        WorkerPool::shared().submit(OwnedTask::unowned([&] {
            ++runs;
            done->signal();
        }));
        // The work waits here for the job it just submitted. If that job were left for take-back
        // only, this wait would time out after 30 s and report false.
        waited = done->wait(30);
    });
    EXPECT_TRUE(waited) << "the job waited for was left to the submitting thread alone";
    EXPECT_EQ(runs, 1);
}

TEST(WorkerPoolTest, EveryJobSubmittedInsideTheWorkRunsExactlyOnce)
{
    // Workers and the submitting thread race for the same jobs: each must win it once.
    constexpr int kJobs = 200;
    std::array<std::atomic<int>, kJobs> runs {};
    std::atomic<int> finished = 0;
    std::mutex mutex;
    std::condition_variable allDone;
    for (int round = 0; round < 5; ++round) {
        // Five rounds of 200 jobs each, so every counter in runs should reach 5 and finished
        // should reach 1000.
        WorkerPool::shared().runThenTakeBack([&] {
            for (int i = 0; i < kJobs; ++i) {
                WorkerPool::shared().submit(OwnedTask::unowned([&, i] {
                    ++runs[i];
                    // finished changes under the mutex so that the condition wait below cannot
                    // miss the last increment.
                    std::lock_guard lock(mutex);
                    ++finished;
                    allDone.notify_all();
                }));
            }
        });
    }
    std::unique_lock lock(mutex);
    ASSERT_TRUE(allDone.wait_for(lock, fieldlark::test::kHangGuard, [&] { return finished == 5 * kJobs; }));
    for (int i = 0; i < kJobs; ++i)
        EXPECT_EQ(runs[i], 5) << "job " << i;
}

TEST(WorkerPoolTest, AHeldJobRunsOnTheSubmittingThreadOnceItsWorkReturns)
{
    WorkerPoolTakeBackBlockade blockade;
    ASSERT_TRUE(blockade.waitUntilAllHeld());
    const auto here = std::this_thread::get_id();
    std::vector<std::pair<std::string, std::thread::id>> ran;
    bool workReturned = false;
    bool ranAfterWork = true;
    WorkerPool::shared().runThenTakeBack([&] {
        // With every worker blocked, the jobs run on this thread in the order they were given,
        // whether held or submitted.
        for (const char* name : { "held", "submitted", "held again" }) {
            auto job = OwnedTask::unowned([&, name] {
                ran.emplace_back(name, std::this_thread::get_id());
                // Starts true and stays true only if every job saw the work already returned.
                ranAfterWork = ranAfterWork && workReturned;
            });
            if (std::string(name) == "submitted")
                WorkerPool::shared().submit(std::move(job));
            else
                WorkerPool::shared().submitHeld(std::move(job));
        }
        workReturned = true;
    });
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[0].first, "held");
    EXPECT_EQ(ran[1].first, "submitted");
    EXPECT_EQ(ran[2].first, "held again");
    for (const auto& [name, thread] : ran)
        EXPECT_EQ(thread, here) << name;
    EXPECT_TRUE(ranAfterWork);
}

// The work, or a job taken back after it, waits through one of the platform's waits for a job it
// holds: the wait must call a worker for it, or the thread would wait on itself for ever. The
// synchronous load's case is with the URL-loading tests (NSURLConnectionTest), which have a server.
TEST(WorkerPoolTest, AWaitOnThePlatformCallsAWorkerForTheJobsTheThreadHolds)
{
    struct Case {
        const char* name;
        // Holds a job that `finish` must run before `wait` returns; answers whether it returned.
        std::function<bool(const std::function<void(std::function<void()>)>& hold)> run;
    };
    // A held job belongs to this thread alone, so a wait for it would block for ever unless the
    // wait calls a worker to run it.
    const auto hold
        = [](std::function<void()> job) { WorkerPool::shared().submitHeld(OwnedTask::unowned(std::move(job))); };
    const std::vector<Case> cases {
        { "semaphore",
            [](const auto& hold) {
                auto done = DispatchSemaphore::create(0);
                hold([done] { done->signal(); });
                return done->wait(30);
            } },
        { "group",
            [](const auto& hold) {
                auto group = DispatchGroup::create();
                group->enter();
                hold([group] { group->leave(); });
                return group->wait(30);
            } },
        { "concurrent queue item",
            [](const auto& hold) {
                auto done = DispatchSemaphore::create(0);
                // A held job comes first, then the global queue's item for after the current one,
                // and the wait returns only if that item runs while this thread is blocked.
                hold([] {});
                DispatchQueue::globalQueue()->asyncAfterCurrentItem([done] { done->signal(); });
                return done->wait(30);
            } },
        // The queue is busy on a worker with an item that waits for the held job, so the `sync`
        // waits for that worker rather than running the queue itself.
        { "serial queue sync",
            [](const auto& hold) {
                auto queue = DispatchQueue::create("held-sync");
                auto started = DispatchSemaphore::create(0);
                auto gate = DispatchSemaphore::create(0);
                // Shared owners captured by value keep the flag and the semaphores alive for the
                // queue item wherever it runs.
                auto opened = std::make_shared<std::atomic<bool>>(false);
                queue->async([started, gate, opened] {
                    started->signal();
                    *opened = gate->wait(30);
                });
                // Makes sure the item occupies the queue before sync is called, so sync has to
                // wait for that worker.
                if (!started->wait(30))
                    return false;
                hold([gate] { gate->signal(); });
                queue->sync([] {});
                // True only if the queue item saw the gate open, meaning the held job ran while
                // sync was waiting.
                return opened->load();
            } },
        { "operation queue",
            [](const auto& hold) {
                auto queue = NSOperationQueue::create();
                auto gate = DispatchSemaphore::create(0);
                auto opened = std::make_shared<std::atomic<bool>>(false);
                queue->addOperationWithBlock([gate, opened] { *opened = gate->wait(30); });
                hold([gate] { gate->signal(); });
                // Returns only once the operation gets through its gate, which needs the held job
                // run by a worker.
                queue->waitUntilAllOperationsAreFinished();
                return opened->load();
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool returned = false;
        // Run inside runThenTakeBack so the held job is this thread's. returned is false if the
        // case's wait timed out.
        WorkerPool::shared().runThenTakeBack([&] { returned = c.run(hold); });
        EXPECT_TRUE(returned) << "the held job never ran";
    }
    // A job taken back that waits for the next one held with it.
    auto second = DispatchSemaphore::create(0);
    bool firstReturned = false;
    WorkerPool::shared().runThenTakeBack([&] {
        // Both jobs are taken back after the work returns. The first one's wait must get a worker
        // to run the second, which is held behind it.
        hold([&] { firstReturned = second->wait(30); });
        hold([second] { second->signal(); });
    });
    EXPECT_TRUE(firstReturned) << "the job held second waited behind the one held first";
}

TEST(WorkerPoolTest, AnItemForAfterTheCurrentOneOutsideAWorkerOrOnASerialQueueIsAnAsync)
{
    // This test has no fixture, so it resets the shared main loop itself before using runUntil.
    RunLoop::main().resetForTesting();
    auto serial = DispatchQueue::create("after-current");
    std::vector<int> order;
    std::atomic<int> ran = 0;
    serial->async([&] { order.push_back(1); });
    // On a serial queue, given from outside a worker, it acts as async and keeps its place between
    // items 1 and 3.
    serial->asyncAfterCurrentItem([&] { order.push_back(2); });
    serial->async([&] {
        order.push_back(3);
        ++ran;
    });
    // Given from the test thread, the global queue also treats it as an ordinary async.
    DispatchQueue::globalQueue()->asyncAfterCurrentItem([&] { ++ran; });
    // ran counts item 3 and the global item. The serial items run in order, so item 3 finishing
    // means the order vector is complete.
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return ran == 2; }));
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 })) << "on a serial queue it keeps its place";
}

TEST(WorkerPoolTest, AConcurrentQueueItemQueuedByAWorkerJobRunsOnAWorkerThread)
{
    // However it is taken up, an item of a worker queue never runs on the main thread.
    RunLoop::main().resetForTesting();
    auto queue = DispatchQueue::create("take-back", DispatchQueue::Kind::Concurrent);
    const auto mainThread = std::this_thread::get_id();
    std::atomic<int> onMain = 0;
    std::atomic<int> ran = 0;
    for (int i = 0; i < 50; ++i) {
        // The queue items are given from worker jobs, which is the path under test.
        DispatchQueue::globalQueue()->async([&] {
            queue->async([&] {
                if (std::this_thread::get_id() == mainThread)
                    ++onMain;
                // Inside its own item the queue reports itself as current.
                EXPECT_TRUE(queue->isCurrent());
                ++ran;
            });
        });
    }
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return ran == 50; }));
    EXPECT_EQ(onMain, 0);
}

} // namespace
