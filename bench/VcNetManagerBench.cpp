// The screens' network manager against libcurl on its own: one form POST of the delivery service
// to fieldlark-backend in-process, with the ticket headers and the common parameters, for a light
// call ("getRejectReason", a short list) and for the home page's figures ("index", the call every
// start of the home page makes).
//  - through VcNetManager: descriptor built, request serialised, task made under the creation lock,
//    body collected on the session's delegate queue, decoded on the processing queue, completion
//    on the main queue with the main run loop driven until it runs;
//  - with bare libcurl on one reused easy handle: the same request on the wire (the loader's
//    header fields, accepted encodings and form body, so the reply is compressed for both), the
//    reply decoded with nlohmann-json on the calling thread;
//  - with the platform's URL session alone, as the manager drives it (a delegate on a one-at-a-time
//    operation queue), the reply decoded there and the main loop woken: the share of the time
//    that is the URL loader's rather than the manager's.
// Both the manager and bare curl keep their connection: the loader's multi handle pools it, the
// bare side reuses its easy handle (the server closes either after 100 requests, alike).
//
// BM_ManagerOverBareCurl is the overhead figure (PairedTiming.h): each iteration makes one request
// each way, alternating which goes first, so both see the same load on the machine; its counters
// give the median microseconds of each and `ratio` = manager / bare curl.
// BM_HandOffFloorOverBareCurl measures the floor the manager's promised hand-overs set (bare
// libcurl with the same two thread wakes), and BM_ManagerOverHandOffFloor the manager against it.

#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Common/net/HVKNetShowSetup.h"
#include "Common/net/HVKRequestSetup.h"
#include "Common/net/VcNetManager.h"
#include "backend/core/BackendServer.h"
#include "bench/BareCurl.h"
#include "bench/PairedTiming.h"
#include "bench/TwoThreadCurl.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/libs/AFHTTPRequestSerializer.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURLSession.h"
#include "platform/net/NSURLSessionConfiguration.h"
#include "platform/net/NSURLSessionDataDelegate.h"
#include "platform/net/NSURLSessionDataTask.h"
#include "platform/uikit/UIViewController.h"

