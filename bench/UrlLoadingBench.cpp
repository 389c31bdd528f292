// The URL loader against bare libcurl, each path paired with the same request made by libcurl
// alone in the same run (see PairedTiming.h): the same bytes to the same loopback cpp-httplib
// server, a kept connection on both sides (the loader's multi handle pools it, the bare side
// reuses one easy handle), the same accepted encodings, no "Expect: 100-continue" on either.
//  - BM_SyncPostFromWorker: a synchronous POST (the login library's and the uploads' way), made
//    on a global-queue worker; the bare side posts from a worker too, and both are timed on the
//    worker around the call alone;
//  - BM_SyncHttpsPostFromWorker: the same over HTTPS, the server's certificate checked on both
//    sides against the same authority;
//  - BM_SyncUpload200KBFromWorker: a 200 KB body, the size of an analytics batch;
//  - BM_SessionGetOnMainQueue: an NSURLSession GET whose completion runs on the main queue, the
//    main run loop driven by the bench thread, timed from the task's making to its completion
//    block; the bare side is a GET from the bench thread;
//  - BM_SessionPostToDelegateQueue: a data task reporting to a delegate on a one-at-a-time
//    operation queue (as the screens' network manager makes them), timed to the delegate's
//    completion call.
//  - BM_TwoThreadCurlOverBareCurl: the floor under the last one, bare libcurl reading the reply on
//    another thread than the one that sent it (TwoThreadCurl.h), and
//    BM_SessionPostToDelegateQueueOverTwoThreadCurl: the session's path against that floor.
// BM_LoaderStages runs each platform path with the loader's trace on and reports the median
// microseconds of every stage (URLLoadingTrace.h) as counters: the breakdown behind the ratios.

#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <httplib.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "backend/core/TlsMaterial.h"
#include "bench/BareCurl.h"
#include "bench/PairedTiming.h"
#include "bench/TwoThreadCurl.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSLog.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/NSURLSession.h"
#include "platform/net/NSURLSessionConfiguration.h"
#include "platform/net/NSURLSessionDataDelegate.h"
#include "platform/net/NSURLSessionDataTask.h"
#include "platform/net/NetworkHostMap.h"
#include "platform/net/URLLoadingTrace.h"

namespace {

using fieldlark::bench::BareCurl;
using fieldlark::bench::BenchClock;
using fieldlark::bench::microsecondsSince;

constexpr char kNoticeReply[] = R"({"code":0,"msg":"","data":{"notices":[],"queryTime":1767225600000}})";
// The login exchange's sizes: what the account service is sent and answers.
constexpr std::size_t kPostBytes = 384;
constexpr std::size_t kAnswerBytes = 152;
constexpr std::size_t kUploadBytes = 200 * 1024;

struct LoaderBenchServers {
    std::string http;
    std::string https;
    std::string caFile;
};

void installRoutes(httplib::Server& server)
{
    server.Get("/notice",
        [](const httplib::Request&, httplib::Response& response) { response.set_content(kNoticeReply, "text/plain"); });
    server.Post("/echo", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(kAnswerBytes, 'A'), "text/plain; charset=utf-8");
    });
    // Without it a reply on a kept-alive connection waits on the client's delayed acknowledgement
    // (Nagle), some 40 ms a request.
    server.set_tcp_nodelay(true);
    // Each side keeps its connection for 100 requests, as the back-end's services allow: the
    // server then serves each side's next connection on whichever of its threads is free, so
    // neither side keeps a lucky or an unlucky server thread for the whole run.
    server.set_keep_alive_max_count(100);
}

std::string listen(httplib::Server* server, const char* scheme)
{
    installRoutes(*server);
    const int port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::fprintf(stderr, "cannot bind the bench server\n");
        std::abort();
    }
    std::thread([server] { server->listen_after_bind(); }).detach();
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
}

const LoaderBenchServers& servers()
{
    // Never destroyed: their listening threads run until the process exits.
    static const LoaderBenchServers* const made = [] {
        auto* result = new LoaderBenchServers();
        const auto dir
            = std::filesystem::temp_directory_path() / ("fieldlark-loader-bench-" + std::to_string(::getpid()));
        auto tls = backend::TlsMaterial::ensure(dir);
        if (!tls.hasValue()) {
            std::fprintf(stderr, "cannot make the bench certificates\n");
            std::abort();
        }
        result->caFile = tls.value().caCertificate.string();
        result->http = listen(new httplib::Server(), "http");
        auto* secure = new httplib::SSLServer(tls.value().serverCertificate.c_str(), tls.value().serverKey.c_str());
        result->https = listen(secure, "https");
        platform::NetworkHostMap::shared().setTrustedCertificateFile(result->caFile);
        platform::RunLoop::main().useRealClock();
        return result;
    }();
    return *made;
}

