/*
 * Checks how NSURLSession tasks end: cancels at each stage of a load, time-outs driven by
 * advancing the main run loop's clock, and many cancels racing their transfers. Tasks report
 * either through a RecordingDelegate, whose DelegateLog is keyed by task identifier, or through
 * completion blocks recorded into Completion objects. /hold and /stream keep the server's reply
 * pending until openGate. That lets each test choose the moment when a cancel or a time-out meets
 * the load.
 */
#include "tests/platform/net/NetTestSupport.h"

#include "harness/HangGuard.h"
#include "platform/dispatch/DispatchQueue.h"

#include <atomic>

using namespace platform;
using namespace fieldlark::test;

namespace {

class NSURLSessionEndingTest : public LoopbackTest { };

TEST_F(NSURLSessionEndingTest, CancelMidReplyCompletesOnceAsCancelled)
{
    auto log = std::make_shared<DelegateLog>();
    auto session = mainQueueSession(std::make_shared<RecordingDelegate>(log));
    auto task = session->dataTaskWithRequest(requestFor(url("/stream")));
    task->resume();
    // The server has sent the first chunk and holds the rest: curl is in the middle of the body.
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return log->body == "first-chunk"; }));
    // Receiving part of the body leaves the task running.
    EXPECT_EQ(task->state(), NSURLSessionTaskStateRunning);

    // The state turns to Canceling at once; the completion follows asynchronously.
    task->cancel();
    EXPECT_EQ(task->state(), NSURLSessionTaskStateCanceling);
    // A second cancel while canceling must not produce a second completion, as checked below.
    task->cancel();
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return log->completions[task->taskIdentifier()] > 0; }));
    // Opened only after the cancellation has completed, so the second chunk is sent after the task
    // has ended.
    server->openGate();
    // Whatever the server still sends after the cancellation reaches nobody.
    auto barrier = std::make_shared<Completion>();
    session->dataTaskWithRequest(requestFor(url("/echo")), recordInto(barrier))->resume();
    waitFor(barrier);

    // Exactly one completion despite two cancels, and the body stops at the first chunk.
    EXPECT_EQ(log->completions[task->taskIdentifier()], 1);
    const auto& error = log->errors[task->taskIdentifier()];
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), NSURLErrorDomain);
    EXPECT_EQ(error->code(), NSURLErrorCancelled);
    EXPECT_EQ(log->body, "first-chunk");
    EXPECT_EQ(task->state(), NSURLSessionTaskStateCompleted);
    EXPECT_EQ(task->error()->code(), NSURLErrorCancelled);
    session->finishTasksAndInvalidate();
}

TEST_F(NSURLSessionEndingTest, CancelWhileWaitingForTheReplyCompletesOnceAsCancelled)
{
    auto completion = std::make_shared<Completion>();
    auto task = mainQueueSession()->dataTaskWithRequest(requestFor(url("/hold")), recordInto(completion));
    task->resume();
    // Waits for the request to reach /hold, so the cancel hits a load that is awaiting its reply.
    waitForArrivals(1);
    task->cancel();
    waitFor(completion);
    // Runs what is left on the main loop, so a duplicate completion would be counted before the
    // checks.
    RunLoop::main().runPending();
    EXPECT_EQ(completion->calls, 1);
    ASSERT_TRUE(completion->error);
    EXPECT_EQ(completion->error->code(), NSURLErrorCancelled);
    EXPECT_FALSE(completion->data);
}

TEST_F(NSURLSessionEndingTest, TaskCancelledBeforeResumeCompletesAsCancelledWithoutSending)
{
    auto completion = std::make_shared<Completion>();
    auto task = mainQueueSession()->dataTaskWithRequest(requestFor(url("/echo")), recordInto(completion));
    // Cancelled while still suspended; the resume that follows must not send the request.
    task->cancel();
    task->resume();
    waitFor(completion);
    EXPECT_EQ(completion->error->code(), NSURLErrorCancelled);
    EXPECT_EQ(server->arrivals(), 0u);
}

