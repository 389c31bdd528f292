/*
 * Checks what NSURLSession holds and when it lets go. It covers tasks ended by the two ways of
 * invalidating a session, the delegate kept until invalidation, the asynchronous task listing used
 * to cancel by identifier, and completion blocks and sessions released once their last task ends.
 * It also covers loads failing while RunningLoads is set offline. Weak pointers taken before the
 * strong ones are handed over show, through expired(), whether anything still holds an object.
 * Once a test opens the server's gate, it stays open, so later /hold requests answer at once.
 */
#include "harness/HangGuard.h"
#include "platform/dispatch/Process.h"
#include "platform/net/RunningLoads.h"
#include "tests/platform/net/NetTestSupport.h"

#include <set>

using namespace platform;
using namespace fieldlark::test;

namespace {

class NSURLSessionLifetimeTest : public LoopbackTest { };

TEST_F(NSURLSessionLifetimeTest, InvalidationEndsEveryTaskOnceThenReleasesTheDelegate)
{
    const struct {
        const char* name;
        bool cancel;
    } cases[] = {
        // The cancelling case runs first: the other opens the server's gate.
        { "invalidate and cancel", true },
        { "finish tasks and invalidate", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto log = std::make_shared<DelegateLog>();
        auto delegate = std::make_shared<RecordingDelegate>(log);
        // Taken before the delegate moves into the session, so after that only the session's hold
        // decides whether the delegate lives.
        const std::weak_ptr<RecordingDelegate> weakDelegate = delegate;
        auto session = mainQueueSession(std::move(delegate));

        const std::size_t before = server->arrivals();
        // first and second report only through the delegate; third has a completion block, so its
        // ending is read from block.
        auto first = session->dataTaskWithRequest(requestFor(url("/hold")));
        auto second = session->dataTaskWithRequest(requestFor(url("/hold")));
        auto block = std::make_shared<Completion>();
        auto third = session->dataTaskWithRequest(requestFor(url("/hold")), recordInto(block));
        first->resume();
        second->resume();
        third->resume();
        // All three must be blocked at /hold before invalidation, so each is mid-load when it
        // ends.
        waitForArrivals(before + 3);

        if (c.cancel) {
            session->invalidateAndCancel();
        } else {
            session->finishTasksAndInvalidate();
            // Runs pending work first, to show that finishTasksAndInvalidate does not report
            // invalidation while tasks are still running.
            RunLoop::main().runPending();
            EXPECT_FALSE(log->invalidated) << "told before its tasks finished";
            server->openGate();
        }
        ASSERT_TRUE(fieldlark::test::runUntil([&] { return log->invalidated; }));

        // Each delegate task completes once: cancelled in the first case, answered normally in the
        // second.
        for (const auto& task : { first, second }) {
            EXPECT_EQ(log->completions[task->taskIdentifier()], 1);
            const auto& error = log->errors[task->taskIdentifier()];
            if (c.cancel) {
                ASSERT_TRUE(error);
                EXPECT_EQ(error->code(), NSURLErrorCancelled);
            } else {
                EXPECT_FALSE(error);
            }
        }
        EXPECT_EQ(block->calls, 1);
        if (c.cancel)
            EXPECT_EQ(block->error->code(), NSURLErrorCancelled);
        else
            EXPECT_EQ(block->data, "late");
        // The invalidation report comes after every task report.
        EXPECT_EQ(log->events.back(), "invalid");
        EXPECT_TRUE(weakDelegate.expired()) << "the session still holds its delegate";
        EXPECT_FALSE(session->delegate());

        // An invalidated session makes only tasks that end as cancelled.
        auto late = std::make_shared<Completion>();
        // Counted before the new task, so a request that went out would raise arrivals.
        const std::size_t arrived = server->arrivals();
        session->dataTaskWithRequest(requestFor(url("/echo")), recordInto(late))->resume();
        waitFor(late);
        EXPECT_EQ(late->error->code(), NSURLErrorCancelled);
        EXPECT_EQ(server->arrivals(), arrived);
    }
}

TEST_F(NSURLSessionLifetimeTest, SessionHoldsItsDelegateUntilInvalidated)
{
    auto log = std::make_shared<DelegateLog>();
    auto delegate = std::make_shared<RecordingDelegate>(log);
    const std::weak_ptr<RecordingDelegate> weakDelegate = delegate;
    auto session = mainQueueSession(std::move(delegate));
    auto task = session->dataTaskWithRequest(requestFor(url("/echo")));
    task->resume();
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return log->completions[task->taskIdentifier()] > 0; }));
    // Completing a task does not release the delegate; only the invalidation below does.
    EXPECT_FALSE(weakDelegate.expired());

    session->invalidateAndCancel();
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return log->invalidated; }));
    EXPECT_TRUE(weakDelegate.expired());
}

