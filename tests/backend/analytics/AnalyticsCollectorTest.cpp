// The analytics collector against uploads made here from scratch: zlib for gzip and the standard
// Base64 of the back-end's form decoder, translated into the library's alphabet character by
// character, so the collector's own decoder is checked against neither of the library's encoders.

#include "backend/analytics/AnalyticsCollector.h"
#include "backend/core/FormDecoding.h"
#include "backend/core/RequestLog.h"
#include "backend/demo/DemoSeed.h"
#include "tests/backend/BackendFixture.h"

#include <zlib.h>

#include <string_view>

namespace {

using backend::testing::BackendFixture;
using backend::testing::parseJson;

// The two alphabets line up index by index: collectorToLibraryAlphabet replaces a character found
// at position i of the standard alphabet with the character at position i of the library alphabet.
constexpr char kCollectorStandardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kCollectorLibraryAlphabet[] = "PQRSTUVWXYZABCDEFGHIJKLMNOpqrstuvwxyzabcdefghijklmno5678901234+/";

// Takes the text by value and rewrites the copy in place. The result has the same length and
// layout as the standard Base64, with only the alphabet changed.
std::string collectorToLibraryAlphabet(std::string text)
{
    const std::string_view from(kCollectorStandardAlphabet);
    for (auto& c : text)
        if (const auto at = from.find(c); at != std::string_view::npos)
            c = kCollectorLibraryAlphabet[at];
    return text;
}

// windowBits 31: gzip framing; 15: zlib framing.
std::string collectorDeflate(const std::string& bytes, int windowBits = 31)
{
    // Value-initialising the stream leaves zalloc, zfree and opaque null, so zlib uses its default
    // allocator.
    z_stream stream {};
    // EXPECT rather than ASSERT is used because gtest's ASSERT macros can only appear in functions
    // returning void. memLevel 8 is zlib's default.
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives a worst-case size for this input, so the single Z_FINISH call below can
    // finish the whole stream without a second output buffer.
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // The buffer was sized for the worst case, so it is cut back to the bytes zlib actually wrote.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Builds the one shape the collector accepts: JSON, then gzip, then standard Base64, then the
// library alphabet. Each hostile case below breaks exactly one of these steps.
std::string collectorBody(const std::string& json)
{
    return collectorToLibraryAlphabet(backend::FormDecoding::base64Encode(collectorDeflate(json)));
}

std::string collectorMd5Hex(const std::string& text)
{
    // The token is the MD5 hex digest the demo seed already computes for passwords.
    return backend::DemoSeed::md5Hex(text);
}

// Builds a network upload for /m/sys/v1. Its token is the MD5 hex of curTime followed by a fixed
// suffix, so the token is derived from the timestamp rather than hard-coded.
nlohmann::json collectorNetworkEnvelope()
{
    // A fixed millisecond timestamp keeps the token reproducible from run to run.
    const std::string curTime = "1767225600123";
    return { { "os", "ios" }, { "curTime", curTime }, { "token", collectorMd5Hex(curTime + "k7R#mQ24&x9Lw!Tz") },
        { "data", { { { "errType", "5" }, { "id", "7" } } } } };
}

class AnalyticsCollectorTest : public BackendFixture {
protected:
    // Uploads go to the analytics data port, while askStrategy posts to a separate strategy port.
    httplib::Result upload(const std::string& path, const std::string& body) const
    {
        return client(ports_.analyticsData)->Post(path, body, "application/x-www-form-urlencoded");
    }

    size_t storedUploads() const
    {
        // A missing "uploads" key falls back to an empty array, so the count is 0 rather than an
        // error.
        return control("GET", "/control/analytics/uploads").value("uploads", nlohmann::json::array()).size();
    }

    httplib::Result askStrategy(const std::string& path, const std::string& body) const
    {
        return client(ports_.analyticsStrategy)->Post(path, body, "application/x-www-form-urlencoded");
    }
};

} // namespace

TEST_F(AnalyticsCollectorTest, HostileUploadsAreRefusedWithAReasonAndStoreNothing)
{
    const std::string validLog = nlohmann::json { { "clt", "app" }, { "data", { { { "ctp", "home" } } } } }.dump();
    const std::string gzipped = collectorDeflate(validLog);
    nlohmann::json badToken = collectorNetworkEnvelope();
    // The replacement keeps the 32-character length of an MD5 hex digest, so only its value
    // differs from the computed token.
    badToken["token"] = std::string(32, '0');
    nlohmann::json noToken = collectorNetworkEnvelope();
    noToken.erase("token");
    std::string overCap;
    {
        // 65 MiB of "a" inside a JSON text: small on the wire, past every cap once inflated.
        std::string huge = R"({"data":[],"x":")" + std::string(65 * 1024 * 1024, 'a') + R"("})";
        // The inner scope frees the 65 MiB source text once it has been compressed and encoded.
        overCap = collectorToLibraryAlphabet(backend::FormDecoding::base64Encode(collectorDeflate(huge)));
    }
    // Every refusal expects a reason code in "c": 400 with "1" for decoding and shape errors, 403
    // with "2" for token failures on /m/sys/v1, and 413 for the raw 17 MiB body.
    const struct {
        const char* name;
        const char* path;
        std::string body;
        int status;
        std::string code;
    } cases[] = {
        { "standard alphabet", "/m/log/v1", backend::FormDecoding::base64Encode(gzipped), 400, "1" },
        { "not Base64", "/m/log/v1", "this is not base64 at all!", 400, "1" },
        { "zlib framing", "/m/log/v1",
            collectorToLibraryAlphabet(backend::FormDecoding::base64Encode(collectorDeflate(validLog, 15))), 400, "1" },
        { "truncated gzip", "/m/log/v1",
            collectorToLibraryAlphabet(backend::FormDecoding::base64Encode(gzipped.substr(0, gzipped.size() / 2))), 400,
            "1" },
        { "over the inflate cap", "/m/log/v1", overCap, 400, "1" },
        { "a JSON array", "/m/log/v1", collectorBody(R"([{"data":[]}])"), 400, "1" },
        { "data not an array", "/m/log/v1", collectorBody(R"({"data":{"ctp":"home"}})"), 400, "1" },
        { "an event not an object", "/m/log/v1", collectorBody(R"({"data":[{"ctp":"home"},"x"]})"), 400, "1" },
        { "not JSON", "/m/log/v1", collectorBody("{\"data\":["), 400, "1" },
        { "bad token", "/m/sys/v1", collectorBody(badToken.dump()), 403, "2" },
        { "missing token", "/m/sys/v1", collectorBody(noToken.dump()), 403, "2" },
        { "17 MiB", "/m/log/v1", std::string(17 * 1024 * 1024, 'P'), 413, "1" },
    };
    // The store is checked after each case, so a refusal that stored anything fails at that exact
    // case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto res = upload(c.path, c.body);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        const auto answer = parseJson(res->body);
        EXPECT_EQ(answer.value("c", ""), c.code) << res->body;
        // Each refusal must carry a non-empty message in "m", not just a status.
        EXPECT_FALSE(answer.value("m", "").empty()) << res->body;
        EXPECT_EQ(storedUploads(), 0u);
    }

