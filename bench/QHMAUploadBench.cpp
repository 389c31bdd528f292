// One analytics upload of 10,000 recorded events against what the same bytes cost by hand:
//  - through QHMA::sendPerformancePVData on a batch read back from the library's store, as the
//    batch read hands it on: envelope, JSON text, gzip, the library's Base64, the POST on the
//    network queue through the platform's URL loading, the answer read; timed until the network
//    queue has nothing left;
//  - zlib gzip of the same envelope JSON bytes and a libcurl POST of the compressed bytes to the
//    same port on one reused easy handle, the answer read.
// Both are answered at once by a scripted {"c":"0"} (a fault of the collector's data host), so
// `ratio` = library / by hand is the client's work. BM_FullRoundTrip times the library's upload
// with the collector decoding, deciphering the pins and storing every event.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <curl/curl.h>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "QHMA/MABase64.h"
#include "QHMA/MAGzip.h"
#include "QHMA/MAStrategy.h"
#include "QHMA/MAUtils.h"
#include "QHMA/QHMA.h"
#include "QHMA/QHMAEndpoints.h"
#include "backend/control/FaultTable.h"
#include "backend/core/BackendServer.h"
#include "backend/core/RequestLog.h"
#include "bench/BareGzip.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/NetworkHostMap.h"

