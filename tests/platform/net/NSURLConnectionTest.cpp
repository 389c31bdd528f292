/*
 * Tests the three NSURLConnection forms against the loopback server: the block form delivered on
 * an operation queue, the synchronous form called from a global dispatch queue worker, and the
 * delegate form, whose reports are expected on the main run loop. Each callback writes into a heap
 * outcome or report object held by shared_ptr, so a callback that runs late still writes to live
 * memory. The tests wait with runUntil for a flag that the callback sets last. /hold requests stay
 * unanswered until a test calls openGate.
 */
#include "tests/platform/net/NetTestSupport.h"

#include "harness/HangGuard.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/NSURLConnection.h"

#include <atomic>

using namespace platform;
using namespace fieldlark::test;

namespace {

// Adds nothing to LoopbackTest; it only gives these tests their own suite name.
class NSURLConnectionTest : public LoopbackTest { };

TEST_F(NSURLConnectionTest, AsynchronousLoadCompletesOnTheNamedQueue)
{
    const struct {
        const char* name;
        std::shared_ptr<NSOperationQueue> queue;
        bool expectMainThread;
    } cases[] = {
        { "a queue of its own", NSOperationQueue::create(), false },
        { "the main queue", NSOperationQueue::mainQueue(), true },
    };
    // Each case sends the same POST; only the queue differs, and with it the thread the block must
    // run on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct Outcome {
            // Atomic because the block may run on a worker thread while runUntil polls from the
            // test thread. The block increments it last, so once the test sees a non-zero count,
            // the fields written before it are visible.
            std::atomic<int> calls { 0 };
            bool onMainThread = false;
            std::shared_ptr<NSHTTPURLResponse> response;
            std::optional<std::string> data;
            std::optional<NSError> error;
        };
        auto outcome = std::make_shared<Outcome>();
        auto request = requestFor(url("/echo"));
        request->setHTTPMethod("POST");
        // The space and newline check that the body reaches the server byte for byte, without
        // being re-encoded.
        request->setHTTPBody("&type=crash&log=a b\nc");
        NSURLConnection::sendAsynchronousRequest(request, c.queue,
            [outcome](std::shared_ptr<NSHTTPURLResponse> response, std::optional<std::string> data,
                std::optional<NSError> error) {
                outcome->onMainThread = RunLoop::main().isMainThread();
                outcome->response = std::move(response);
                outcome->data = std::move(data);
                outcome->error = std::move(error);
                ++outcome->calls;
            });
        ASSERT_TRUE(fieldlark::test::runUntil([&] { return outcome->calls > 0; }));
        // Exactly one call so far; a duplicate delivered before runUntil returned would show up
        // here.
        EXPECT_EQ(outcome->calls, 1);
        EXPECT_EQ(outcome->onMainThread, c.expectMainThread);
        EXPECT_FALSE(outcome->error);
        ASSERT_TRUE(outcome->response);
        EXPECT_EQ(outcome->response->statusCode(), 200);
        EXPECT_EQ(outcome->data, R"({"ok":true})");
        // back() is the POST just sent, because each case makes one request and waits for its
        // reply.
        EXPECT_EQ(server->requests().back().body, "&type=crash&log=a b\nc");
    }
}

