/*
 * Exercises the NSURLSession data-task loader against the loopback HTTP server from the
 * LoopbackTest fixture. The tests check both what reaches the wire and what comes back to
 * completion handlers and delegates. Each test makes a session (mostly through mainQueueSession)
 * and a task from requestFor, resumes it, then pumps the main run loop with waitFor or runUntil
 * until a Completion or DelegateLog records the outcome. The server's arrivals counter and
 * requests list let a test inspect exactly the request that arrived. NetworkHostMap routes test
 * host names to the server's port.
 */
#include "tests/platform/net/NetTestSupport.h"

#include "harness/HangGuard.h"
#include "platform/dispatch/DispatchSemaphore.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

using namespace platform;
using namespace fieldlark::test;

namespace {

// Adds nothing to LoopbackTest; the tests below use its `server` and helpers under their own suite
// name.
class NSURLSessionTest : public LoopbackTest { };

TEST_F(NSURLSessionTest, RequestsArriveAsTheyWereMade)
{
    NetworkHostMap::shared().mapHost("delivery.fieldlark.test", 80, server->port());
    // Mapped in one case and requested below as gateway.FIELDLARK.test, so the host lookup must
    // ignore case; the Host header still keeps the spelling the URL used.
    NetworkHostMap::shared().mapHost("Gateway.Fieldlark.Test", 8080, server->port());
    const std::string local = server->baseURL();
    const std::string formBody = "qhAccount=u1&client=iOS&remark=%E5%A5%BD+x&empty=";
    // The explicit length of 8 keeps the leading NUL and the 0xff byte; building it from the bare
    // literal would stop at the first NUL.
    const std::string binaryBody("\x00\x01\xff tail", 8);
    // Every 7th byte becomes a letter (index 7 gets 'a' + 7 % 26 = 'h'), so a piece sent twice,
    // cut short or read at a wrong offset no longer matches the expected body.
    std::string bigPiece(300 * 1024, 'x');
    for (std::size_t i = 0; i < bigPiece.size(); i += 7)
        bigPiece[i] = static_cast<char>('a' + i % 26);

    using Params = std::multimap<std::string, std::string>;
    // An engaged but empty map: cases given `none` still require that no parameters arrived, while
    // `{}` leaves expectedParams empty and skips the check.
    const Params none;
    // Cases run in order, each on a fresh session; absentHeaders lets a case prove that fields set
    // by an earlier case did not leak into it.
    const struct {
        const char* name;
        std::string method;
        std::string address;
        HTTPHeaderFields headers;
        std::optional<std::string> body;
        HTTPHeaderFields sessionHeaders;
        std::string expectedBody;
        std::vector<std::pair<std::string, std::string>> expectedHeaders; // lower-case names
        std::optional<std::multimap<std::string, std::string>> expectedParams; // form bodies are read as parameters too
        // Fields of the cases before that must not reach this one (lower-case names).
        std::vector<std::string> absentHeaders = {};
        // A body given in pieces instead of `body`.
        std::vector<std::string> pieces = {};
    } cases[] = {
        { "form POST with the login headers", "POST", local + "/echo",
            { { "pin", "jd_u1" }, { "tgt", "AAEA-b_c" }, { "wsKey", "AAEA-b_c" } }, formBody, {}, formBody,
            { { "pin", "jd_u1" }, { "tgt", "AAEA-b_c" }, { "wskey", "AAEA-b_c" },
                { "content-type", "application/x-www-form-urlencoded" } },
            Params { { "client", "iOS" }, { "empty", "" }, { "qhAccount", "u1" }, { "remark", "好 x" } } },
        { "GET with a query, nothing of the POST before it", "GET", local + "/echo?noticeType=1&lastRequestTime=0", {},
            {}, {}, "", {}, Params { { "lastRequestTime", "0" }, { "noticeType", "1" } },
            { "pin", "tgt", "wskey", "content-type" } },
        { "mapped host on the default port", "GET", "http://delivery.fieldlark.test/echo", {}, {}, {}, "",
            { { "host", "delivery.fieldlark.test" } }, none },
        { "mapped host on its own port, any case", "GET", "http://gateway.FIELDLARK.test:8080/echo?x=1", {}, {}, {}, "",
            { { "host", "gateway.FIELDLARK.test:8080" } }, Params { { "x", "1" } } },
        { "binary body", "POST", local + "/echo", { { "Content-Type", "application/octet-stream" } }, binaryBody, {},
            binaryBody, { { "content-type", "application/octet-stream" } }, none },
        { "a wrong Content-Length of the caller is not sent", "POST", local + "/echo", { { "Content-Length", "999" } },
            std::string("abc"), {}, "abc", { { "content-length", "3" } }, {} },
        { "session fields under the request's own", "GET", local + "/echo", { { "pin", "request" } }, {},
            { { "PIN", "session" }, { "User-Agent", "iOS KPLoginSDK 1.3.0" } }, "",
            { { "pin", "request" }, { "user-agent", "iOS KPLoginSDK 1.3.0" } }, none },
        { "other method, nothing of the session before it", "DELETE", local + "/echo", {}, {}, {}, "", {}, none,
            { "pin", "user-agent", "content-type" } },
        // Larger than curl's upload buffer, so the pieces are read in several turns and across
        // their boundaries; the empty piece sends nothing.
        { "body in pieces", "POST", local + "/echo", { { "Content-Type", "application/octet-stream" } }, {}, {},
            "head|" + bigPiece + "|tail", { { "content-length", std::to_string(bigPiece.size() + 10) } }, none, {},
            { "head|", bigPiece, "", "|tail" } },
        { "body in pieces, other method", "PUT", local + "/echo", {}, {}, {}, "ab", {}, {}, {}, { "a", "b" } },
    };
    // Configuration and session are rebuilt per case so session headers from one case cannot carry
    // into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
        configuration->setHTTPAdditionalHeaders(c.sessionHeaders);
        auto session = NSURLSession::sessionWithConfiguration(configuration, nullptr, NSOperationQueue::mainQueue());
        auto request = requestFor(c.address);
        request->setHTTPMethod(c.method);
        request->setAllHTTPHeaderFields(c.headers);
        // Without pieces, `body` may be nullopt, which gives the GET and DELETE cases no body at
        // all.
        if (c.pieces.empty()) {
            request->setHTTPBody(c.body);
        } else {
            // Each piece is wrapped in its own shared_ptr<const string>, the form
            // setHTTPBodyPieces takes; the empty piece is kept to check that it sends nothing.
            std::vector<std::shared_ptr<const std::string>> pieces;
            for (const auto& piece : c.pieces)
                pieces.push_back(std::make_shared<const std::string>(piece));
            request->setHTTPBodyPieces(std::move(pieces));
        }

        // Counting before the task lets the check below prove that exactly one request arrived,
        // with no duplicate or retry.
        const std::size_t before = server->arrivals();
        auto completion = std::make_shared<Completion>();
        session->dataTaskWithRequest(request, recordInto(completion))->resume();
        waitFor(completion);
        // The message after << is only built when the assertion fails, that is when `error` is
        // set, so dereferencing it there is sound.
        ASSERT_FALSE(completion->error) << completion->error->description();
        ASSERT_TRUE(completion->response);
        EXPECT_EQ(completion->response->statusCode(), 200);
        // /echo answers every request with the same JSON, so the request's content is checked on
        // the server side instead.
        EXPECT_EQ(completion->data, R"({"ok":true})");

        ASSERT_EQ(server->arrivals(), before + 1);
        // back() is the request this case just sent, given the count checked above.
        const ReceivedRequest received = server->requests().back();
        EXPECT_EQ(received.method, c.method);
        EXPECT_EQ(received.path, "/echo");
        EXPECT_EQ(received.body, c.expectedBody);
        if (c.expectedParams) {
            EXPECT_EQ(received.params, *c.expectedParams);
        }
        for (const auto& [name, value] : c.expectedHeaders) {
            // A count of exactly 1 catches a field sent twice, for example once from the session
            // and once from the request.
            EXPECT_EQ(received.headerCount(name), 1u) << name;
            EXPECT_EQ(received.header(name), value) << name;
        }
        for (const auto& name : c.absentHeaders)
            EXPECT_EQ(received.headerCount(name), 0u) << name;
        // Ends the session with its case so that it does not outlive the loop iteration.
        session->finishTasksAndInvalidate();
    }
}