    const auto res = upload("/m/sys/v1", collectorBody(collectorNetworkEnvelope().dump()));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // "n" counts the events stored from the upload: the envelope's data array holds one event
    // here.
    EXPECT_EQ(parseJson(res->body), (nlohmann::json { { "c", "0" }, { "n", 1 } }));
    const auto events = control("GET", "/control/analytics/events?table=network")["events"];
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event"], (nlohmann::json { { "errType", "5" }, { "id", "7" } }));
    EXPECT_EQ(events[0]["envelope"].value("os", ""), "ios");
    // Each event is stored with its envelope, minus the envelope's data array.
    EXPECT_FALSE(events[0]["envelope"].contains("data"));
}

TEST_F(AnalyticsCollectorTest, PageViewsAreStoredWithTheirPinDecipheredAndMismatchesFlagged)
{
    const nlohmann::json envelope = { { "clt", "app" },
        { "data",
            { { { "ctp", "home" }, { "pin", "demo_promoter" }, { "pid", "not a pid" }, { "seq", "1" } },
                { { "ctp", "wode" }, { "seq", "2" } } } } };
    // Two page views are uploaded. The first carries a pin and a pid that does not decipher; the
    // second has neither.
    const auto res = upload("/m/log/v1", collectorBody(envelope.dump()));
    ASSERT_TRUE(res);
    EXPECT_EQ(parseJson(res->body), (nlohmann::json { { "c", "0" }, { "n", 2 } }));
    const auto events = control("GET", "/control/analytics/events?table=pv")["events"];
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["event"]["ctp"], "home");
    // The first event's pin is stored as null even though the upload sent one, because its pid
    // does not decipher.
    EXPECT_TRUE(events[0]["pin"].is_null());
    EXPECT_TRUE(events[0]["flagged"].get<bool>()) << "a pid that does not decipher is flagged, not refused";
    // The second event carries no pin or pid at all and is still flagged.
    EXPECT_TRUE(events[1]["flagged"].get<bool>());
    // Asking since the first event's seq returns one event, the second, so "since" excludes the
    // seq it is given.
    EXPECT_EQ(control("GET", "/control/analytics/events?table=pv&since=" + events[0]["seq"].dump())["events"].size(),
        1u);

    // The request log shows the upload decoded.
    const auto logged = server_->requestLog().since(0, "/m/log/v1");
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back().service, "analyticsData");
    // The logged entry holds the inflated JSON, not the Base64 body that went over the wire.
    EXPECT_EQ(logged.back().decoded["data"][1]["ctp"], "wode");

    // DELETE on /control/analytics empties the stored uploads.
    ASSERT_TRUE(control("DELETE", "/control/analytics").value("ok", false));
    EXPECT_EQ(storedUploads(), 0u);
}