TEST_F(NSURLSessionLifetimeTest, TaskListingShowsUnfinishedTasksForCancellingByIdentifier)
{
    auto session = mainQueueSession();
    auto heldCancelled = std::make_shared<Completion>();
    auto heldKept = std::make_shared<Completion>();
    auto notResumed = std::make_shared<Completion>();
    auto finished = std::make_shared<Completion>();
    auto cancelledTask = session->dataTaskWithRequest(requestFor(url("/hold")), recordInto(heldCancelled));
    auto keptTask = session->dataTaskWithRequest(requestFor(url("/hold")), recordInto(heldKept));
    auto suspendedTask = session->dataTaskWithRequest(requestFor(url("/echo")), recordInto(notResumed));
    // finishedTask completes before the listing, so it must not appear. suspendedTask is never
    // resumed but is still listed as unfinished.
    auto finishedTask = session->dataTaskWithRequest(requestFor(url("/echo")), recordInto(finished));
    finishedTask->resume();
    waitFor(finished);
    cancelledTask->resume();
    keptTask->resume();
    // Three arrivals: the finished /echo and the two held /hold requests.
    waitForArrivals(3);

    std::set<unsigned long> listed;
    bool answered = false;
    const std::set<unsigned long> toCancel = { cancelledTask->taskIdentifier(), suspendedTask->taskIdentifier() };
    // The handler captures locals by reference; the runUntil below keeps them in scope until it
    // has run.
    session->getTasksWithCompletionHandler([&](auto dataTasks, auto uploadTasks, auto downloadTasks) {
        answered = true;
        EXPECT_TRUE(RunLoop::main().isMainThread());
        EXPECT_TRUE(uploadTasks.empty());
        EXPECT_TRUE(downloadTasks.empty());
        for (const auto& task : dataTasks) {
            listed.insert(task->taskIdentifier());
            // Cancels by identifier from inside the listing, which runs on the main thread.
            if (toCancel.count(task->taskIdentifier()))
                task->cancel();
        }
    });
    EXPECT_FALSE(answered) << "the listing must not block the caller";
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return heldCancelled->calls > 0 && notResumed->calls > 0; }));

    // Exactly the three unfinished tasks were listed.
    EXPECT_EQ(listed,
        (std::set<unsigned long> { cancelledTask->taskIdentifier(), keptTask->taskIdentifier(),
            suspendedTask->taskIdentifier() }));
    EXPECT_EQ(heldCancelled->error->code(), NSURLErrorCancelled);
    EXPECT_EQ(notResumed->error->code(), NSURLErrorCancelled);
    // The kept task was left alone and is still waiting at /hold.
    EXPECT_EQ(heldKept->calls, 0);
    server->openGate();
    waitFor(heldKept);
    EXPECT_FALSE(heldKept->error);
    EXPECT_EQ(heldKept->data, "late");
}