TEST_F(NSURLSessionTest, ProxySettingsOfTheEnvironmentAreIgnored)
{
    // Every proxy variable points at port 9 on loopback; a loader that honoured them would send
    // the request there, and the server would count no arrival.
    const char* names[] = { "http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy", "ALL_PROXY" };
    for (const char* name : names)
        setenv(name, "http://127.0.0.1:9", 1);
    // Removing no_proxy ensures that an exclusion list cannot hide a proxy being used for
    // 127.0.0.1.
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");

    auto completion = std::make_shared<Completion>();
    mainQueueSession()->dataTaskWithRequest(requestFor(url("/echo")), recordInto(completion))->resume();
    waitFor(completion);
    // Cleared before the checks so that later tests in the same process do not start with these
    // variables set.
    for (const char* name : names)
        unsetenv(name);
    EXPECT_FALSE(completion->error);
    EXPECT_EQ(server->arrivals(), 1u);
}

TEST_F(NSURLSessionTest, TasksResumedOnSeveralThreadsAtOnceEachGetTheirOwnReply)
{
    // Each resume puts its request on the wire from the thread that calls it, so threads drive
    // the shared connections side by side; no reply may reach another task or be lost.
    constexpr int kThreads = 4;
    constexpr int kTasksPerThread = 12;
    // 4 threads × 12 tasks = 48 tasks, each with a distinct body "task 0" … "task 47" that /mirror
    // sends back, so any swapped reply shows up.
    constexpr int kTasks = kThreads * kTasksPerThread;
    auto session = mainQueueSession();
    std::vector<std::shared_ptr<NSURLSessionDataTask>> tasks;
    std::vector<std::shared_ptr<Completion>> completions;
    // All tasks are created up front on this thread; only resume runs on the worker threads.
    for (int i = 0; i < kTasks; ++i) {
        auto request = requestFor(url("/mirror"));
        request->setHTTPMethod("POST");
        request->setHTTPBody("task " + std::to_string(i));
        completions.push_back(std::make_shared<Completion>());
        tasks.push_back(session->dataTaskWithRequest(request, recordInto(completions.back())));
    }
    // Threads spin on this flag until all of them exist, so their resumes overlap instead of
    // running one after another.
    auto start = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&tasks, start, t] {
            while (!*start)
                std::this_thread::yield();
            // Thread t resumes tasks t, t+4, t+8 and so on (thread 1 takes 1, 5, …, 45), so every
            // task is resumed by exactly one thread.
            for (int i = t; i < kTasks; i += kThreads)
                tasks[i]->resume();
        });
    }
    *start = true;
    // Threads are joined before the main loop is pumped, since completions are delivered on the
    // main queue.
    for (auto& thread : threads)
        thread.join();
    // Waits until every handler has run at least once; the runPending that follows drains any
    // extra queued call so the check for exactly one call can catch duplicates.
    ASSERT_TRUE(fieldlark::test::runUntil([&] {
        return std::all_of(completions.begin(), completions.end(), [](const auto& c) { return c->calls > 0; });
    }));
    RunLoop::main().runPending();

    for (int i = 0; i < kTasks; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(completions[i]->calls, 1);
        ASSERT_FALSE(completions[i]->error) << completions[i]->error->description();
        EXPECT_EQ(completions[i]->data, "task " + std::to_string(i));
    }
    // One arrival per task shows that no request was retried or merged.
    EXPECT_EQ(server->arrivals(), static_cast<std::size_t>(kTasks));
    session->finishTasksAndInvalidate();
}

