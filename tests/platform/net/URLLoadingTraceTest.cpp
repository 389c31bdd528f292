/*
 * Checks the URL-loading trace log. With the trace on, a synchronous load made from a worker and a
 * session load delivered on the main queue each write exactly one "URL trace:" line, and that line
 * must match a pattern of stage timings. A refused connection's line leaves out the wire and read
 * stages, and a load made with the trace off writes no line. Each case switches the trace on or
 * off around its own load and back off before it reads the captured log.
 */
#include "tests/platform/net/NetTestSupport.h"

#include "harness/HangGuard.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSLog.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/URLLoadingTrace.h"

#include <atomic>
#include <functional>
#include <regex>

using namespace platform;
using namespace fieldlark::test;

namespace {

class URLLoadingTraceTest : public LoopbackTest {
protected:
    void TearDown() override
    {
        // The trace setting is set through a static call, so it is switched off here as well as
        // inside each case, and a test that stops early leaves no trace running for the tests
        // after it.
        URLLoadingTrace::setEnabled(false);
        LoopbackTest::TearDown();
    }

    // A synchronous load from a worker, the main loop driven until it has returned.
    void loadSynchronously(const std::string& address)
    {
        // The worker reports its return through this flag. The main loop is polled rather than
        // blocked, so main-thread work that the load depends on can still run while the worker
        // waits.
        std::atomic<bool> done { false };
        auto request = requestFor(address);
        DispatchQueue::globalQueue()->async([&done, request] {
            std::optional<NSError> error;
            NSURLConnection::sendSynchronousRequest(request, nullptr, &error);
            done = true;
        });
        // A load that never returns fails here once runUntil gives up, instead of hanging the
        // test.
        ASSERT_TRUE(fieldlark::test::runUntil([&] { return done.load(); }));
    }

    void loadOnTheMainQueue(const std::string& address)
    {
        auto completion = std::make_shared<Completion>();
        // The session hands its completion to the main queue, so waitFor must keep driving the
        // main loop until the recorder has run.
        mainQueueSession()->dataTaskWithRequest(requestFor(address), recordInto(completion))->resume();
        waitFor(completion);
    }
};

TEST_F(URLLoadingTraceTest, EachLoadLogsOneLineWithItsStagesOnlyWhileTheTraceIsOn)
{
    // Nothing listens on port 1 here, so this load ends without any reply; the row expects a line
    // with no wire or read field.
    const std::string refused = "http://127.0.0.1:1/echo";
    const struct {
        const char* name;
        std::function<void()> load;
        const char* expected; // the line, as a pattern; null: no line
        bool traceOn;
    } cases[] = {
        { "synchronous reply", [&] { loadSynchronously(url("/echo")); },
            R"(URL trace: path=sync url=http://127\.0\.0\.1:\d+/echo open=\d+ start=\d+ (wire=\d+ )?read=\d+ handoff=\d+ completion=\d+ total=\d+)",
            true },
        { "main-queue reply", [&] { loadOnTheMainQueue(url("/echo")); },
            R"(URL trace: path=queue:NSOperationQueue Main Queue url=http://127\.0\.0\.1:\d+/echo task=\d+ open=\d+ start=\d+ (wire=\d+ )?read=\d+ handoff=\d+ completion=\d+ total=\d+)",
            true },
        // A load that never got a reply has no wire or read stage to report.
        { "refused connection", [&] { loadSynchronously(refused); },
            R"(URL trace: path=sync url=http://127\.0\.0\.1:1/echo open=\d+ start=\d+ handoff=\d+ completion=\d+ total=\d+)",
            true },
        { "trace off", [&] { loadOnTheMainQueue(url("/echo")); }, nullptr, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The trace is turned on or off only around this case's load, so lines from earlier cases
        // cannot leak into this capture.
        URLLoadingTrace::setEnabled(c.traceOn);
        NSLogCapture capture;
        c.load();
        // Switched off before the capture is read, so the lines collected come only from this
        // case's load.
        URLLoadingTrace::setEnabled(false);
        std::vector<std::string> traced;
        for (const auto& line : capture.lines()) {
            // Only trace lines are compared; any other log output in the capture is ignored.
            if (line.starts_with("URL trace:"))
                traced.push_back(line);
        }
        if (!c.expected) {
            EXPECT_TRUE(traced.empty());
            continue;
        }
        // Exactly one line per load: two lines would mean a load was traced twice.
        ASSERT_EQ(traced.size(), 1u);
        EXPECT_TRUE(std::regex_match(traced.front(), std::regex(c.expected))) << traced.front();
    }
}

} // namespace
