// One login-library command against fieldlark-backend on loopback, next to a plain HTTP POST of
// the same size, in one run:
//  - the engine's full round trip: frame built from the request state, key drawn, enciphered,
//    posted from a global-queue worker, deciphered and answered by the account service (a password
//    login of the demo promoter, which checks the password and issues a ticket in SQLite), the
//    answer deciphered, decoded and handed to the response block; over HTTP and over HTTPS;
//  - the same prebuilt body posted to the account service by the same loader, without the
//    client's encoding and decoding (what the service and the transfer cost alone);
//  - a plain POST of a body of the same size to a bare loopback server that answers as many
//    bytes as the account service does, by the same loader from the same kind of worker.
// The request has no report address, so no login report goes out beside the measured exchange.
//
// BM_LoginCommandOverBareCurl is the overhead figure (PairedTiming.h): each iteration makes one
// login command round trip, timed from the command's start to its response block, and one bare
// libcurl POST of a prebuilt body of the same command to the same service on a kept connection,
// alternating which goes first; `ratio` = command / bare curl. The library sends from a
// global-queue worker, as designed, so every command pays one hand-over to a worker thread that
// bare curl on the bench thread does not: BM_GlobalQueueHopOverBareCurl pairs the same bare POST
// made from such a worker (timed from the bench thread, like the command) with the bare POST
// itself, and its ratio is the floor that hand-over sets for the command's.
// BM_FreshLoginPostOverBareCurl posts a body built afresh for every request on both sides (the
// loader from a worker, bare curl on its kept handle): against BM_PrebuiltLoginPostOverBareCurl
// it shows whether the service answers a new command more slowly than one it has seen.

#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "backend/core/BackendServer.h"
#include "bench/BareCurl.h"
#include "bench/PairedTiming.h"
#include "login/KPLoginEndpoints.h"
#include "login/codec/KPLoginRequestCryptor.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/NetworkHostMap.h"
// The engine tests' minimal command and the request state a facade sets up, so that the bench
// sends exactly the frames the end-to-end tests check.
#include "harness/LoginEngineSupport.h"

namespace {

constexpr int32_t kPasswordLoginType = 38;

struct BenchWorld {
    std::unique_ptr<backend::BackendServer> server;
    std::shared_ptr<KPLoginSharedTLVInfo> state;
    std::string plainAddress;
    size_t requestBodySize = 0;
    size_t answerBodySize = 0;
};

std::filesystem::path& dataDir()
{
    static std::filesystem::path dir;
    return dir;
}

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// A one-shot signal from the worker that ran an exchange to the bench thread. The bench waits on
// it directly: the main run loop would only notice a flag set on a worker at its next time slice.
class Completion {
public:
    void signal()
    {
        std::lock_guard lock(mutex_);
        done_ = true;
        changed_.notify_all();
    }
    bool wait()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return done_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
};

// Sends one request synchronously from a global-queue worker, as the engine does, and waits until
// it is back. Answers the body, or nothing.
std::optional<std::string> postFromWorker(const std::shared_ptr<platform::NSURLRequest>& request)
{
    struct Shared {
        std::optional<std::string> body;
        Completion completion;
    };
    auto shared = std::make_shared<Shared>();
    platform::DispatchQueue::globalQueue(platform::DispatchQueue::Priority::Default)->async([request, shared] {
        std::shared_ptr<platform::NSHTTPURLResponse> response;
        std::optional<platform::NSError> error;
        shared->body = platform::NSURLConnection::sendSynchronousRequest(request, &response, &error);
        shared->completion.signal();
    });
    if (!shared->completion.wait())
        return std::nullopt;
    return std::move(shared->body);
}

std::shared_ptr<platform::NSURLRequest> postRequest(const std::string& url, std::string body)
{
    auto request = platform::NSMutableURLRequest::requestWithURL(platform::NSURL::URLWithString(url));
    request->setHTTPMethod("POST");
    request->setValue(KPLoginServiceBase::kContentType, "Content-Type");
    request->setValue(std::to_string(body.size()), "Content-Length");
    request->setTimeoutInterval(KPLoginServiceBase::kTimeoutSeconds);
    request->setHTTPBody(std::move(body));
    return request;
}

// A started back-end with the login host mapped onto it, the request state of the demo promoter,
// and a bare server answering as many bytes as the account service. Never destroyed: their
// threads run until the process exits; the data directory goes at exit.
BenchWorld& world()
{
    static BenchWorld* const instance = [] {
        auto* w = new BenchWorld();
        dataDir() = std::filesystem::temp_directory_path() / ("fieldlark-login-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dataDir());
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dataDir(), ec);
        });
        backend::BackendServer::Options options;
        options.dataDir = dataDir();
        w->server = std::make_unique<backend::BackendServer>(options);
        if (auto error = w->server->start())
            fail(error->message.c_str());
        const auto ports = w->server->ports();
        // Every iteration is a login of the same account; the service's guard against logins that
        // come too fast is raised to its highest setting so that they stay real logins.
        httplib::Client control("127.0.0.1", ports.control);
        auto policy
            = control.Post("/control/account/policy", R"({"maxAttemptsPerMinute": 100000})", "application/json");
        if (!policy || policy->status != 200)
            fail("cannot raise the login rate limit");