TEST_F(NSURLSessionTest, ReplyOfAnyStatusReachesTheMainQueueWithItsBody)
{
    auto request = requestFor(url("/status/500"));
    request->setHTTPMethod("POST");
    auto completion = std::make_shared<Completion>();
    auto task = mainQueueSession()->dataTaskWithRequest(request, recordInto(completion));
    // A new task stays suspended until resume is called.
    EXPECT_EQ(task->state(), NSURLSessionTaskStateSuspended);
    task->resume();
    waitFor(completion);

    EXPECT_EQ(completion->calls, 1);
    EXPECT_TRUE(completion->onMainThread);
    // A 500 status is not an NSError; the reply and its body reach the handler like any other.
    EXPECT_FALSE(completion->error);
    ASSERT_TRUE(completion->response);
    EXPECT_EQ(completion->response->statusCode(), 500);
    EXPECT_EQ(completion->response->MIMEType(), "application/json");
    EXPECT_EQ(completion->response->textEncodingName(), "utf-8");
    EXPECT_EQ(completion->data, R"({"code":500,"msg":"服务器繁忙"})");
    EXPECT_EQ(task->state(), NSURLSessionTaskStateCompleted);
    // The task keeps the same response object that was passed to the handler.
    EXPECT_EQ(task->response(), completion->response);
}