TEST_F(NSURLSessionLifetimeTest, CompletionOutlivingItsReceiverLeavesItAloneAndIsReleased)
{
    struct Screen {
        bool updated = false;
    };
    auto screen = std::make_shared<Screen>();
    const std::weak_ptr<Screen> weakScreen = screen;
    // token is captured by the completion block. After the reset below, the block holds the only
    // copy, so weakToken shows when the block is destroyed.
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> weakToken = token;
    auto ran = std::make_shared<int>(0);
    auto session = mainQueueSession();
    const std::weak_ptr<NSURLSession> weakSession = session;
    session
        ->dataTaskWithRequest(requestFor(url("/hold")),
            [weakScreen, token, ran](std::optional<std::string>, std::shared_ptr<NSHTTPURLResponse>,
                std::optional<NSError>) {
                ++*ran;
                // The block touches the screen only if it still exists, through the weak pointer.
                if (const auto alive = weakScreen.lock())
                    alive->updated = true;
            })
        ->resume();
    token.reset();
    // The caller lets go of everything: the running task keeps its session alive by itself.
    session.reset();
    waitForArrivals(1);
    // Still alive though the caller let go; the running task holds it.
    EXPECT_FALSE(weakSession.expired());

    // The receiver goes before the reply, so the block must find the weak pointer expired and
    // leave updated false.
    screen.reset();
    server->openGate();
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return *ran > 0; }));
    // Lets the releases that follow the completion happen before the lifetime checks.
    RunLoop::main().runPending();
    EXPECT_EQ(*ran, 1);
    EXPECT_TRUE(weakScreen.expired());
    EXPECT_TRUE(weakToken.expired()) << "the completion block was kept after it ran";
    EXPECT_TRUE(weakSession.expired()) << "the session outlived its last task";
}

} // namespace

namespace {

class NSURLSessionOfflineTest : public LoopbackTest {
protected:
    void TearDown() override
    {
        // Clears the offline flag even if an assertion failed, so later tests do not start
        // offline.
        RunningLoads::shared().setOffline(false);
        LoopbackTest::TearDown();
    }
};

TEST_F(NSURLSessionOfflineTest, WhileTheLinkIsDownLoadsFailAsNotConnectedAndAfterwardsTheyWorkAgain)
{
    auto session = mainQueueSession();
    auto held = std::make_shared<Completion>();
    auto heldTask = session->dataTaskWithRequest(requestFor(url("/hold")), recordInto(held));
    // The process current while the task resumes owns it; kept alive for the listing.
    const auto owner = Process::current();
    heldTask->resume();
    waitForArrivals(1);
    // addressesOf lists the URL of each running load owned by that process.
    EXPECT_EQ(RunningLoads::shared().addressesOf(owner.get()), std::vector<std::string> { url("/hold") })
        << "a running load is listed under its process";

    // Going offline fails the load already waiting at /hold and removes it from the listing.
    RunningLoads::shared().setOffline(true);
    waitFor(held);
    ASSERT_TRUE(held->error);
    EXPECT_EQ(held->error->code(), NSURLErrorNotConnectedToInternet) << "the running load fails";
    EXPECT_TRUE(RunningLoads::shared().addressesOf(owner.get()).empty());

    auto fresh = std::make_shared<Completion>();
    session->dataTaskWithRequest(requestFor(url("/echo")), recordInto(fresh))->resume();
    waitFor(fresh);
    ASSERT_TRUE(fresh->error);
    EXPECT_EQ(fresh->error->code(), NSURLErrorNotConnectedToInternet) << "a new load fails at once";
    // Still only one arrival: the held request from before.
    EXPECT_EQ(server->arrivals(), 1u) << "nothing went on the wire";

    RunningLoads::shared().setOffline(false);
    // Releases the blocked /hold handler. Its reply goes to a load that has already failed, and
    // must not reach held a second time.
    server->openGate();
    auto after = std::make_shared<Completion>();
    session->dataTaskWithRequest(requestFor(url("/echo")), recordInto(after))->resume();
    waitFor(after);
    EXPECT_FALSE(after->error) << "back online, loads work";
    EXPECT_EQ(held->calls, 1) << "the failed load is not told twice";
}

} // namespace