// A small upload that inflates to millions of events is refused, by the ratio of inflated to
// gzip bytes, and so is a plain upload of more events than one batch holds; nothing is stored.
TEST_F(AnalyticsCollectorTest, UploadsThatInflateToMillionsOfEventsAreRefused)
{
    std::string millions = R"({"clt":"app","data":[{})";
    // The text holds one "{}" plus 5,599,999 ",{}" entries, 5.6 million empty events. Because it
    // is so repetitive, it gzips to under 32 KiB.
    for (int i = 1; i < 5600000; ++i)
        millions += ",{}";
    millions += "]}";
    const std::string zipped = collectorDeflate(millions);
    ASSERT_LT(zipped.size(), 32u * 1024) << "the upload is small on the wire";
    std::string tooMany = R"({"clt":"app","data":[{"ctp":"home"})";
    // The first event plus kMaxEventsPerUpload more gives one event over the batch limit, with no
    // gzip ratio involved.
    for (size_t i = 1; i <= backend::AnalyticsCollector::kMaxEventsPerUpload; ++i)
        tooMany += R"(,{"ctp":"home"})";
    tooMany += "]}";
    for (const auto& body :
        { collectorToLibraryAlphabet(backend::FormDecoding::base64Encode(zipped)), collectorBody(tooMany) }) {
        const auto res = upload("/m/log/v1", body);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        EXPECT_EQ(parseJson(res->body).value("c", ""), "1") << res->body;
        EXPECT_EQ(storedUploads(), 0u);
        // The pv table is checked too, so a partial batch written before the refusal would show
        // here.
        EXPECT_TRUE(control("GET", "/control/analytics/events?table=pv")["events"].empty());
    }
}