TEST_F(NSURLSessionEndingTest, TimeOutIsMeasuredOnThePlatformClock)
{
    const struct {
        const char* name;
        double sessionTimeout; // 0: the configuration's default
        double requestTimeout; // 0: the request's default
        // Both the interval the task's current request should carry and the clock advance that
        // should end it.
        double expected;
    } cases[] = {
        { "defaults", 0, 0, 60 },
        { "the request's own", 0, 15, 15 },
        { "the session's own", 20, 0, 20 },
        { "the request's over the session's", 20, 10, 10 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
        if (c.sessionTimeout > 0)
            configuration->setTimeoutIntervalForRequest(c.sessionTimeout);
        auto session = NSURLSession::sessionWithConfiguration(configuration, nullptr, NSOperationQueue::mainQueue());
        auto request = requestFor(url("/hold"));
        if (c.requestTimeout > 0)
            request->setTimeoutInterval(c.requestTimeout);
        auto completion = std::make_shared<Completion>();
        const std::size_t before = server->arrivals();
        auto task = session->dataTaskWithRequest(request, recordInto(completion));
        task->resume();
        // Fixed on resume: the request's own interval wins when set, else the session's, else 60
        // s, as in the defaults case.
        EXPECT_EQ(task->currentRequest()->timeoutInterval(), c.expected);
        // The clock is advanced only after the request is at the server, so the timer counts down
        // a load that is waiting on /hold.
        waitForArrivals(before + 1);

        // One second short of the limit, then two more. For the 15 s case that is 14 s with no
        // completion, then 16 s with a time-out.
        RunLoop::main().advance(c.expected - 1);
        EXPECT_EQ(completion->calls, 0) << "timed out early";
        RunLoop::main().advance(2);
        // The completion must already have arrived by the time advance returns.
        ASSERT_EQ(completion->calls, 1);
        ASSERT_TRUE(completion->error);
        EXPECT_EQ(completion->error->code(), NSURLErrorTimedOut);
        EXPECT_EQ(completion->error->localizedDescription(), "The request timed out.");
        EXPECT_EQ(task->state(), NSURLSessionTaskStateCompleted);
        session->finishTasksAndInvalidate();
    }
}

TEST_F(NSURLSessionEndingTest, TimeOutCountsFromTheLastBytesReceived)
{
    auto log = std::make_shared<DelegateLog>();
    auto session = mainQueueSession(std::make_shared<RecordingDelegate>(log));
    auto task = session->dataTaskWithRequest(requestFor(url("/stream")));
    task->resume();
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return log->body == "first-chunk"; }));

    // The first chunk arrived within the first interval, so the time-out runs a second one.
    RunLoop::main().advance(61);
    // At 61 s the first interval has passed, but the first chunk came during it, so the task is
    // still running.
    EXPECT_EQ(log->completions[task->taskIdentifier()], 0);
    // Another 60 s, 121 s in all, with no bytes since the chunk: a whole interval without data
    // ends the task as timed out.
    RunLoop::main().advance(60);
    ASSERT_EQ(log->completions[task->taskIdentifier()], 1);
    ASSERT_TRUE(log->errors[task->taskIdentifier()]);
    EXPECT_EQ(log->errors[task->taskIdentifier()]->code(), NSURLErrorTimedOut);
    session->finishTasksAndInvalidate();
}

TEST_F(NSURLSessionEndingTest, EveryTaskCompletesExactlyOnceWhateverRacesItsCancel)
{
    // Cancels race the transfers from the main thread and from worker threads, at every stage:
    // before resume, right after it, and after the reply may already be in.
    constexpr int kTasks = 60;
    auto session = mainQueueSession();
    std::vector<std::shared_ptr<NSURLSessionDataTask>> tasks;
    std::vector<std::shared_ptr<Completion>> completions;
    for (int i = 0; i < kTasks; ++i) {
        completions.push_back(std::make_shared<Completion>());
        tasks.push_back(session->dataTaskWithRequest(requestFor(url("/echo")), recordInto(completions.back())));
    }
    // Counts cancels done on worker threads. The wait below needs all kTasks / 4 = 15 of them, or
    // a late cancel could land after the checks.
    auto cancelsDone = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < kTasks; ++i) {
        auto task = tasks[i];
        // i % 4 picks the stage: 0 cancels before resume, 1 right after it, 2 from a global-queue
        // worker, and 3 never cancels, so it must succeed.
        switch (i % 4) {
        case 0:
            task->cancel();
            task->resume();
            break;
        case 1:
            task->resume();
            task->cancel();
            break;
        case 2:
            task->resume();
            DispatchQueue::globalQueue()->async([task, cancelsDone] {
                task->cancel();
                ++*cancelsDone;
            });
            break;
        default:
            task->resume();
            break;
        }
    }
    // Tasks in cases 1 and 2 may end either cancelled or with the reply, depending on which side
    // wins the race.
    ASSERT_TRUE(fieldlark::test::runUntil([&] {
        for (const auto& completion : completions) {
            if (completion->calls == 0)
                return false;
        }
        return *cancelsDone == kTasks / 4;
    }));
    // A cancel after completion changes nothing.
    for (const auto& task : tasks)
        task->cancel();
    // Runs anything the late cancels queued, so a second completion would be counted before the
    // checks.
    RunLoop::main().runPending();

    for (int i = 0; i < kTasks; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(completions[i]->calls, 1);
        EXPECT_EQ(tasks[i]->state(), NSURLSessionTaskStateCompleted);
        if (completions[i]->error) {
            EXPECT_EQ(completions[i]->error->code(), NSURLErrorCancelled);
            EXPECT_NE(i % 4, 3) << "an uncancelled task failed";
        } else {
            EXPECT_EQ(completions[i]->data, R"({"ok":true})");
        }
        if (i % 4 == 0) {
            EXPECT_TRUE(completions[i]->error) << "cancelled before it was resumed";
        }
    }
    session->finishTasksAndInvalidate();
}

} // namespace