namespace {

struct Backend {
    std::string base;
    std::string pin;
    std::string escapedPin;
    std::string tgt;
};

const Backend& backendForBench()
{
    // Never destroyed: its listeners run until the process exits.
    static const Backend backend = [] {
        backend::BackendServer::Options options;
        options.dataDir = std::filesystem::temp_directory_path() / ("fieldlark-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(options.dataDir);
        auto* server = new backend::BackendServer(options);
        if (auto error = server->start()) {
            std::fprintf(stderr, "cannot start fieldlark-backend: %s\n", error->message.c_str());
            std::abort();
        }
        const auto ports = server->ports();
        httplib::Client control("127.0.0.1", ports.control);
        auto reply = control.Post("/control/ticket", R"({"account":"demo_promoter"})", "application/json");
        const auto ticket = reply ? nlohmann::json::parse(reply->body, nullptr, false) : nlohmann::json();
        if (!ticket.is_object() || !ticket.contains("tgt")) {
            std::fprintf(stderr, "cannot issue a ticket\n");
            std::abort();
        }
        Backend result;
        result.base = "http://127.0.0.1:" + std::to_string(ports.delivery) + "/pzt/";
        result.pin = ticket.value("pin", "");
        result.escapedPin = ticket.value("pinEscaped", result.pin);
        result.tgt = ticket.value("tgt", "");
        return result;
    }();
    return backend;
}

nlohmann::json formParameters()
{
    return { { "qhAccount", backendForBench().escapedPin }, { "clientVersion", "1.0.0" }, { "client", "iOS" },
        { "remoteIp", "192.168.1.23" } };
}

bool isSuccess(const std::optional<nlohmann::json>& reply)
{
    return reply && reply->is_object() && reply->value("code", -1) == 0;
}

// One form POST through the manager, the main loop run until its completion.
class ManagerClient {
public:
    ManagerClient()
    {
        using namespace platform;
        RunLoop::main().bindToCurrentThread();
        auto defaults = NSUserDefaults::standardUserDefaults();
        defaults->setObject(nlohmann::json(backendForBench().escapedPin), "pin");
        defaults->setObject(nlohmann::json(backendForBench().tgt), "tgt");
        screen_ = UIViewController::create();
        manager_ = VcNetManager::initWithVc(screen_);
    }

    ~ManagerClient()
    {
        auto& loop = platform::RunLoop::main();
        manager_->invalidateSessionCancelingTasks(false);
        loop.runUntil([&] { return manager_->runningRequestCount() == 0; }, 10);
        loop.runUntil([] { return false; }, 0.05);
    }

    // Empty when the request succeeded, else what went wrong.
    const char* post(const char* endpoint)
    {
        auto setup = HVKRequestSetup::create();
        setup->setFullURL(backendForBench().base + endpoint);
        setup->setParams(formParameters());
        bool done = false;
        bool ok = false;
        manager_->requestWithReqSet(setup, HVKNetShowSetup::create(),
            [&](std::optional<nlohmann::json> reply, std::optional<platform::NSError>) {
                ok = isSuccess(reply);
                done = true;
            });
        if (!platform::RunLoop::main().runUntil([&] { return done; }, 10))
            return "no completion";
        return ok ? nullptr : "request failed";
    }

private:
    std::shared_ptr<platform::UIViewController> screen_;
    std::shared_ptr<VcNetManager> manager_;
};

// The header fields the loader sends for a manager's request, taken from the same serialiser once,
// outside the timing.
std::vector<std::string> managerHeaderLines(const std::string& address)
{
    auto serializer = platform::AFHTTPRequestSerializer::serializer();
    serializer->setValue(backendForBench().escapedPin, "pin");
    serializer->setValue(backendForBench().tgt, "tgt");
    serializer->setValue(backendForBench().tgt, "wsKey");
    const auto model = serializer->requestWithMethod("POST", address, formParameters()).value();
    std::vector<std::string> lines;
    for (const auto& [name, value] : model->allHTTPHeaderFields())
        lines.push_back(name + ": " + value);
    return lines;
}

// The same request with libcurl alone, on one easy handle kept for every request, the reply
// decoded with nlohmann-json on the calling thread.
class BareCurlClient {
public:
    explicit BareCurlClient(const char* endpoint)
        : curl_(backendForBench().base + endpoint, platform::AFQueryStringFromParameters(formParameters()),
            managerHeaderLines(backendForBench().base + endpoint))
    {
    }

    const std::string& reply() const { return curl_.reply(); }

    const char* post()
    {
        if (curl_.perform() < 0)
            return "request failed";
        const auto reply = nlohmann::json::parse(curl_.reply(), nullptr, false);
        return isSuccess(reply.is_discarded() ? std::nullopt : std::optional<nlohmann::json>(reply))
            ? nullptr
            : "request refused";
    }

private:
    fieldlark::bench::BareCurl curl_;
};

// The floor under the manager: bare libcurl with only the hand-overs its promises require, each to
// a thread that was asleep. The request goes on the wire from the calling thread (the manager
// makes and resumes its task there); the reply is read and decoded on another thread
// (TwoThreadCurl.h: the delegate queue's and the processing queue's work, which must not run on
// the main thread, run where the reply is read); the outcome goes back to the waiting calling
// thread (the main queue). Bare curl on the calling thread wakes one thread, this two.
class HandOffFloorClient {
public:
    explicit HandOffFloorClient(const char* endpoint)
        : curl_(backendForBench().base + endpoint, platform::AFQueryStringFromParameters(formParameters()),
            managerHeaderLines(backendForBench().base + endpoint))
    {
    }

    const char* post()
    {
        {
            std::lock_guard lock(mutex_);
            outcome_.reset();
        }
        curl_.start([this](double took) {
            const char* outcome = "request failed";
            if (took >= 0) {
                const auto reply = nlohmann::json::parse(curl_.reply(), nullptr, false);
                outcome = isSuccess(reply.is_discarded() ? std::nullopt : std::optional<nlohmann::json>(reply))
                    ? nullptr
                    : "request refused";
            }
            std::lock_guard lock(mutex_);
            outcome_ = outcome;
            decided_.notify_all();
        });
        std::unique_lock lock(mutex_);
        decided_.wait(lock, [&] { return outcome_.has_value(); });
        return *outcome_;
    }

private:
    fieldlark::bench::TwoThreadCurl curl_;
    std::mutex mutex_;
    std::condition_variable decided_;
    std::optional<const char*> outcome_;
};

void BM_VcNetManagerFormPost(benchmark::State& state, const char* endpoint)
{
    ManagerClient manager;
    for (auto _ : state) {
        if (const char* failure = manager.post(endpoint))
            state.SkipWithError(failure);
    }
}

void BM_BareCurlFormPost(benchmark::State& state, const char* endpoint)
{
    BareCurlClient curl(endpoint);
    for (auto _ : state) {
        if (const char* failure = curl.post()) {
            state.SkipWithError(failure);
            break;
        }
    }
}

// Pairs two ways of making the request, each answering null on success or what went wrong, timed
// on the bench thread around the call.
void pairPosts(benchmark::State& state, const std::function<const char*()>& first,
    const std::function<const char*()>& second)
{
    const auto timed = [](const std::function<const char*()>& request) {
        const auto start = fieldlark::bench::BenchClock::now();
        return request() ? -1.0 : fieldlark::bench::microsecondsSince(start);
    };
    fieldlark::bench::runPaired(
        state, [&] { return timed(first); }, [&] { return timed(second); });
}

void BM_ManagerOverBareCurl(benchmark::State& state, const char* endpoint)
{
    ManagerClient manager;
    BareCurlClient curl(endpoint);
    pairPosts(
        state, [&] { return manager.post(endpoint); }, [&] { return curl.post(); });
}

// The floor of the manager's hand-overs against bare curl, and the manager against that floor.
void BM_HandOffFloorOverBareCurl(benchmark::State& state, const char* endpoint)
{
    HandOffFloorClient floor(endpoint);
    BareCurlClient curl(endpoint);
    pairPosts(
        state, [&] { return floor.post(); }, [&] { return curl.post(); });
}

void BM_ManagerOverHandOffFloor(benchmark::State& state, const char* endpoint)
{
    ManagerClient manager;
    HandOffFloorClient floor(endpoint);
    pairPosts(
        state, [&] { return manager.post(endpoint); }, [&] { return floor.post(); });
}

// Collects the body on the delegate queue and posts the decoded reply to the main loop.
class BodyCollector final : public platform::NSURLSessionDataDelegate {
public:
    void URLSessionDataTaskDidReceiveData(const std::shared_ptr<platform::NSURLSession>&,
        const std::shared_ptr<platform::NSURLSessionDataTask>&, const std::string& data) override
    {
        body += data;
    }
    void URLSessionTaskDidCompleteWithError(const std::shared_ptr<platform::NSURLSession>&,
        const std::shared_ptr<platform::NSURLSessionTask>&, const std::optional<platform::NSError>& error) override
    {
        auto reply = nlohmann::json::parse(body, nullptr, false);
        body.clear();
        const bool succeeded = !error && !reply.is_discarded() && isSuccess(reply);
        platform::RunLoop::main().post([this, succeeded] {
            ok = succeeded;
            done = true;
        });
    }
    std::string body;
    bool done = false;
    bool ok = false;
};

void BM_URLSessionDelegateFormPost(benchmark::State& state, const char* endpoint)
{
    using namespace platform;
    auto& loop = RunLoop::main();
    loop.bindToCurrentThread();
    const Backend& backend = backendForBench();
    auto collector = std::make_shared<BodyCollector>();
    auto queue = NSOperationQueue::create();
    queue->setMaxConcurrentOperationCount(1);
    auto session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration(),
        collector, queue);
    auto serializer = AFHTTPRequestSerializer::serializer();
    serializer->setValue(backend.escapedPin, "pin");
    serializer->setValue(backend.tgt, "tgt");
    serializer->setValue(backend.tgt, "wsKey");
    for (auto _ : state) {
        auto request = serializer->requestWithMethod("POST", backend.base + endpoint, formParameters());
        collector->done = false;
        session->dataTaskWithRequest(request.value())->resume();
        if (!loop.runUntil([&] { return collector->done; }, 10) || !collector->ok)
            state.SkipWithError("request failed");
    }
    session->finishTasksAndInvalidate();
    loop.runUntil([] { return false; }, 0.05);
}

// What a chain of queue hops costs on this machine, with no network at all: the main thread sends
// work to a global queue, each step queues the next there, and the last sends it back to the main
// run loop: `hand-overs` hops in all. A worker whose step queued the next one takes it back as its
// step returns unless a woken worker is quicker (WorkerPool::runThenTakeBack), so only the hops to
// the first worker and back to the main thread are sure to be thread switches. Between iterations
// every thread sleeps for `idle` microseconds, outside the timing, as they do while a request is
// on the wire: a thread woken after a pause costs more than one kept busy. Once the reply has been
// read, a request
// through the manager is handed over once, to the main queue: the engine thread that read it runs
// the delegate-queue operation and then the decoding that operation queued on the processing
// queue, when no worker has taken it up first (each of those is a hand-over more when the engine's
// threads are busy). The URL session alone is handed over once too (main queue), bare curl not at
// all; the manager's floor over bare curl is that one hand-over, plus building the request
// (BM_ManagerRequestBuilding) and decoding the reply (BM_ManagerReplyDecoding).
void BM_ThreadHandOffs(benchmark::State& state)
{
    using namespace platform;
    auto& loop = RunLoop::main();
    loop.bindToCurrentThread();
    const int handOvers = static_cast<int>(state.range(0));
    const auto idle = std::chrono::microseconds(state.range(1));
    for (auto _ : state) {
        if (idle.count() > 0) {
            state.PauseTiming();
            std::this_thread::sleep_for(idle);
            state.ResumeTiming();
        }
        bool done = false;
        std::function<void(int)> step = [&](int left) {
            if (left == 0) {
                loop.post([&] { done = true; });
                return;
            }
            DispatchQueue::globalQueue()->async([&step, left] { step(left - 1); });
        };
        step(handOvers - 1);
        if (!loop.runUntil([&] { return done; }, 10))
            state.SkipWithError("no hand-over");
    }
}

// The manager's own work on the main thread before its task is made, as requestWithReqSet does
// it: a serialiser with the ticket header fields from the user defaults, the parameters merged
// and the form request built.
void BM_ManagerRequestBuilding(benchmark::State& state)
{
    using namespace platform;
    RunLoop::main().bindToCurrentThread();
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(nlohmann::json(backendForBench().escapedPin), "pin");
    defaults->setObject(nlohmann::json(backendForBench().tgt), "tgt");
    auto setup = HVKRequestSetup::create();
    setup->setFullURL(backendForBench().base + "getRejectReason");
    setup->setParams(formParameters());
    for (auto _ : state) {
        auto serializer = AFHTTPRequestSerializer::serializer();
        const std::optional<std::string> tgt = defaults->stringForKey("tgt");
        serializer->setValue(defaults->stringForKey("pin"), "pin");
        serializer->setValue(tgt, "tgt");
        serializer->setValue(tgt, "wsKey");
        auto request = serializer->requestWithMethod("POST", *setup->fullURL(), setup->mergedParameters());
        benchmark::DoNotOptimize(request);
    }
}
BENCHMARK(BM_ManagerRequestBuilding);

// The reply decoded as the processing queue decodes it.
void BM_ManagerReplyDecoding(benchmark::State& state, const char* endpoint)
{
    BareCurlClient curl(endpoint);
    if (curl.post()) {
        state.SkipWithError("request failed");
        return;
    }
    const std::string body = curl.reply();
    for (auto _ : state) {
        auto decoded = platform::NSJSONSerialization::JSONObjectWithData(body);
        benchmark::DoNotOptimize(decoded);
    }
    state.counters["replyBytes"] = static_cast<double>(body.size());
}
BENCHMARK_CAPTURE(BM_ManagerReplyDecoding, rejectReasons, "getRejectReason");
BENCHMARK_CAPTURE(BM_ManagerReplyDecoding, homeInfo, "index");

BENCHMARK(BM_ThreadHandOffs)
    ->ArgNames({ "hand-overs", "idle" })
    ->ArgsProduct({ { 2, 3, 4 }, { 0, 500 } })
    ->UseRealTime();

BENCHMARK_CAPTURE(BM_ManagerOverBareCurl, rejectReasons, "getRejectReason")->UseRealTime();
BENCHMARK_CAPTURE(BM_ManagerOverBareCurl, homeInfo, "index")->UseRealTime();
BENCHMARK_CAPTURE(BM_HandOffFloorOverBareCurl, rejectReasons, "getRejectReason")->UseRealTime();
BENCHMARK_CAPTURE(BM_HandOffFloorOverBareCurl, homeInfo, "index")->UseRealTime();
BENCHMARK_CAPTURE(BM_ManagerOverHandOffFloor, rejectReasons, "getRejectReason")->UseRealTime();
BENCHMARK_CAPTURE(BM_ManagerOverHandOffFloor, homeInfo, "index")->UseRealTime();
// Each way on its own, and the URL session alone, for where the time goes.
BENCHMARK_CAPTURE(BM_VcNetManagerFormPost, rejectReasons, "getRejectReason")->UseRealTime();
BENCHMARK_CAPTURE(BM_BareCurlFormPost, rejectReasons, "getRejectReason")->UseRealTime();
BENCHMARK_CAPTURE(BM_URLSessionDelegateFormPost, rejectReasons, "getRejectReason")->UseRealTime();
BENCHMARK_CAPTURE(BM_VcNetManagerFormPost, homeInfo, "index")->UseRealTime();
BENCHMARK_CAPTURE(BM_BareCurlFormPost, homeInfo, "index")->UseRealTime();
BENCHMARK_CAPTURE(BM_URLSessionDelegateFormPost, homeInfo, "index")->UseRealTime();

} // namespace

BENCHMARK_MAIN();