// The loader asks for gzip and inflates it, unless the request names the encodings it accepts
// itself: then the body comes as it was sent, whatever its encoding (the statistics upload's
// replies are RC4-enciphered under "Content-Encoding: rc4", which no loader undoes).
TEST_F(NSURLSessionTest, OnlyARequestNamingItsOwnEncodingsGetsTheBodyAsItCame)
{
    // A nullopt acceptEncoding leaves the field for the loader to choose; "identity" names the
    // encodings in the request itself.
    const struct {
        const char* name;
        std::optional<std::string> acceptEncoding;
        std::string as;
        std::string body;
    } cases[] = {
        { "gzip inflated", std::nullopt, "gzip", "inflated by the loader" },
        { "gzip as it came", "identity", "gzip", LoopbackServer::gzippedBody() },
        { "rc4 as it came", "identity", "rc4", LoopbackServer::rc4Body() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = requestFor(url("/encoded?as=" + c.as));
        if (c.acceptEncoding)
            request->setValue(*c.acceptEncoding, "Accept-Encoding");
        auto completion = std::make_shared<Completion>();
        mainQueueSession()->dataTaskWithRequest(request, recordInto(completion))->resume();
        waitFor(completion);
        EXPECT_FALSE(completion->error);
        ASSERT_TRUE(completion->response);
        EXPECT_EQ(completion->response->statusCode(), 200);
        EXPECT_EQ(completion->data, c.body);
        const auto sent = server->requests().back();
        ASSERT_EQ(sent.headerCount("accept-encoding"), 1u) << "never the loader's beside the request's own";
        if (c.acceptEncoding)
            EXPECT_EQ(sent.header("accept-encoding"), c.acceptEncoding);
        else
            EXPECT_NE(sent.header("accept-encoding").value_or("").find("gzip"), std::string::npos);
    }
}

TEST_F(NSURLSessionTest, DelegateHearsResponseThenChunksThenOneCompletion)
{
    // The log is shared with the delegate so the test can read what it recorded.
    auto log = std::make_shared<DelegateLog>();
    auto session = mainQueueSession(std::make_shared<RecordingDelegate>(log));
    auto task = session->dataTaskWithRequest(requestFor(url("/large")));
    task->resume();
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return log->completions[task->taskIdentifier()] > 0; }));

    // Response first, completion last and data in between; the number of data calls is checked
    // separately through chunks.
    EXPECT_EQ(log->events, (std::vector<std::string> { "response", "data", "complete" }));
    EXPECT_EQ(log->statusCode, 200);
    // /large is big enough to arrive in more than one chunk.
    EXPECT_GT(log->chunks, 1);
    EXPECT_TRUE(log->body == LoopbackServer::largeBody());
    EXPECT_FALSE(log->errors[task->taskIdentifier()]);
    session->finishTasksAndInvalidate();
    // After finishTasksAndInvalidate the delegate must also hear of the invalidation.
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return log->invalidated; }));
}