TEST_F(AnalyticsCollectorTest, StrategyAnswersAreScriptedPerTypeAndRestored)
{
    // A well-formed query (os=i and an item) gets the collector's default answer.
    const auto plain = askStrategy("/m/log/v1", "os=i&item=HL0731_201506&v=0.0");
    ASSERT_TRUE(plain);
    EXPECT_EQ(parseJson(plain->body), backend::AnalyticsCollector::defaultStrategyAnswer());
    EXPECT_EQ(parseJson(plain->body)["wifiSz"], "20");

    const struct {
        const char* name;
        std::string body;
    } refused[] = { { "no os", "item=HL0731_201506&v=0.0" }, { "os not i", "os=a&item=x&v=0.0" },
        { "no item", "os=i&v=0.0" }, { "escaped os is not unescaped", "os=%69&item=x" } };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const auto res = askStrategy("/m/sys/v1", c.body);
        ASSERT_TRUE(res);
        EXPECT_EQ(parseJson(res->body).value("code", ""), "1");
        EXPECT_TRUE(parseJson(res->body).contains("msg"));
    }

    // Type 1 is scripted with a JSON answer; the next call scripts type 0 with a raw body and
    // status.
    ASSERT_TRUE(control("POST", "/control/analytics/strategy",
        { { "type", 1 }, { "answer", { { "code", "0" }, { "wifiSz", "5" } } } })
                    .value("ok", false));
    ASSERT_TRUE(control("POST", "/control/analytics/strategy", { { "type", 0 }, { "raw", "busy" }, { "status", 503 } })
                    .value("ok", false));
    // Type 2 is refused, reported as "ok": false.
    EXPECT_FALSE(control("POST", "/control/analytics/strategy", { { "type", 2 }, { "raw", "x" } }).value("ok", true));
    // The replies show which script serves which path: /m/log/v1 gets the type 1 answer, and
    // /m/sys/v1 gets the type 0 raw 503.
    const auto scripted = askStrategy("/m/log/v1", "os=i&item=x&v=1.0");
    ASSERT_TRUE(scripted);
    EXPECT_EQ(parseJson(scripted->body), (nlohmann::json { { "code", "0" }, { "wifiSz", "5" } }));
    const auto raw = askStrategy("/m/sys/v1", "os=i&item=x&v=1.0");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->status, 503);
    EXPECT_EQ(raw->body, "busy");

    // DELETE clears every scripted answer, and the default comes back.
    ASSERT_TRUE(control("DELETE", "/control/analytics/strategy").value("ok", false));
    const auto restored = askStrategy("/m/sys/v1", "os=i&item=x&v=1.0");
    ASSERT_TRUE(restored);
    EXPECT_EQ(parseJson(restored->body), backend::AnalyticsCollector::defaultStrategyAnswer());
}

TEST_F(AnalyticsCollectorTest, ScriptedFaultsNameTheAnalyticsServiceTheyHit)
{
    // The fault names the analyticsData service, so only that service's /m/log/v1 should hit it.
    ASSERT_TRUE(control("POST", "/control/faults",
        { { "path", "/m/log/v1" }, { "service", "analyticsData" }, { "envelope", { { "c", "1" } } } })
                    .value("ok", false));
    const auto strategy = askStrategy("/m/log/v1", "os=i&item=x&v=0.0");
    ASSERT_TRUE(strategy);
    EXPECT_EQ(parseJson(strategy->body).value("code", ""), "0") << "the strategy host is not the one named";
    const auto faulted = upload("/m/log/v1", collectorBody(R"({"data":[]})"));
    ASSERT_TRUE(faulted);
    // The faulted reply is exactly the scripted envelope, and the upload is not stored.
    EXPECT_EQ(parseJson(faulted->body), (nlohmann::json { { "c", "1" } }));
    EXPECT_EQ(storedUploads(), 0u);
}