namespace {

// The constructor treats any batch whose size differs from this count as a failure.
constexpr int kUploadBenchEvents = 10000;

// Same rule as the store bench: the upper middle for even counts, and 0 when empty.
double uploadBenchMedian(std::vector<double> times)
{
    if (times.empty())
        return 0;
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

// libcurl write callback. It adds each chunk's size to the size_t set as WRITEDATA and returns the
// full size, because returning less makes libcurl abort the transfer. byHand takes received > 0 to
// mean an answer arrived.
size_t uploadBenchDiscard(char*, size_t size, size_t count, void* received)
{
    *static_cast<size_t*>(received) += size * count;
    return size * count;
}

// A back-end, a process whose store holds 10,000 page views, and the batch read back from it as
// the batch read makes it (each event its stored text).
class UploadBenchWorld {
public:
    // Problems are recorded in failure_ instead of thrown, and every benchmark checks failure()
    // before using the world.
    UploadBenchWorld()
        : folder_(std::filesystem::temp_directory_path() / ("fieldlark-upload-bench-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(folder_);
        backend::BackendServer::Options options;
        options.dataDir = folder_ / "backend";
        server_ = std::make_unique<backend::BackendServer>(options);
        // If the server does not start, the rest is skipped and context_ stays empty, so the
        // destructor does not end a context.
        if (auto error = server_->start()) {
            failure_ = error->message;
            return;
        }
        // Sends the library's requests for the data host on port 80 to the local server's
        // analytics data port. The destructor removes this mapping.
        platform::NetworkHostMap::shared().mapHost(QHMAEndpoints::kDataHost, 80, server_->ports().analyticsData);
        context_ = platform::ApplicationContext::create(folder_ / "app", nullptr).value();
        // The scope lasts for the rest of the constructor, so every QHMA call below works inside
        // this application's context.
        platform::ApplicationContext::Scope scope(context_);
        const auto qhma = QHMA::sharedMA();
        QHMA::startAppID(std::string("HL0731_201506"));
        QHMA::setAppOsPlant(std::string("iphone"));
        QHMA::setAppChannel(std::string("qihuai"));
        // No send check may read batches of its own while the bench runs.
        qhma->performancePVStrategy()->setIsSendEnabled(false);
        // Same shape as the store bench's events, but pid comes from getPinID, and there is no rpr
        // field.
        for (int i = 0; i < kUploadBenchEvents; ++i)
            qhma->insertPerformancePVWithData({ { "typ", "pv" }, { "ctp", "home" }, { "ref", "login" },
                                                  { "pin", "demo_promoter" },
                                                  { "pid", MAUtils::getPinID("demo_promoter") },
                                                  { "seq", std::to_string(i + 1) },
                                                  { "ctm", std::to_string(1767225600000LL + i * 37) }, { "vts", "12" },
                                                  { "nty", "WIFI" }, { "fst", "1767000000000" },
                                                  { "pst", "1767100000000" }, { "vct", "1767225600000" },
                                                  { "par", "tgId=8812&stationCode=HB1306230017&from=tab" },
                                                  { "uct", "promoter" }, { "ldt", std::to_string(120 + i % 300) } },
                "pv");
        // The inserts are queued, so this wait ensures all 10,000 rows are written before the
        // read-back.
        qhma->operateQueue()->waitUntilAllOperationsAreFinished();
        // Rows are read in id order. A null data column becomes "{}", so batch_ always has one
        // entry per row.
        qhma->databaseQueue()->inDatabase([&](MAFMDatabase& db) {
            const auto rows = db.executeQuery("select id, data from performancepv order by id");
            while (rows && rows->next()) {
                batch_.push_back({ rows->longLongIntForColumnIndex(0), rows->stringForColumnIndex(1).value_or("{}") });
            }
        });
        // Later steps still run, and the benchmarks skip when they see the message.
        if (batch_.size() != kUploadBenchEvents)
            failure_ = "the store did not hold every event";
        // The envelope text is built once here. byHand compresses this same text on every
        // iteration.
        nlohmann::json envelope = qhma->commonParamsPVData();
        envelope["data"] = nlohmann::json::array();
        for (const auto& stored : batch_)
            envelope["data"].push_back(stored.event());
        // If serialisation fails, this is an empty string.
        envelopeJSON_ = MAUtils::stringFromJson(envelope).value_or("");
    }

    // Teardown order: the context first, then the server, then the host mapping, and last the
    // folder that both of them wrote into.
    ~UploadBenchWorld()
    {
        if (context_)
            context_->end();
        context_.reset();
        server_.reset();
        platform::NetworkHostMap::shared().unmapHost(QHMAEndpoints::kDataHost, 80);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    const std::string& failure() const { return failure_; }
    backend::BackendServer& server() { return *server_; }
    const std::string& envelopeJSON() const { return envelopeJSON_; }

    double throughLibrary()
    {
        platform::ApplicationContext::Scope scope(context_);
        const auto qhma = QHMA::sharedMA();
        // The batch is copied on every call because sendPerformancePVData takes ownership. This
        // way each iteration sends the same 10,000 rows.
        auto events = batch_;
        const auto start = std::chrono::steady_clock::now();
        qhma->sendPerformancePVData(std::move(events));
        // The library's timing ends when the network queue has finished.
        qhma->networkQueue()->waitUntilAllOperationsAreFinished();
        const double elapsed
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The acknowledged rows' delete runs after the clock stops.
        qhma->operateQueue()->waitUntilAllOperationsAreFinished();
        return elapsed;
    }

    // Gzip runs inside the timing because the library also compresses inside its own. No Base64 is
    // applied on this side. Returns -1 when the transfer fails or no answer bytes arrived.
    double byHand(CURL* easy, size_t& received)
    {
        const auto start = std::chrono::steady_clock::now();
        const std::string body = fieldlark::bench::bareGzip(envelopeJSON_);
        // CURLOPT_POSTFIELDS does not copy the data. body stays alive until curl_easy_perform
        // returns within this call.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        received = 0;
        const bool ok = curl_easy_perform(easy) == CURLE_OK && received > 0;
        const double elapsed
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return ok ? elapsed : -1;
    }

    // Scans every logged request to /m/log/v1 since the server started, including the POSTs made
    // by hand. It counts those whose answer contains "c":"0".
    long acknowledgedUploads()
    {
        long count = 0;
        for (const auto& entry : server_->requestLog().since(0, "/m/log/v1"))
            count += entry.responseBody.find("\"c\":\"0\"") != std::string::npos ? 1 : 0;
        return count;
    }

private:
    std::filesystem::path folder_;
    std::unique_ptr<backend::BackendServer> server_;
    std::shared_ptr<platform::ApplicationContext> context_;
    std::vector<QHMAStoredEvent> batch_;
    std::string envelopeJSON_;
    std::string failure_;
};

void BM_UploadOverZlibAndCurl(benchmark::State& state)
{
    UploadBenchWorld world;
    if (!world.failure().empty()) {
        state.SkipWithError(world.failure().c_str());
        return;
    }
    // Scripted answer: the server answers every POST to this path at once with {"c":"0"}, on both
    // sides.
    backend::Fault answer;
    answer.path = "/m/log/v1";
    answer.service = "analyticsData";
    answer.envelope = nlohmann::json { { "c", "0" } };
    world.server().faults().add(answer);

    // One easy handle holds the options set below and is reused across iterations, so its
    // connection can be kept.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* easy = curl_easy_init();
    size_t received = 0;
    const std::string address
        = "http://127.0.0.1:" + std::to_string(world.server().ports().analyticsData) + "/m/log/v1";
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    // NOPROXY "*" keeps proxy environment variables from rerouting the local POST. NOSIGNAL stops
    // libcurl from using signals for timeouts.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &uploadBenchDiscard);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);

    std::vector<double> library;
    std::vector<double> hand;
    bool libraryFirst = true;
    for (auto _ : state) {
        if (libraryFirst) {
            library.push_back(world.throughLibrary());
            hand.push_back(world.byHand(easy, received));
        } else {
            hand.push_back(world.byHand(easy, received));
            library.push_back(world.throughLibrary());
        }
        libraryFirst = !libraryFirst;
        // Only the by-hand side is checked on each iteration. The library side is checked after
        // the loop through the acknowledgement count.
        if (hand.back() < 0) {
            state.SkipWithError("the POST by hand failed");
            break;
        }
    }
    curl_easy_cleanup(easy);
    // Each iteration makes two acknowledged POSTs, one from the library and one by hand. Ten
    // iterations therefore need at least 20.
    if (world.acknowledgedUploads() < static_cast<long>(2 * library.size()))
        state.SkipWithError("not every upload was acknowledged");
    const double ours = uploadBenchMedian(library);
    const double theirs = uploadBenchMedian(hand);
    state.counters["library_ms"] = ours;
    state.counters["zlib_curl_ms"] = theirs;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    // The size of the uncompressed envelope text, before gzip.
    state.counters["json_bytes"] = static_cast<double>(world.envelopeJSON().size());
}
BENCHMARK(BM_UploadOverZlibAndCurl)->Unit(benchmark::kMillisecond)->Iterations(10);

// Where the library's time goes: the JSON text, gzip and Base64 of the same envelope and the
// platform's synchronous POST of the body, apart.
void BM_UploadStages(benchmark::State& state)
{
    UploadBenchWorld world;
    if (!world.failure().empty()) {
        state.SkipWithError(world.failure().c_str());
        return;
    }
    // Parsed back from the text so the stages start from a JSON value, as the library's send does.
    const auto envelope = nlohmann::json::parse(world.envelopeJSON());
    backend::Fault answer;
    answer.path = "/m/log/v1";
    answer.service = "analyticsData";
    answer.envelope = nlohmann::json { { "c", "0" } };
    world.server().faults().add(answer);
    std::vector<double> json, zip, base64, post;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const auto text = MAUtils::stringFromJson(envelope);
        auto next = std::chrono::steady_clock::now();
        json.push_back(std::chrono::duration<double, std::milli>(next - start).count());
        start = next;
        // Base64 is applied to the gzip output, the same order as the library's upload. Each stage
        // starts its clock where the previous one stopped.
        const auto zipped = MAGzip().gzipDeflate(*text);
        next = std::chrono::steady_clock::now();
        zip.push_back(std::chrono::duration<double, std::milli>(next - start).count());
        start = next;
        auto body = MABase64::encodeData(*zipped);
        next = std::chrono::steady_clock::now();
        base64.push_back(std::chrono::duration<double, std::milli>(next - start).count());
        start = next;
        // The platform's synchronous load of the same body, as the network queue makes it.
        auto request
            = platform::NSMutableURLRequest::requestWithURLCachePolicyTimeoutInterval(platform::NSURL::URLWithString(
                                                                                          QHMAEndpoints::dataURL(1)),
                platform::NSURLRequestUseProtocolCachePolicy, 30);
        // The POST time also covers building the request. The scripted answer at the same path
        // means the server replies at once.
        request->setHTTPMethod("POST");
        request->setHTTPBody(std::move(body));
        // DoNotOptimize keeps the response from being discarded as unused.
        benchmark::DoNotOptimize(platform::NSURLConnection::sendSynchronousRequest(request, nullptr, nullptr));
        next = std::chrono::steady_clock::now();
        post.push_back(std::chrono::duration<double, std::milli>(next - start).count());
    }
    state.counters["post_ms"] = uploadBenchMedian(post);
    state.counters["json_ms"] = uploadBenchMedian(json);
    state.counters["gzip_ms"] = uploadBenchMedian(zip);
    state.counters["base64_ms"] = uploadBenchMedian(base64);
}
BENCHMARK(BM_UploadStages)->Unit(benchmark::kMillisecond)->Iterations(10);

// No scripted answer is added, so the collector decodes and stores each upload. The check needs
// only one acknowledgement per iteration.
void BM_FullRoundTrip(benchmark::State& state)
{
    UploadBenchWorld world;
    if (!world.failure().empty()) {
        state.SkipWithError(world.failure().c_str());
        return;
    }
    std::vector<double> times;
    for (auto _ : state)
        times.push_back(world.throughLibrary());
    // Counts every acknowledged POST to /m/log/v1 since start. Each library upload must add at
    // least one.
    if (world.acknowledgedUploads() < static_cast<long>(times.size()))
        state.SkipWithError("not every upload was stored");
    state.counters["round_trip_ms"] = uploadBenchMedian(times);
}
// Five iterations give at most five samples for the round-trip median.
BENCHMARK(BM_FullRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