// Replies due on a worker queue are read by the engine's own threads, which are woken for a socket
// once and must watch it again after every read: several large replies at once each arrive whole.
TEST_F(NSURLSessionTest, LargeRepliesToAWorkerQueueDelegateArriveWhole)
{
    // Called on the worker queue's thread while the test thread waits on `completed`, so both maps
    // are guarded by `mutex`.
    class Collector final : public NSURLSessionDataDelegate {
    public:
        void URLSessionDataTaskDidReceiveData(const std::shared_ptr<NSURLSession>&,
            const std::shared_ptr<NSURLSessionDataTask>& task, const std::string& data) override
        {
            std::lock_guard lock(mutex);
            // Chunks are appended per task identifier, so interleaved replies each rebuild their
            // own body.
            bodies[task->taskIdentifier()] += data;
        }
        void URLSessionTaskDidCompleteWithError(const std::shared_ptr<NSURLSession>&,
            const std::shared_ptr<NSURLSessionTask>& task, const std::optional<NSError>& error) override
        {
            {
                std::lock_guard lock(mutex);
                if (error)
                    errors[task->taskIdentifier()] = error->description();
            }
            // Signalled after the lock is released, so a woken test thread can take the mutex at
            // once.
            completed->signal();
        }
        std::mutex mutex;
        std::map<unsigned long, std::string> bodies;
        std::map<unsigned long, std::string> errors;
        // Starts at 0, so each wait below consumes exactly one completion.
        const std::shared_ptr<DispatchSemaphore> completed = DispatchSemaphore::create(0);
    };
    constexpr int kTasks = 4;
    auto collector = std::make_shared<Collector>();
    auto queue = NSOperationQueue::create();
    // One operation at a time keeps the delegate calls serial; the mutex is still needed because
    // the test thread reads the maps.
    queue->setMaxConcurrentOperationCount(1);
    auto session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration(),
        collector, queue);
    for (int i = 0; i < kTasks; ++i)
        session->dataTaskWithRequest(requestFor(url("/large")))->resume();
    for (int i = 0; i < kTasks; ++i)
        ASSERT_TRUE(collector->completed->wait(30)) << i << " of the replies completed";
    std::lock_guard lock(collector->mutex);
    // The message is only evaluated on failure, when `errors` is not empty, so begin() is valid
    // there.
    EXPECT_TRUE(collector->errors.empty()) << collector->errors.begin()->second;
    // One entry per task also shows that the four tasks had distinct identifiers.
    ASSERT_EQ(collector->bodies.size(), static_cast<std::size_t>(kTasks));
    for (const auto& [identifier, body] : collector->bodies) {
        SCOPED_TRACE(identifier);
        EXPECT_TRUE(body == LoopbackServer::largeBody()) << body.size() << " bytes";
    }
    session->finishTasksAndInvalidate();
}

TEST_F(NSURLSessionTest, DelegateDecidesWhetherTheTaskGoesOnAfterTheResponse)
{
    // With answerLater the delegate holds its decision until answer() is called.
    const struct {
        const char* name;
        NSURLSessionResponseDisposition disposition;
        bool answerLater;
        bool expectBody;
    } cases[] = {
        { "allowed at once", NSURLSessionResponseAllow, false, true },
        { "cancelled at once", NSURLSessionResponseCancel, false, false },
        { "allowed later", NSURLSessionResponseAllow, true, true },
        { "cancelled later", NSURLSessionResponseCancel, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto log = std::make_shared<DelegateLog>();
        auto delegate = std::make_shared<RecordingDelegate>(log);
        delegate->disposition = c.disposition;
        delegate->answerLater = c.answerLater;
        auto session = mainQueueSession(delegate);
        auto task = session->dataTaskWithRequest(requestFor(url("/large")));
        task->resume();
        // A non-zero status code means the response callback ran and the delegate now has to
        // decide.
        ASSERT_TRUE(fieldlark::test::runUntil([&] { return log->statusCode != 0; }));
        if (c.answerLater) {
            // Chunks keep arriving meanwhile; none may reach the delegate before its answer.
            RunLoop::main().runPending();
            EXPECT_EQ(log->chunks, 0);
            delegate->answer(c.disposition);
        }
        ASSERT_TRUE(fieldlark::test::runUntil([&] { return log->completions[task->taskIdentifier()] > 0; }));
        EXPECT_EQ(log->completions[task->taskIdentifier()], 1);
        const auto& error = log->errors[task->taskIdentifier()];
        if (c.expectBody) {
            EXPECT_FALSE(error);
            EXPECT_TRUE(log->body == LoopbackServer::largeBody());
        } else {
            // A cancelled task ends once with NSURLErrorCancelled, and none of its data reaches
            // the delegate.
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code(), NSURLErrorCancelled);
            EXPECT_EQ(log->chunks, 0);
        }
        // Cancels anything still pending before the next case starts on a new session.
        session->invalidateAndCancel();
        ASSERT_TRUE(fieldlark::test::runUntil([&] { return log->invalidated; }));
    }
}