// Runs `work` on a global-queue worker, as the login library and the uploads send, and answers
// what it answered; the bench thread waits outside the measurement.
double onWorker(const std::function<double()>& work)
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        double result = -1;
    };
    auto shared = std::make_shared<Shared>();
    platform::DispatchQueue::globalQueue()->async([shared, &work] {
        const double result = work();
        std::lock_guard lock(shared->mutex);
        shared->result = result;
        shared->done = true;
        shared->finished.notify_all();
    });
    std::unique_lock lock(shared->mutex);
    shared->finished.wait(lock, [&] { return shared->done; });
    return shared->result;
}

std::shared_ptr<platform::NSMutableURLRequest> postRequest(const std::string& url, std::string body)
{
    auto request = platform::NSMutableURLRequest::requestWithURL(platform::NSURL::URLWithString(url));
    request->setHTTPMethod("POST");
    request->setValue("application/json", "Content-Type");
    request->setTimeoutInterval(15);
    request->setHTTPBody(std::move(body));
    return request;
}

double synchronousPost(const std::shared_ptr<platform::NSURLRequest>& request)
{
    const auto start = BenchClock::now();
    std::shared_ptr<platform::NSHTTPURLResponse> response;
    std::optional<platform::NSError> error;
    const auto body = platform::NSURLConnection::sendSynchronousRequest(request, &response, &error);
    if (error || !body || body->empty() || response->statusCode() != 200)
        return -1;
    return microsecondsSince(start);
}

void pairSynchronousPost(benchmark::State& state, const std::string& url, std::size_t bodyBytes)
{
    const std::string body(bodyBytes, 'Q');
    const auto request = postRequest(url, body);
    BareCurl curl(url, body, { "Content-Type: application/json" }, servers().caFile);
    fieldlark::bench::runPaired(
        state, [&] { return onWorker([&] { return synchronousPost(request); }); },
        [&] { return onWorker([&] { return curl.perform(); }); });
    state.counters["requestBytes"] = static_cast<double>(bodyBytes);
}

void BM_SyncPostFromWorker(benchmark::State& state)
{
    pairSynchronousPost(state, servers().http + "/echo", kPostBytes);
}
BENCHMARK(BM_SyncPostFromWorker)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SyncHttpsPostFromWorker(benchmark::State& state)
{
    pairSynchronousPost(state, servers().https + "/echo", kPostBytes);
}
BENCHMARK(BM_SyncHttpsPostFromWorker)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SyncUpload200KBFromWorker(benchmark::State& state)
{
    pairSynchronousPost(state, servers().http + "/echo", kUploadBytes);
}
BENCHMARK(BM_SyncUpload200KBFromWorker)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A GET whose completion runs on the main queue, with the bench thread driving the main loop.
double sessionGetOnMainQueue(const std::shared_ptr<platform::NSURLSession>& session,
    const std::shared_ptr<platform::NSURLRequest>& request)
{
    auto& loop = platform::RunLoop::main();
    double took = -1;
    bool done = false;
    const auto start = BenchClock::now();
    session
        ->dataTaskWithRequest(request,
            [&](std::optional<std::string> data, std::shared_ptr<platform::NSHTTPURLResponse>,
                std::optional<platform::NSError> error) {
                if (!error && data && !data->empty())
                    took = microsecondsSince(start);
                done = true;
            })
        ->resume();
    if (!loop.runUntil([&] { return done; }, 10))
        return -1;
    return took;
}

void BM_SessionGetOnMainQueue(benchmark::State& state)
{
    using namespace platform;
    RunLoop::main().bindToCurrentThread();
    const std::string url = servers().http + "/notice?noticeType=1&lastRequestTime=0";
    auto session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration(),
        nullptr, NSOperationQueue::mainQueue());
    auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(url));
    BareCurl curl(url, std::nullopt, {});
    fieldlark::bench::runPaired(
        state, [&] { return sessionGetOnMainQueue(session, request); }, [&] { return curl.perform(); });
    session->finishTasksAndInvalidate();
    RunLoop::main().runUntil([] { return NSOperationQueue::mainQueue()->operationCount() == 0; }, 10);
}
BENCHMARK(BM_SessionGetOnMainQueue)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Collects the body on the delegate queue and notes when the completion reached it.
class TimedCollector final : public platform::NSURLSessionDataDelegate {
public:
    void URLSessionDataTaskDidReceiveData(const std::shared_ptr<platform::NSURLSession>&,
        const std::shared_ptr<platform::NSURLSessionDataTask>&, const std::string& data) override
    {
        body_ += data;
    }
    void URLSessionTaskDidCompleteWithError(const std::shared_ptr<platform::NSURLSession>&,
        const std::shared_ptr<platform::NSURLSessionTask>&, const std::optional<platform::NSError>& error) override
    {
        const double took = microsecondsSince(start_);
        std::lock_guard lock(mutex_);
        result_ = error || body_.empty() ? -1 : took;
        body_.clear();
        done_ = true;
        finished_.notify_all();
    }

    double load(const std::shared_ptr<platform::NSURLSession>& session,
        const std::shared_ptr<platform::NSURLRequest>& request)
    {
        {
            std::lock_guard lock(mutex_);
            done_ = false;
        }
        start_ = BenchClock::now();
        session->dataTaskWithRequest(request)->resume();
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return done_; });
        return result_;
    }

