// One small GET to a loopback cpp-httplib server, three ways, in one run:
//  - through NSURLSession, completion on the main queue, the main run loop driven until it runs
//    (what a screen's request costs end to end: task, loader thread, mailbox, main-loop hop);
//  - with bare libcurl on one reused easy handle (the transfer alone, connection kept);
//  - with bare libcurl on a fresh easy handle per request (a new connection each time).

#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLSession.h"
#include "platform/net/NSURLSessionConfiguration.h"
#include "platform/net/NSURLSessionDataTask.h"

namespace {

const std::string& benchAddress()
{
    // Never destroyed: its listening thread runs until the process exits.
    static const std::string address = [] {
        auto* server = new httplib::Server();
        server->Get("/notice", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"code":0,"msg":"","data":{"notices":[],"queryTime":1767225600000}})",
                "text/plain");
        });
        // Without it the server's reply on a kept-alive connection waits on the client's delayed
        // acknowledgement (Nagle), some 40 ms a request.
        server->set_tcp_nodelay(true);
        const int port = server->bind_to_any_port("127.0.0.1");
        if (port <= 0) {
            std::fprintf(stderr, "cannot bind the bench server\n");
            std::abort();
        }
        std::thread([server] { server->listen_after_bind(); }).detach();
        return "http://127.0.0.1:" + std::to_string(port) + "/notice?noticeType=1&lastRequestTime=0";
    }();
    return address;
}

size_t discardBody(char*, size_t size, size_t count, void* received)
{
    *static_cast<size_t*>(received) += size * count;
    return size * count;
}

// The same request the loader sends: same address, same accepted encodings (the reply is gzipped
// for both), no proxy.
void configureBareHandle(CURL* easy, size_t* received)
{
    curl_easy_setopt(easy, CURLOPT_URL, benchAddress().c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discardBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, received);
}

void BM_NSURLSessionGetOnMainQueue(benchmark::State& state)
{
    using namespace platform;
    auto& loop = RunLoop::main();
    loop.bindToCurrentThread();
    auto session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration(),
        nullptr, NSOperationQueue::mainQueue());
    auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(benchAddress()));
    for (auto _ : state) {
        bool done = false;
        size_t received = 0;
        session
            ->dataTaskWithRequest(request,
                [&](std::optional<std::string> data, std::shared_ptr<NSHTTPURLResponse>, std::optional<NSError> error) {
                    if (error || !data)
                        state.SkipWithError("request failed");
                    else
                        received = data->size();
                    done = true;
                })
            ->resume();
        if (!loop.runUntil([&] { return done; }, 10))
            state.SkipWithError("no completion");
        benchmark::DoNotOptimize(received);
    }
    session->finishTasksAndInvalidate();
    loop.runUntil([] { return NSOperationQueue::mainQueue()->operationCount() == 0; }, 10);
}
BENCHMARK(BM_NSURLSessionGetOnMainQueue)->UseRealTime();

void BM_BareCurlGetReusedHandle(benchmark::State& state)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* easy = curl_easy_init();
    size_t received = 0;
    configureBareHandle(easy, &received);
    for (auto _ : state) {
        if (curl_easy_perform(easy) != CURLE_OK)
            state.SkipWithError("request failed");
        benchmark::DoNotOptimize(received);
    }
    curl_easy_cleanup(easy);
}
BENCHMARK(BM_BareCurlGetReusedHandle)->UseRealTime();

void BM_BareCurlGetFreshHandle(benchmark::State& state)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    size_t received = 0;
    for (auto _ : state) {
        CURL* easy = curl_easy_init();
        configureBareHandle(easy, &received);
        if (curl_easy_perform(easy) != CURLE_OK)
            state.SkipWithError("request failed");
        curl_easy_cleanup(easy);
        benchmark::DoNotOptimize(received);
    }
}
BENCHMARK(BM_BareCurlGetFreshHandle)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