TEST_F(NSURLConnectionTest, SynchronousLoadBlocksOnlyItsWorkerThread)
{
    // The refused case expects nothing to be listening on port 1 of the loopback address.
    const std::string refused = "http://127.0.0.1:1/echo";
    const struct {
        const char* name;
        std::string address;
        double timeout;
        bool advancePastTimeout;
        std::optional<std::string> expectedData;
        long expectedError; // 0: none
    } cases[] = {
        { "reply", url("/echo"), 15, false, R"({"ok":true})", 0 },
        { "refused", refused, 15, false, std::nullopt, NSURLErrorCannotConnectToHost },
        // The login library's 15 s: measured on the main loop's clock while the worker waits.
        { "time-out", url("/hold"), 15, true, std::nullopt, NSURLErrorTimedOut },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct Outcome {
            std::atomic<bool> done { false };
            // Starts true so the check below fails if the block never recorded its thread.
            bool onMainThread = true;
            std::optional<std::string> data;
            std::shared_ptr<NSHTTPURLResponse> response;
            std::optional<NSError> error;
        };
        auto outcome = std::make_shared<Outcome>();
        auto request = requestFor(c.address);
        request->setHTTPMethod("POST");
        request->setTimeoutInterval(c.timeout);
        request->setHTTPBody("body");
        // Taken before the send, so the time-out case can wait for exactly this request to reach
        // /hold.
        const std::size_t before = server->arrivals();
        DispatchQueue::globalQueue()->async([outcome, request] {
            outcome->onMainThread = RunLoop::main().isMainThread();
            outcome->data = NSURLConnection::sendSynchronousRequest(request, &outcome->response, &outcome->error);
            outcome->done = true;
        });
        // The clock moves only once the request is at the server, so the limit passes while the
        // worker is blocked in the load. Advancing by timeout + 1, here 16 s, goes past it.
        if (c.advancePastTimeout) {
            waitForArrivals(before + 1);
            RunLoop::main().advance(c.timeout + 1);
        }
        ASSERT_TRUE(fieldlark::test::runUntil([&] { return outcome->done.load(); }));
        EXPECT_FALSE(outcome->onMainThread);
        EXPECT_EQ(outcome->data, c.expectedData);
        if (c.expectedError) {
            ASSERT_TRUE(outcome->error);
            EXPECT_EQ(outcome->error->code(), c.expectedError);
            // A failed load yields no response object, whether it was refused or timed out.
            EXPECT_FALSE(outcome->response);
        } else {
            EXPECT_FALSE(outcome->error);
            ASSERT_TRUE(outcome->response);
            EXPECT_EQ(outcome->response->statusCode(), 200);
        }
    }
}

// A worker's job holds back another (asyncAfterCurrentItem) and then loads synchronously: the load
// must let the held job start while it waits. Here the reply waits for that job, so a load that
// kept it held would never end.
TEST_F(NSURLConnectionTest, ASynchronousLoadLetsTheJobsItsThreadHoldsStartWhileItWaits)
{
    // heldJobRan and done are atomic because the worker and the held job write them while runUntil
    // reads them from the test thread.
    struct Outcome {
        std::atomic<bool> heldJobRan { false };
        std::atomic<bool> done { false };
        std::optional<std::string> data;
        std::shared_ptr<NSHTTPURLResponse> response;
        std::optional<NSError> error;
    };
    auto outcome = std::make_shared<Outcome>();
    auto request = requestFor(url("/hold"));
    DispatchQueue::globalQueue()->async([outcome, request] {
        DispatchQueue::globalQueue()->asyncAfterCurrentItem([outcome] { outcome->heldJobRan = true; });
        outcome->data = NSURLConnection::sendSynchronousRequest(request, &outcome->response, &outcome->error);
        outcome->done = true;
    });
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return outcome->heldJobRan.load(); }))
        << "the job held back never started while the load waited";
    EXPECT_FALSE(outcome->done) << "the reply waits for the gate, which is still shut";
    server->openGate();
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return outcome->done.load(); }));
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(outcome->data, "late");
}

} // namespace

namespace {

// What the delegate form reported, in order, with the thread each report came on; kept apart from
// the delegate, which the connection lets go after its last report.
struct ConnectionReports {
    std::vector<std::string> events;
    std::string body;
    // ANDed over every report, so a single report off the main thread makes it false for good.
    bool allOnMainThread = true;
    std::optional<NSError> error;

    // True once the last report recorded is finish or fail.
    bool ended() const { return !events.empty() && (events.back() == "finish" || events.back() == "fail"); }
    void note(std::string event)
    {
        allOnMainThread = allOnMainThread && RunLoop::main().isMainThread();
        events.push_back(std::move(event));
    }
};

class RecordingConnectionDelegate : public NSURLConnectionDataDelegate {
public:
    explicit RecordingConnectionDelegate(std::shared_ptr<ConnectionReports> reports)
        : reports_(std::move(reports))
    {
    }