        // The engine times its exchanges on the main loop's clock, which must be the real one.
        platform::RunLoop::main().useRealClock();
        auto& hosts = platform::NetworkHostMap::shared();
        hosts.mapHost(KPLoginEndpoints::kLoginHost, 443, ports.accountTls);
        hosts.mapHost(KPLoginEndpoints::kLoginHost, 80, ports.account);
        hosts.setTrustedCertificateFile(w->server->caFile().string());
        w->state = KPLoginSharedTLVInfo::create(LoginEngineSupport::facadeState("demo_promoter", "fieldlark123"));

        // The sizes of one real exchange: the enciphered request body and the service's answer.
        auto command = LoginEngineSupport::TestCommand::create(w->state, kPasswordLoginType);
        auto request = command->getRequestFromRequestData(command->requestData(),
            std::string("http://") + KPLoginEndpoints::kLoginHost + KPLoginEndpoints::kLoginPath, kPasswordLoginType);
        if (!request || !request->HTTPBody())
            fail("cannot build the login request");
        w->requestBodySize = request->HTTPBody()->size();
        std::optional<std::string> answer = postFromWorker(request);
        if (!answer || answer->empty())
            fail("the account service did not answer");
        w->answerBodySize = answer->size();

        auto* plain = new httplib::Server();
        const std::string plainAnswer(w->answerBodySize, 'A');
        plain->Post("/echo", [plainAnswer](const httplib::Request&, httplib::Response& response) {
            response.set_content(plainAnswer, "text/plain; charset=utf-8");
        });
        plain->set_tcp_nodelay(true);
        const int port = plain->bind_to_any_port("127.0.0.1");
        if (port <= 0)
            fail("cannot bind the plain server");
        std::thread([plain] { plain->listen_after_bind(); }).detach();
        w->plainAddress = "http://127.0.0.1:" + std::to_string(port) + "/echo";
        return w;
    }();
    return *instance;
}

void commandRoundTrip(benchmark::State& state, const std::string& url)
{
    BenchWorld& w = world();
    for (auto _ : state) {
        struct Outcome {
            std::atomic<bool> accepted { false };
            Completion completion;
        };
        auto outcome = std::make_shared<Outcome>();
        auto command = LoginEngineSupport::TestCommand::create(w.state, kPasswordLoginType);
        command->handleRequestWithUrl(
            url,
            [outcome](const KPLoginResponseInfo& response) {
                outcome->accepted = response.status() == 0;
                outcome->completion.signal();
            },
            [outcome](const platform::NSError&) { outcome->completion.signal(); });
        if (!outcome->completion.wait() || !outcome->accepted) {
            state.SkipWithError("the login was not accepted");
            break;
        }
    }
    state.counters["requestBytes"] = static_cast<double>(w.requestBodySize);
    state.counters["answerBytes"] = static_cast<double>(w.answerBodySize);
}

// One command round trip through the login library, timed from its start to its response block.
double timedCommandRoundTrip(const std::string& url)
{
    BenchWorld& w = world();
    struct Outcome {
        std::atomic<bool> accepted { false };
        double took = -1;
        Completion completion;
    };
    auto outcome = std::make_shared<Outcome>();
    auto command = LoginEngineSupport::TestCommand::create(w.state, kPasswordLoginType);
    const auto start = fieldlark::bench::BenchClock::now();
    command->handleRequestWithUrl(
        url,
        [outcome, start](const KPLoginResponseInfo& response) {
            outcome->took = fieldlark::bench::microsecondsSince(start);
            outcome->accepted = response.status() == 0;
            outcome->completion.signal();
        },
        [outcome](const platform::NSError&) { outcome->completion.signal(); });
    if (!outcome->completion.wait() || !outcome->accepted)
        return -1;
    return outcome->took;
}