TEST(RequestLogBoundsTest, DecodedBodiesAndTheWholeLogAreBounded)
{
    backend::RequestLog log;
    backend::RequestLogEntry large;
    large.path = "/crash";
    large.rawBody = std::string(1024 * 1024, 'r');
    large.decoded = { { "report", std::string(1024 * 1024, 'd') } };
    log.add(large);
    const auto kept = log.since(0);
    ASSERT_EQ(kept.size(), 1u);
    // The raw body is cut to kMaxStoredBody. The oversized decoded form is replaced by a small
    // object marked "truncated".
    EXPECT_EQ(kept[0].rawBody.size(), backend::RequestLog::kMaxStoredBody);
    EXPECT_TRUE(kept[0].decoded.value("truncated", false));
    EXPECT_LT(kept[0].decoded.dump().size(), backend::RequestLog::kMaxStoredDecoded);

    // Past the byte budget the oldest entries go, though the count is far from the capacity.
    backend::RequestLogEntry body;
    body.path = "/crash";
    body.rawBody = std::string(backend::RequestLog::kMaxStoredBody, 'r');
    // Each of the 300 bodies is at the per-entry maximum, so the total byte budget runs out long
    // before the entry count would.
    for (int i = 0; i < 300; ++i)
        log.add(body);
    const auto all = log.since(0);
    size_t bytes = 0;
    for (const auto& entry : all)
        bytes += entry.rawBody.size();
    EXPECT_LT(all.size(), 300u);
    EXPECT_LE(bytes, backend::RequestLog::kMaxTotalBytes);
    // Eviction drops the oldest entries, so the newest add is still last.
    EXPECT_EQ(all.back().seq, log.lastSeq());
}

TEST(RequestLogBoundsTest, AGivenByteBudgetKeepsOnlyTheNewestEntriesThatFit)
{
    // The simulator gives its embedded back-end a budget far below the default one.
    constexpr size_t budget = 4 * backend::RequestLog::kMaxStoredBody;
    // The constructor takes the byte budget in place of the default kMaxTotalBytes.
    backend::RequestLog log(budget);
    backend::RequestLogEntry body;
    body.path = "/crash";
    body.rawBody = std::string(backend::RequestLog::kMaxStoredBody, 'r');
    for (int i = 0; i < 20; ++i)
        log.add(body);
    // Each entry counts its body and a little more for its fields: three fit, a fourth would pass the
    // budget.
    const auto kept = log.since(0);
    ASSERT_EQ(kept.size(), 3u);
    // After 20 adds, only the last three remain, seqs 18, 19 and 20, since four bodies plus
    // per-entry overhead exceed the budget.
    EXPECT_EQ(kept[0].seq, 18u);
    EXPECT_EQ(kept[2].seq, log.lastSeq());
}

TEST(RequestLogBoundsTest, ADecodedFormOfManySmallValuesCountsWhatItHoldsNotItsText)
{
    // A login's decoded form is a few dozen short fields: each costs a node, a key and a value,
    // many times its few bytes of JSON text. Counted by text, the simulator's log held several times
    // its budget after a session of relaunches.
    backend::RequestLogEntry form;
    form.path = "/login";
    for (int i = 0; i < 2000; ++i)
        form.decoded["field" + std::to_string(i)] = "v";
    const size_t text = form.decoded.dump().size();
    // The text stays under kMaxStoredDecoded, so the form is stored whole rather than truncated.
    ASSERT_LT(text, backend::RequestLog::kMaxStoredDecoded);

    constexpr size_t budget = 1024 * 1024;
    backend::RequestLog log(budget);
    // byText is how many copies would fit if each cost only its JSON text. Keeping fewer than half
    // of them shows the budget charges for what the entry holds.
    const size_t byText = budget / text;
    for (size_t i = 0; i < byText; ++i)
        log.add(form);
    const auto kept = log.since(0);
    ASSERT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), byText / 2) << "entries are budgeted by their text, not by the memory they hold";
    EXPECT_EQ(kept.back().seq, log.lastSeq());
}
