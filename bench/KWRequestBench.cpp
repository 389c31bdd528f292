// The KW library's request layer and its archive form against their bare counterparts.
//  - BM_APIBaseOverBareCurl: one `APIBase` GET of "user/get_simple_userinfo" (the session-key form
//    on the KW open platform's HTTP host of fieldlark-backend in-process), delivered to its target
//    on the main run loop, against bare libcurl doing the same GET (the same query, cookie and
//    user agent, one reused handle) and a JSON parse. Paired (PairedTiming.h): `ratio` = APIBase /
//    bare curl, medians.
//  - BM_ArchiveOverPropertyList: archiving an `APIResponse` whose dictionary holds 1,000 entries
//    and unarchiving it, against NSPropertyListSerialization writing and reading the same
//    dictionary in the binary form. Paired the same way.

#include <benchmark/benchmark.h>

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "backend/core/BackendServer.h"
#include "bench/BareCurl.h"
#include "bench/PairedTiming.h"
#include "platform/device/NSPropertyListSerialization.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/net/NetworkHostMap.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIBase.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "src/ZodoruzOpenApi_IOS/Common/ZodoruzRequest.h"

namespace {

using fieldlark::bench::BenchClock;
using fieldlark::bench::microsecondsSince;

// Starts one in-process back-end for the whole process, opens a KW session on it through its
// control port, and maps the open-platform host onto its KW port, so both timed paths reach the
// same server. The APIBase benchmark makes one untimed call first: it proves the path works and
// captures the serialized query, which the bare curl handle then replays with the same cookie and
// user agent. The archive benchmark times a round trip of one 1,000-entry dictionary through each
// serializer. Each lambda handed to runPaired returns microseconds, or -1 when its call or its
// check fails.
struct KWBackend {
    uint16_t port = 0;
    std::string skey;
};

// Returns the shared back-end, built on the first call. A server that does not start, or a session
// reply without an "skey", aborts the whole process instead of skipping one benchmark.
const KWBackend& kwBackendForBench()
{
    // Never destroyed: its listeners run until the process exits.
    static const KWBackend backend = [] {
        backend::BackendServer::Options options;
        options.dataDir = std::filesystem::temp_directory_path() / ("fieldlark-kw-bench-" + std::to_string(::getpid()));
        // Clears a folder left by an earlier run with the same process id before the server reads
        // it. This overload of remove_all throws on error instead of ignoring it.
        std::filesystem::remove_all(options.dataDir);
        auto* server = new backend::BackendServer(options);
        if (auto error = server->start()) {
            std::fprintf(stderr, "cannot start fieldlark-backend: %s\n", error->message.c_str());
            std::abort();
        }
        httplib::Client control("127.0.0.1", server->ports().control);
        auto reply = control.Post("/control/kw/sessions", R"({"uin":10001})", "application/json");
        // With exceptions turned off, bad JSON parses to a discarded value and a failed request
        // yields a null json. Neither is an object, so both reach the abort below.
        auto session = reply ? nlohmann::json::parse(reply->body, nullptr, false) : nlohmann::json();
        if (!session.is_object() || !session.contains("skey")) {
            std::fprintf(stderr, "cannot open a KW session\n");
            std::abort();
        }
        // Sends port 80 of the open-platform host to the in-process KW port for the rest of the
        // process, so APIBase requests for that host reach this server.
        platform::NetworkHostMap::shared().mapHost(TCOSDKEndpoints::kOpenApiHost, 80, server->ports().kwOpen);
        return KWBackend { server->ports().kwOpen, session["skey"].get<std::string>() };
    }();
    return backend;
}

// The delegate callback stores each response here. A non-null `last` is the condition runUntil
// waits for.
class CountingTarget : public APIBaseTarget {
public:
    std::shared_ptr<APIResponse> last;
};

const std::string kwPath = "user/get_simple_userinfo";

void BM_APIBaseOverBareCurl(benchmark::State& state)
{
    const auto& kw = kwBackendForBench();
    // APIBase delivers to its target on the main run loop, so that loop is bound to this thread
    // and pumped by runUntil below.
    platform::RunLoop::main().bindToCurrentThread();
    auto target = std::make_shared<CountingTarget>();
    std::string sentQuery;
    auto viaAPIBase = [&]() -> double {
        // Cleared before each call, so the wait below ends only on this call's response and never
        // on the previous one.
        target->last.reset();
        const auto start = BenchClock::now();
        auto call = APIBase::initWithTarget(
            target,
            [](APIBaseTarget& t, const std::shared_ptr<APIResponse>& r) { static_cast<CountingTarget&>(t).last = r; },
            "GET", nullptr);
        nlohmann::json params = nlohmann::json::object();
        auto request = call->openUrlBySkey(std::string(TCOSDKEndpoints::kOpenApiSkeyRoot) + kwPath, kw.skey,
            std::string("10001"), std::string("1104862731"), params);
        // Captured from the first request only, with an empty base, so bare curl sends the
        // identical query string.
        if (sentQuery.empty())
            sentQuery = ZodoruzRequest::serializeURL("", request->params());
        // A run loop that reaches runUntil's limit of 10 without a response, or a non-zero
        // retCode, counts as a failure.
        if (!platform::RunLoop::main().runUntil([&] { return target->last != nullptr; }, 10)
            || target->last->retCode != 0)
            return -1;
        return microsecondsSince(start);
    };
    // An untimed first call. It stops the benchmark early if the path is broken, and it fills
    // sentQuery, which the curl URL needs.
    if (viaAPIBase() < 0) {
        state.SkipWithError("the APIBase call failed");
        return;
    }
    // Built only after the first APIBase call, because its URL embeds sentQuery. One handle with
    // no body is reused for every iteration, and the cookie carries the session key under both the
    // _oskey and skey names.
    fieldlark::bench::BareCurl curl("http://127.0.0.1:" + std::to_string(kw.port) + "/api/" + kwPath + sentQuery,
        std::nullopt,
        { "User-Agent: ZodoruzConnect", "Host: kwopenapi.fieldlark.test",
            "Cookie: _uin=10001;_oskey=" + kw.skey + ";uin=10001;skey=" + kw.skey + ";" });
    auto viaCurl = [&]() -> double {
        const auto start = BenchClock::now();
        if (curl.perform() < 0)
            return -1;
        auto json = nlohmann::json::parse(curl.reply(), nullptr, false);
        // value("ret", -1) turns a reply without "ret" into a failure.
        if (!json.is_object() || json.value("ret", -1) != 0)
            return -1;
        return microsecondsSince(start);
    };
    fieldlark::bench::runPaired(state, viaAPIBase, viaCurl);
}
// Real time is measured, because most of each call waits on sockets and the run loop, not on this
// thread's CPU.
BENCHMARK(BM_APIBaseOverBareCurl)->Iterations(300)->UseRealTime();

void BM_ArchiveOverPropertyList(benchmark::State& state)
{
    auto response = APIResponse::create();
    response->seq = 1001;
    response->message = "{}";
    response->jsonResponse = nlohmann::json::object();
    for (int i = 0; i < 1000; ++i)
        response->jsonResponse["key" + std::to_string(i)]
            = i % 2 ? nlohmann::json("值" + std::to_string(i)) : nlohmann::json(i);
    // Copied before any timing, so the property-list side serializes the same content without
    // touching the response.
    const auto dictionary = response->jsonResponse;
    auto viaArchive = [&]() -> double {
        const auto start = BenchClock::now();
        auto data = response->archivedData();
        if (!data)
            return -1;
        auto back = APIResponse::unarchivedResponse(*data);
        // The size check confirms that all 1,000 keys survived the round trip.
        if (!back || back->jsonResponse.size() != 1000)
            return -1;
        return microsecondsSince(start);
    };
    auto viaPropertyList = [&]() -> double {
        const auto start = BenchClock::now();
        auto data = platform::NSPropertyListSerialization::dataWithPropertyList(dictionary,
            platform::NSPropertyListBinaryFormat_v1_0);
        if (!data.hasValue())
            return -1;
        auto back = platform::NSPropertyListSerialization::propertyListWithData(data.value());
        if (!back.hasValue() || back.value().size() != 1000)
            return -1;
        return microsecondsSince(start);
    };
    fieldlark::bench::runPaired(state, viaArchive, viaPropertyList);
}
BENCHMARK(BM_ArchiveOverPropertyList)->Iterations(300)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