// Bare libcurl posting a prebuilt body of the command to the account service, with the header
// fields the library sends.
std::unique_ptr<fieldlark::bench::BareCurl> bareLoginPost()
{
    BenchWorld& w = world();
    const std::string path = KPLoginEndpoints::kLoginPath;
    auto command = LoginEngineSupport::TestCommand::create(w.state, kPasswordLoginType);
    auto request = command->getRequestFromRequestData(command->requestData(),
        std::string("http://") + KPLoginEndpoints::kLoginHost + path, kPasswordLoginType);
    return std::make_unique<fieldlark::bench::BareCurl>("http://127.0.0.1:" + std::to_string(w.server->ports().account)
            + path,
        *request->HTTPBody(),
        std::vector<std::string> { std::string("Content-Type: ") + KPLoginServiceBase::kContentType,
            std::string("User-Agent: ") + KPLoginServiceBase::kUserAgent });
}

void BM_LoginCommandOverBareCurl(benchmark::State& state)
{
    auto curl = bareLoginPost();
    fieldlark::bench::runPaired(
        state,
        [&] {
            return timedCommandRoundTrip(
                std::string("http://") + KPLoginEndpoints::kLoginHost + KPLoginEndpoints::kLoginPath);
        },
        [&] { return curl->perform(); });
}
BENCHMARK(BM_LoginCommandOverBareCurl)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_GlobalQueueHopOverBareCurl(benchmark::State& state)
{
    auto curl = bareLoginPost();
    const auto viaWorker = [&] {
        struct Outcome {
            double took = -1;
            Completion completion;
        };
        auto outcome = std::make_shared<Outcome>();
        const auto start = fieldlark::bench::BenchClock::now();
        platform::DispatchQueue::globalQueue()->async([&curl, outcome, start] {
            if (curl->perform() >= 0)
                outcome->took = fieldlark::bench::microsecondsSince(start);
            outcome->completion.signal();
        });
        return outcome->completion.wait() ? outcome->took : -1.0;
    };
    fieldlark::bench::runPaired(state, viaWorker, [&] { return curl->perform(); });
}
BENCHMARK(BM_GlobalQueueHopOverBareCurl)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The library's own work in one command, without the transfer: the frame encoded from the request
// state, a key drawn and the frame enciphered into the request, then the service's answer
// deciphered and decoded. The part of the round trip that bare curl posting a prebuilt body
// does not do.
void BM_LoginCommandClientWork(benchmark::State& state)
{
    BenchWorld& w = world();
    const std::string url = std::string("http://") + KPLoginEndpoints::kLoginHost + KPLoginEndpoints::kLoginPath;
    auto command = LoginEngineSupport::TestCommand::create(w.state, kPasswordLoginType);
    auto request = command->getRequestFromRequestData(command->requestData(), url, kPasswordLoginType);
    const std::optional<std::string> answer = postFromWorker(request);
    if (!answer || answer->empty()) {
        state.SkipWithError("the account service did not answer");
        return;
    }
    const std::string key = command->cryptKey();
    for (auto _ : state) {
        auto built = command->getRequestFromRequestData(command->requestData(), url, kPasswordLoginType);
        auto reply = command->responseInfoFromResponse(KPLoginRequestCryptor::decryptMsg(*answer, key));
        if (!built || !reply) {
            state.SkipWithError("the command's request or answer did not come out");
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_LoginCommandClientWork)->Unit(benchmark::kMicrosecond);

// The same prebuilt body posted both ways: by the loader synchronously from a global-queue worker
// (timed from the bench thread, as the command is) and by bare curl. Against the command's pair it
// separates what the loader and the hop cost from what the service does differently for a fresh
// command than for a body it has seen before.
void BM_PrebuiltLoginPostOverBareCurl(benchmark::State& state)
{
    BenchWorld& w = world();
    const std::string path = KPLoginEndpoints::kLoginPath;
    auto command = LoginEngineSupport::TestCommand::create(w.state, kPasswordLoginType);
    auto request = command->getRequestFromRequestData(command->requestData(),
        std::string("http://") + KPLoginEndpoints::kLoginHost + path, kPasswordLoginType);
    fieldlark::bench::BareCurl curl("http://127.0.0.1:" + std::to_string(w.server->ports().account) + path,
        *request->HTTPBody(),
        { std::string("Content-Type: ") + KPLoginServiceBase::kContentType,
            std::string("User-Agent: ") + KPLoginServiceBase::kUserAgent });
    const auto viaLoader = [&] {
        const auto start = fieldlark::bench::BenchClock::now();
        const auto answer = postFromWorker(request);
        return answer && !answer->empty() ? fieldlark::bench::microsecondsSince(start) : -1.0;
    };
    fieldlark::bench::runPaired(state, viaLoader, [&] { return curl.perform(); });
}
BENCHMARK(BM_PrebuiltLoginPostOverBareCurl)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A body built afresh for each iteration (outside the timing) and posted by the loader from a
// global-queue worker, against bare curl posting a body built as freshly: what the service does
// with a new command rather than one it has seen.
void BM_FreshLoginPostOverBareCurl(benchmark::State& state)
{
    BenchWorld& w = world();
    const std::string path = KPLoginEndpoints::kLoginPath;
    const std::string url = std::string("http://") + KPLoginEndpoints::kLoginHost + path;
    const auto freshRequest = [&] {
        auto command = LoginEngineSupport::TestCommand::create(w.state, kPasswordLoginType);
        return command->getRequestFromRequestData(command->requestData(), url, kPasswordLoginType);
    };
    const auto viaLoader = [&] {
        auto request = freshRequest();
        const auto start = fieldlark::bench::BenchClock::now();
        const auto answer = postFromWorker(request);
        return answer && !answer->empty() ? fieldlark::bench::microsecondsSince(start) : -1.0;
    };
    fieldlark::bench::BareCurl curl("http://127.0.0.1:" + std::to_string(w.server->ports().account) + path,
        *freshRequest()->HTTPBody(),
        { std::string("Content-Type: ") + KPLoginServiceBase::kContentType,
            std::string("User-Agent: ") + KPLoginServiceBase::kUserAgent });
    const auto viaCurl = [&] {
        curl.setBody(*freshRequest()->HTTPBody());
        return curl.perform();
    };
    fieldlark::bench::runPaired(state, viaLoader, viaCurl);
}
BENCHMARK(BM_FreshLoginPostOverBareCurl)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_LoginCommandRoundTripHttp(benchmark::State& state)
{
    commandRoundTrip(state, std::string("http://") + KPLoginEndpoints::kLoginHost + KPLoginEndpoints::kLoginPath);
}
BENCHMARK(BM_LoginCommandRoundTripHttp)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_LoginCommandRoundTripHttps(benchmark::State& state)
{
    commandRoundTrip(state, KPLoginEndpoints::loginURL(false));
}
BENCHMARK(BM_LoginCommandRoundTripHttps)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PrebuiltBodyToAccountServiceHttp(benchmark::State& state)
{
    BenchWorld& w = world();
    auto command = LoginEngineSupport::TestCommand::create(w.state, kPasswordLoginType);
    auto request = command->getRequestFromRequestData(command->requestData(),
        std::string("http://") + KPLoginEndpoints::kLoginHost + KPLoginEndpoints::kLoginPath, kPasswordLoginType);
    for (auto _ : state) {
        std::optional<std::string> answer = postFromWorker(request);
        if (!answer || answer->empty()) {
            state.SkipWithError("no answer");
            break;
        }
    }
}
BENCHMARK(BM_PrebuiltBodyToAccountServiceHttp)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PlainHttpPostSameSize(benchmark::State& state)
{
    BenchWorld& w = world();
    auto request = postRequest(w.plainAddress, std::string(w.requestBodySize, 'Q'));
    for (auto _ : state) {
        std::optional<std::string> answer = postFromWorker(request);
        if (!answer || answer->size() != w.answerBodySize) {
            state.SkipWithError("no answer");
            break;
        }
    }
    state.counters["requestBytes"] = static_cast<double>(w.requestBodySize);
    state.counters["answerBytes"] = static_cast<double>(w.answerBodySize);
}
BENCHMARK(BM_PlainHttpPostSameSize)->UseRealTime()->Unit(benchmark::kMicrosecond);

size_t discardBody(char*, size_t size, size_t count, void*) { return size * count; }

// The transfer alone: bare libcurl on a fresh handle from the bench thread, no loader, no worker.
void bareCurlPost(benchmark::State& state, const std::string& url, const std::string& body)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (auto _ : state) {
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discardBody);
        long status = 0;
        if (curl_easy_perform(easy) != CURLE_OK || curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK
            || status != 200)
            state.SkipWithError("request failed");
        curl_easy_cleanup(easy);
    }
}

void BM_BareCurlBodyToAccountServiceHttp(benchmark::State& state)
{
    BenchWorld& w = world();
    auto command = LoginEngineSupport::TestCommand::create(w.state, kPasswordLoginType);
    auto request = command->getRequestFromRequestData(command->requestData(),
        std::string("http://") + KPLoginEndpoints::kLoginHost + KPLoginEndpoints::kLoginPath, kPasswordLoginType);
    bareCurlPost(state, "http://127.0.0.1:" + std::to_string(w.server->ports().account) + KPLoginEndpoints::kLoginPath,
        *request->HTTPBody());
}
BENCHMARK(BM_BareCurlBodyToAccountServiceHttp)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BareCurlPlainPostSameSize(benchmark::State& state)
{
    BenchWorld& w = world();
    bareCurlPost(state, w.plainAddress, std::string(w.requestBodySize, 'Q'));
}
BENCHMARK(BM_BareCurlPlainPostSameSize)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