// A loopback port nothing listens on: bound, read and closed again.
int closedPort()
{
    // The address is zero-initialised, so the port is 0 and bind lets the kernel pick a free one;
    // getsockname then reads it back, and after close nothing listens there.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    // sin_port is in network byte order; ntohs returns it as a plain number for the URL.
    return ntohs(address.sin_port);
}

std::string machineHostName()
{
    char name[256] = {};
    // Passing size − 1 keeps the last byte zero, so the name stays NUL-terminated even if it is
    // cut off.
    gethostname(name, sizeof name - 1);
    return name;
}

TEST_F(NSURLSessionTest, FailuresArriveAsURLErrors)
{
    const struct {
        const char* name;
        std::string address;
        long code;
        const char* description;
    } cases[] = {
        { "connection refused", "http://127.0.0.1:" + std::to_string(closedPort()) + "/echo",
            NSURLErrorCannotConnectToHost, "Could not connect to the server." },
        { "unmapped host", "http://unmapped.fieldlark.test/echo", NSURLErrorCannotFindHost,
            "A server with the specified hostname could not be found." },
        // The machine's own name resolves to loopback here; it must still not be looked up.
        { "unmapped name of this machine",
            "http://" + machineHostName() + ":" + std::to_string(server->port()) + "/echo", NSURLErrorCannotFindHost,
            "A server with the specified hostname could not be found." },
        { "connection dropped mid-body", url("/cut"), NSURLErrorNetworkConnectionLost,
            "The network connection was lost." },
        { "scheme other than http", "ftp://127.0.0.1/file", NSURLErrorUnsupportedURL, "unsupported URL" },
        { "no host", "http:///echo", NSURLErrorBadURL, "bad URL" },
    };
    // One session serves all cases, so a failure must not break the session for the cases after
    // it.
    auto session = mainQueueSession();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto completion = std::make_shared<Completion>();
        session->dataTaskWithRequest(requestFor(c.address), recordInto(completion))->resume();
        waitFor(completion);
        EXPECT_EQ(completion->calls, 1);
        ASSERT_TRUE(completion->error);
        EXPECT_EQ(completion->error->domain(), "NSURLErrorDomain");
        EXPECT_EQ(completion->error->code(), c.code);
        EXPECT_EQ(completion->error->localizedDescription(), c.description);
        // The failing URL string must equal the address exactly as the case gave it.
        EXPECT_EQ(completion->error->userInfo().value(NSURLErrorFailingURLStringErrorKey, ""), c.address);
        // A failed task hands over neither data nor a response.
        EXPECT_FALSE(completion->data);
        EXPECT_FALSE(completion->response);
    }
    // The refused port, unmapped names, the ftp URL and the hostless URL never reach the server.
    EXPECT_EQ(server->arrivals(), 1u) << "only the dropped reply reaches the server";
}

TEST_F(NSURLSessionTest, UnmappedHostFailsBeforeAnyTransferStarts)
{
    auto completion = std::make_shared<Completion>();
    auto task = mainQueueSession()->dataTaskWithRequest(requestFor("http://unmapped.fieldlark.test/echo"),
        recordInto(completion));
    task->resume();
    // Already decided when `resume` returns: nothing was handed to the loader's thread.
    RunLoop::main().runPending();
    // A single runPending is enough: the handler was already queued when resume returned.
    ASSERT_EQ(completion->calls, 1);
    EXPECT_EQ(completion->error->code(), NSURLErrorCannotFindHost);
}

TEST_F(NSURLSessionTest, RequestWithoutURLFailsAsBadURL)
{
    auto completion = std::make_shared<Completion>();
    // A request with a null URL still yields a task; it fails only when resumed.
    auto task = mainQueueSession()->dataTaskWithRequest(NSURLRequest::requestWithURL(nullptr), recordInto(completion));
    task->resume();
    waitFor(completion);
    ASSERT_TRUE(completion->error);
    EXPECT_EQ(completion->error->code(), NSURLErrorBadURL);
}

} // namespace