private:
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    double result_ = -1;
    BenchClock::time_point start_;
    std::string body_;
};

// Posts a body through a session whose delegate is on a one-at-a-time operation queue, paired with
// `other` (which answers its own microseconds).
void pairDelegateQueuePost(benchmark::State& state, const std::function<double()>& other)
{
    using namespace platform;
    const std::string url = servers().http + "/echo";
    auto collector = std::make_shared<TimedCollector>();
    auto queue = NSOperationQueue::create();
    queue->setMaxConcurrentOperationCount(1);
    auto session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration(),
        collector, queue);
    const auto request = postRequest(url, std::string(kPostBytes, 'Q'));
    fieldlark::bench::runPaired(
        state, [&] { return collector->load(session, request); }, other);
    session->finishTasksAndInvalidate();
    queue->waitUntilAllOperationsAreFinished();
}

void BM_SessionPostToDelegateQueue(benchmark::State& state)
{
    BareCurl curl(servers().http + "/echo", std::string(kPostBytes, 'Q'), { "Content-Type: application/json" });
    pairDelegateQueuePost(state, [&] { return curl.perform(); });
}
BENCHMARK(BM_SessionPostToDelegateQueue)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The floor under BM_SessionPostToDelegateQueue: bare libcurl doing only what any loader whose
// caller does not wait must do (TwoThreadCurl.h), against bare curl on the calling thread. Its
// ratio is what reading the reply on a thread that was asleep costs on this machine.
void BM_TwoThreadCurlOverBareCurl(benchmark::State& state)
{
    const std::string url = servers().http + "/echo";
    const std::string body(kPostBytes, 'Q');
    fieldlark::bench::TwoThreadCurl twoThreads(url, body, { "Content-Type: application/json" });
    BareCurl curl(url, body, { "Content-Type: application/json" });
    fieldlark::bench::runPaired(
        state, [&] { return twoThreads.perform(); }, [&] { return curl.perform(); });
}
BENCHMARK(BM_TwoThreadCurlOverBareCurl)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The session's delegate-queue path against that floor: what the loader adds to it.
void BM_SessionPostToDelegateQueueOverTwoThreadCurl(benchmark::State& state)
{
    fieldlark::bench::TwoThreadCurl twoThreads(servers().http + "/echo", std::string(kPostBytes, 'Q'),
        { "Content-Type: application/json" });
    pairDelegateQueuePost(state, [&] { return twoThreads.perform(); });
}
BENCHMARK(BM_SessionPostToDelegateQueueOverTwoThreadCurl)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The median of every stage the trace reports over the loads of one path.
void reportStages(benchmark::State& state, const platform::NSLogCapture& capture)
{
    std::map<std::string, std::vector<double>> stages;
    for (const auto& line : capture.lines()) {
        if (!line.starts_with("URL trace:"))
            continue;
        std::istringstream fields(line);
        std::string field;
        while (fields >> field) {
            const auto equals = field.find('=');
            if (equals == std::string::npos || field.starts_with("path=") || field.starts_with("url="))
                continue;
            stages[field.substr(0, equals)].push_back(std::atof(field.c_str() + equals + 1));
        }
    }
    for (auto& [name, samples] : stages)
        state.counters[name] = fieldlark::bench::medianOf(std::move(samples));
}

void BM_LoaderStages(benchmark::State& state)
{
    using namespace platform;
    RunLoop::main().bindToCurrentThread();
    const auto path = state.range(0);
    const std::string body(path == 2 ? kUploadBytes : kPostBytes, 'Q');
    const auto post = postRequest((path == 1 ? servers().https : servers().http) + "/echo", body);
    auto mainSession = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration(),
        nullptr, NSOperationQueue::mainQueue());
    auto collector = std::make_shared<TimedCollector>();
    auto queue = NSOperationQueue::create();
    queue->setMaxConcurrentOperationCount(1);
    auto delegateSession
        = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration(), collector,
            queue);
    const auto get = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(servers().http + "/notice"));
    const auto load = [&] {
        switch (path) {
        case 3:
            return sessionGetOnMainQueue(mainSession, get);
        case 4:
            return collector->load(delegateSession, post);
        default:
            return onWorker([&] { return synchronousPost(post); });
        }
    };
    if (load() < 0) {
        state.SkipWithError("warm-up failed");
        return;
    }
    NSLogCapture capture;
    URLLoadingTrace::setEnabled(true);
    for (auto _ : state) {
        if (load() < 0) {
            state.SkipWithError("request failed");
            break;
        }
    }
    URLLoadingTrace::setEnabled(false);
    reportStages(state, capture);
    mainSession->finishTasksAndInvalidate();
    delegateSession->finishTasksAndInvalidate();
    RunLoop::main().runUntil([] { return NSOperationQueue::mainQueue()->operationCount() == 0; }, 10);
    queue->waitUntilAllOperationsAreFinished();
}
// 0: synchronous POST, 1: the same over HTTPS, 2: 200 KB upload, 3: GET to the main queue,
// 4: POST to a delegate queue.
BENCHMARK(BM_LoaderStages)->ArgName("path")->DenseRange(0, 4)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
