// The Natter statistics upload against bare zlib and libcurl: the body of a batch of 30 stored
// events (about 500 bytes of JSON each) posted to fieldlark-backend's collector.
//  - platform: STANTODispatcher::nsRequest on the benchmark's thread (gzip, length prefix, RC4,
//    the synchronous POST through the platform's loader, the reply deciphered);
//  - bare: zlib gzip of the same bytes, then a bare libcurl POST of a body of the same length
//    (prepared once, enciphered so the collector takes it) to the same collector on a kept
//    connection.
//
// BM_UploadOverBareCurl alternates the two sides; its counters give each side's median in
// microseconds and `ratio` = platform / bare, then `send_us` (send:callback: to its completion)
// and `cached_round_us` (one sendCachedEvents: round of 30 stored rows).

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "backend/natterstats/NatterStatsDecoding.h"
#include "bench/BareCurl.h"
#include "bench/BareGzip.h"
#include "bench/BenchBackend.h"
#include "bench/PairedTiming.h"
#include "natter/NTEndpoints.h"
#include "natter/stat/STANTODispatcher.h"
#include "natter/stat/STANTOEvent.h"
#include "natter/stat/STANTOHelper.h"
#include "natter/stat/STANTOStore.h"
#include "platform/device/Device.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSBundle.h"
#include "platform/net/NetworkHostMap.h"

namespace {

std::shared_ptr<STANTOCustomEvent> statsUploadEvent(int i)
{
    auto event = std::make_shared<STANTOCustomEvent>();
    event->eventID = "share_link";
    event->kvs
        = nlohmann::json { { "target", i % 2 ? "moments" : "chat" }, { "page", "links" }, { "n", std::to_string(i) } };
    event->sid = 123456789;
    return event;
}

// Reported apart, without a bare counterpart: `send:callback:` of the 30 texts until its
// completion has run, and one `sendCachedEvents:` round of 30 stored rows (loaded, marked, sent
// and deleted), each a median of its own runs.
void reportSendAndCachedRound(benchmark::State& state, const std::vector<std::string>& texts)
{
    constexpr int kRuns = 50;
    const auto dispatcher = STANTODispatcher::getInstance();
    const auto store = STANTOStore::getInstance();
    const auto drain = [&] {
        for (int round = 0; round < 3; ++round) {
            store->queue()->sync([] {});
            dispatcher->queue()->sync([] {});
        }
    };
    std::vector<double> sendTimes;
    std::vector<double> roundTimes;
    for (int run = 0; run < kRuns; ++run) {
        std::atomic<bool> accepted { false };
        auto start = fieldlark::bench::BenchClock::now();
        dispatcher->send(texts, [&accepted](bool ok) { accepted = ok; });
        dispatcher->queue()->sync([] {});
        if (!accepted) {
            state.SkipWithError("send:callback: failed");
            return;
        }
        sendTimes.push_back(fieldlark::bench::microsecondsSince(start));

        for (int i = 0; i < static_cast<int>(texts.size()); ++i)
            store->storeEvent(statsUploadEvent(i), {});
        drain();
        if (store->storedEventCount() != texts.size()) {
            state.SkipWithError("the rows were not stored");
            return;
        }
        start = fieldlark::bench::BenchClock::now();
        store->sendCachedEvents(0);
        drain();
        if (store->storedEventCount() != 0) {
            state.SkipWithError("the round left rows behind");
            return;
        }
        roundTimes.push_back(fieldlark::bench::microsecondsSince(start));
    }
    state.counters["send_us"] = fieldlark::bench::medianOf(sendTimes);
    state.counters["cached_round_us"] = fieldlark::bench::medianOf(roundTimes);
}

void BM_UploadOverBareCurl(benchmark::State& state)
{
    fieldlark::bench::BenchBackend backend("stats-upload-bench");
    if (!backend.start()) {
        state.SkipWithError("the back-end did not start");
        return;
    }
    const auto& folder = backend.folder();
    const auto port = backend.server().ports().natterStats;
    platform::NetworkHostMap::shared().mapHost(NTEndpoints::statReportHost, 80, port);
    platform::Device::setCurrent(platform::Device::create(folder / "device").value());
    const auto context = platform::ApplicationContext::create(folder / "app",
        platform::NSBundle::create({ { "CFBundleIdentifier", "com.test.fieldlarkmgr" },
            { "CFBundleShortVersionString",
                "1.0.0" } })).value();
    {
        platform::ApplicationContext::Scope scope(context);
        std::vector<std::string> texts;
        std::string body = "[";
        for (int i = 0; i < 30; ++i) {
            texts.push_back(statsUploadEvent(i)->toJsonString(false));
            body += (i ? "," : "") + texts.back();
        }
        body += "]";
        const auto length = static_cast<std::uint32_t>(body.size());
        const std::string prefix = { static_cast<char>(length >> 24), static_cast<char>(length >> 16),
            static_cast<char>(length >> 8), static_cast<char>(length) };
        const std::string wire = backend::NatterStatsDecoding::rc4(prefix + fieldlark::bench::bareGzip(body));
        fieldlark::bench::BareCurl bare("http://127.0.0.1:" + std::to_string(port) + "/mstat/report", wire,
            { "Content-Type: json", "Content-Encoding: rc4,gzip", "Accept-Encoding: identity" });
        const auto dispatcher = STANTODispatcher::getInstance();
        fieldlark::bench::runPaired(
            state,
            [&] {
                const auto start = fieldlark::bench::BenchClock::now();
                std::optional<std::string> reply;
                if (!dispatcher->nsRequest(body, &reply) || !reply)
                    return -1.0;
                return fieldlark::bench::microsecondsSince(start);
            },
            [&] {
                const auto start = fieldlark::bench::BenchClock::now();
                benchmark::DoNotOptimize(fieldlark::bench::bareGzip(body));
                if (bare.perform() < 0)
                    return -1.0;
                return fieldlark::bench::microsecondsSince(start);
            });
        state.counters["body_bytes"] = static_cast<double>(body.size());
        reportSendAndCachedRound(state, texts);
    }
    context->end();
    platform::Device::setCurrent(nullptr);
    platform::NetworkHostMap::shared().unmapHost(NTEndpoints::statReportHost, 80);
}
BENCHMARK(BM_UploadOverBareCurl)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace

BENCHMARK_MAIN();