    void connectionDidReceiveResponse(NSURLConnection&, const std::shared_ptr<NSHTTPURLResponse>& response) override
    {
        reports_->note("head " + std::to_string(response->statusCode()));
    }
    void connectionDidReceiveData(NSURLConnection&, const std::string& data) override
    {
        // Consecutive data reports collapse into one "data" event, so the event list does not
        // depend on how many pieces the body arrives in. body still gets every byte.
        if (reports_->events.empty() || reports_->events.back() != "data")
            reports_->note("data");
        reports_->body += data;
    }
    void connectionDidSendBodyData(NSURLConnection&, long written, long total, long expected) override
    {
        // Formats the counts as written/total/expected; posting the 4-byte "kw=1" in one go gives
        // "sent 4/4/4".
        reports_->note(
            "sent " + std::to_string(written) + "/" + std::to_string(total) + "/" + std::to_string(expected));
    }
    void connectionDidFinishLoading(NSURLConnection&) override { reports_->note("finish"); }
    void connectionDidFailWithError(NSURLConnection&, const NSError& failure) override
    {
        // The error is stored before the event, so a waiter that sees "fail" through ended() also
        // finds the error set.
        reports_->error = failure;
        reports_->note("fail");
    }

private:
    std::shared_ptr<ConnectionReports> reports_;
};

TEST_F(NSURLConnectionTest, DelegateFormReportsInOrderOnTheMainRunLoop)
{
    auto reports = std::make_shared<ConnectionReports>();
    auto delegate = std::make_shared<RecordingConnectionDelegate>(reports);
    auto request = requestFor(url("/mirror"));
    request->setHTTPMethod("POST");
    request->setHTTPBody("kw=1");
    // Nobody but the running load holds the connection, nor, after this line, the delegate.
    std::weak_ptr<RecordingConnectionDelegate> weak = delegate;
    NSURLConnection::connectionWithRequest(request, std::move(delegate));
    ASSERT_TRUE(runUntil([&] { return reports->ended(); }));
    // One body-sent report, then the head, the collapsed data and finish, in that order. /mirror
    // answers with the posted body, which is why body equals "kw=1".
    EXPECT_EQ(reports->events, (std::vector<std::string> { "sent 4/4/4", "head 200", "data", "finish" }));
    EXPECT_EQ(reports->body, "kw=1");
    EXPECT_TRUE(reports->allOnMainThread);
    // The connection let its delegate go after the last report.
    ASSERT_TRUE(runUntil([&] { return weak.expired(); }));

    // /cut sends a partial chunked body and drops the connection, which the delegate should hear
    // as a failure rather than a finish.
    auto failed = std::make_shared<ConnectionReports>();
    auto cut = NSURLConnection::connectionWithRequest(requestFor(url("/cut")),
        std::make_shared<RecordingConnectionDelegate>(failed));
    ASSERT_TRUE(runUntil([&] { return failed->ended(); }));
    EXPECT_EQ(failed->events.back(), "fail");
    EXPECT_TRUE(failed->error.has_value());
}

TEST_F(NSURLConnectionTest, ACancelledConnectionSaysNothingMore)
{
    auto silenced = std::make_shared<ConnectionReports>();
    auto connection = NSURLConnection::connectionWithRequest(requestFor(url("/hold")),
        std::make_shared<RecordingConnectionDelegate>(silenced));
    // Waits until the server holds the request, so the cancel lands while the reply is pending
    // rather than before the send.
    waitForArrivals(1);
    connection->cancel();
    // Lets the held reply go out after the cancel, so any late report would come from a real
    // reply.
    server->openGate();
    // A second load on the same main run loop serves as a barrier: the check below runs only after
    // this load has ended.
    auto marker = std::make_shared<ConnectionReports>();
    NSURLConnection::connectionWithRequest(requestFor(url("/echo")),
        std::make_shared<RecordingConnectionDelegate>(marker));
    ASSERT_TRUE(runUntil([&] { return marker->ended(); }));
    EXPECT_TRUE(silenced->events.empty());
}

} // namespace
