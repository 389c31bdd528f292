// The screens' network manager against libcurl on its own, in one run: one form POST of the
// delivery service to fieldlark-backend in-process, with the ticket headers and the common
// parameters, for a light call ("getRejectReason", a short list) and for the home page's figures
// ("index", the call every start of the home page makes).
//  - through VcNetManager: descriptor built, request serialised, task made under the creation lock,
//    body collected on the session's delegate queue, decoded on the processing queue, completion
//    on the main queue with the main run loop driven until it runs;
//  - with bare libcurl on one reused easy handle: the same headers and form body, the reply
//    decoded with nlohmann-json on the calling thread;
//  - with the platform's URL session alone, as the manager drives it (a delegate on a one-at-a-time
//    operation queue), the reply decoded there and the main loop woken: the share of the time
//    that is the URL loader's rather than the manager's.
// The ratio of the first two is the manager's overhead.

#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "Common/HVKNetShowSetup.h"
#include "Common/HVKRequestSetup.h"
#include "Common/VcNetManager.h"
#include "backend/BackendServer.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/RunLoop.h"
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

void BM_VcNetManagerFormPost(benchmark::State& state, const char* endpoint)
{
    using namespace platform;
    auto& loop = RunLoop::main();
    loop.bindToCurrentThread();
    const Backend& backend = backendForBench();
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(nlohmann::json(backend.escapedPin), "pin");
    defaults->setObject(nlohmann::json(backend.tgt), "tgt");
    auto screen = UIViewController::create();
    auto manager = VcNetManager::initWithVc(screen);
    for (auto _ : state) {
        auto setup = HVKRequestSetup::create();
        setup->setFullURL(backend.base + endpoint);
        setup->setParams(formParameters());
        bool done = false;
        manager->requestWithReqSet(setup, HVKNetShowSetup::create(),
            [&](std::optional<nlohmann::json> reply, std::optional<NSError>) {
                if (!isSuccess(reply))
                    state.SkipWithError("request failed");
                done = true;
            });
        if (!loop.runUntil([&] { return done; }, 10))
            state.SkipWithError("no completion");
    }
    manager->invalidateSessionCancelingTasks(false);
    loop.runUntil([&] { return manager->runningRequestCount() == 0; }, 10);
    loop.runUntil([] { return false; }, 0.05);
}

size_t collectBody(char* data, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

void BM_BareCurlFormPost(benchmark::State& state, const char* endpoint)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const Backend& backend = backendForBench();
    CURL* easy = curl_easy_init();
    std::string body;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("pin: " + backend.escapedPin).c_str());
    headers = curl_slist_append(headers, ("tgt: " + backend.tgt).c_str());
    headers = curl_slist_append(headers, ("wsKey: " + backend.tgt).c_str());
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
    const std::string address = backend.base + endpoint;
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collectBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        const std::string form = platform::AFQueryStringFromParameters(formParameters());
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, form.c_str());
        body.clear();
        if (curl_easy_perform(easy) != CURLE_OK) {
            state.SkipWithError("request failed");
            break;
        }
        const auto reply = nlohmann::json::parse(body, nullptr, false);
        if (!isSuccess(reply.is_discarded() ? std::nullopt : std::optional<nlohmann::json>(reply)))
            state.SkipWithError("request refused");
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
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

// Interleaved, so both sides of each pair see the same load on the machine.
BENCHMARK_CAPTURE(BM_VcNetManagerFormPost, rejectReasons, "getRejectReason")->UseRealTime();
BENCHMARK_CAPTURE(BM_BareCurlFormPost, rejectReasons, "getRejectReason")->UseRealTime();
BENCHMARK_CAPTURE(BM_URLSessionDelegateFormPost, rejectReasons, "getRejectReason")->UseRealTime();
BENCHMARK_CAPTURE(BM_VcNetManagerFormPost, homeInfo, "index")->UseRealTime();
BENCHMARK_CAPTURE(BM_BareCurlFormPost, homeInfo, "index")->UseRealTime();
BENCHMARK_CAPTURE(BM_URLSessionDelegateFormPost, homeInfo, "index")->UseRealTime();

} // namespace

BENCHMARK_MAIN();
