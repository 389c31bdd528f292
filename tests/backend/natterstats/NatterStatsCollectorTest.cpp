// The Natter statistics collector against uploads made here: zlib for gzip, and the collector's
// RC4 checked first against the published test vector, so what it accepts is what any RC4 makes.

#include "backend/natterstats/NatterStatsCollector.h"
#include "backend/natterstats/NatterStatsDecoding.h"
#include "tests/backend/BackendFixture.h"

#include <zlib.h>

namespace {

using backend::testing::BackendFixture;
using backend::testing::parseJson;
namespace decoding = backend::NatterStatsDecoding;

// windowBits 31: gzip framing; 15: zlib framing.
std::string statsDeflate(const std::string& bytes, int windowBits = 31)
{
    // Zero-initialising the stream leaves zalloc, zfree and opaque null, which is what lets
    // deflateInit2 fall back to zlib's own allocator.
    z_stream stream {};
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The buffer is deflateBound's worst case plus slack, so a single Z_FINISH call can finish the
    // stream; if it were too small, deflate would stop short of Z_STREAM_END and the expectation
    // would fail.
    std::string out(deflateBound(&stream, bytes.size()) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Cut the buffer down to the compressed size, because the bytes after total_out are unused
    // zeros.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Writes the length in big-endian order, most significant byte first: 300 (0x12C) becomes the
// bytes 00 00 01 2C.
std::string statsPrefix(uint32_t length)
{
    return { static_cast<char>(length >> 24), static_cast<char>(length >> 16), static_cast<char>(length >> 8),
        static_cast<char>(length) };
}

// The "rc4,gzip" body of `text`, with a prefix of `length` (the text's own by default).
std::string statsGzipBody(const std::string& text, std::optional<uint32_t> length = std::nullopt, int windowBits = 31)
{
    // RC4 with the default key covers the four length bytes as well as the compressed stream, and
    // the prefix counts the inflated text rather than the compressed bytes.
    return decoding::rc4(
        statsPrefix(length.value_or(static_cast<uint32_t>(text.size()))) + statsDeflate(text, windowBits));
}

class NatterStatsCollectorTest : public BackendFixture {
protected:
    // A missing encoding leaves out the Content-Encoding header altogether, which is not the same
    // thing as sending an empty one.
    httplib::Result upload(const std::string& body, const std::optional<std::string>& encoding) const
    {
        httplib::Headers headers;
        if (encoding)
            headers.emplace("Content-Encoding", *encoding);
        return client(ports_.natterStats)->Post("/mstat/report", headers, body, "json");
    }

    nlohmann::json uploads() const { return control("GET", "/control/natter/stats/uploads")["uploads"]; }
    // The query is appended as it is, so callers pass the leading "?" themselves, as in
    // "?et=1000&ky=INTOPk".
    nlohmann::json events(const std::string& query = "") const
    {
        return control("GET", "/control/natter/stats/events" + query)["events"];
    }
};

} // namespace

// Called with one argument, rc4 uses the collector's default key. Because RC4 XORs the text with a
// keystream that depends only on the key, applying it twice gives back the original text.
TEST(NatterStatsDecodingTest, RC4MatchesThePublishedVectorAndUndoesItself)
{
    // Key "Key", plaintext "Plaintext".
    EXPECT_EQ(decoding::rc4("Plaintext", "Key"), std::string("\xBB\xF3\x16\xE8\xD9\x40\xAF\x0A\xD3", 9));
    const std::string text = "[{\"et\":2}]";
    EXPECT_EQ(decoding::rc4(decoding::rc4(text)), text);
    EXPECT_EQ(decoding::rc4(""), "");
}

TEST_F(NatterStatsCollectorTest, HostileUploadsAreRefusedStoreNothingAndTheNextValidOneIsStored)
{
    const std::string good = R"([{"et":1000,"ky":"INTOPk","si":7,"idx":2,"ts":1767225600,"ei":"x"}])";
    // The array holds nothing but blanks, so it compresses to a small body that gets under the 16
    // MiB upload limit while inflating to one byte over 64 MiB.
    std::string huge(64 * 1024 * 1024 + 1, ' ');
    huge[0] = '[';
    huge[huge.size() - 1] = ']';
    const struct {
        const char* name;
        std::string body;
        std::optional<std::string> encoding;
        int status;
    } cases[] = {
        { "empty", "", "rc4", 400 },
        { "under four bytes as rc4,gzip", decoding::rc4("abc"), "rc4,gzip", 400 },
        { "no Content-Encoding", decoding::rc4(good), std::nullopt, 400 },
        { "another Content-Encoding", decoding::rc4(good), "gzip", 400 },
        { "plain text not JSON", decoding::rc4("hello"), "rc4", 400 },
        { "a JSON object", decoding::rc4(R"({"et":1})"), "rc4", 400 },
        { "an element not an object", decoding::rc4(R"([{"et":1},2])"), "rc4", 400 },
        { "prefix not the inflated length", statsGzipBody(good, static_cast<uint32_t>(good.size() + 1)), "rc4,gzip",
            400 },
        { "truncated stream", statsGzipBody(good).substr(0, 20), "rc4,gzip", 400 },
        { "zlib-framed stream", statsGzipBody(good, std::nullopt, 15), "rc4,gzip", 400 },
        { "over 64 MiB inflated", statsGzipBody(huge), "rc4,gzip", 400 },
        { "over 16 MiB", std::string(16 * 1024 * 1024 + 1, 'x'), "rc4", 413 },
    };
    // The store is checked after each case, so if one case wrongly stored something, the failure
    // is reported under that case's trace and not a later one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = upload(c.body, c.encoding);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        // A refusal is parsed as plain JSON, unlike the accepted reply below, which has to be
        // RC4-decoded first.
        const auto answer = parseJson(result->body);
        EXPECT_EQ(answer.value("ret", 0), 1);
        EXPECT_FALSE(answer.value("msg", "").empty());
        EXPECT_TRUE(uploads().empty());
        EXPECT_TRUE(events().empty());
    }

    // An empty array is still counted as an upload, just one that adds no events.
    const auto empty = upload(decoding::rc4("[]"), "rc4");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 200);
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_TRUE(events().empty());

    const auto stored = upload(statsGzipBody(good), "rc4,gzip");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, 200);
    // The reply is RC4-encoded only, with no gzip, whatever encoding the upload used.
    EXPECT_EQ(stored->get_header_value("Content-Encoding"), "rc4");
    EXPECT_EQ(parseJson(decoding::rc4(stored->body)), (nlohmann::json { { "ret", 0 } }));
    const auto list = uploads();
    // Uploads are listed in arrival order, so the empty one is at index 0 and this one is at index
    // 1.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]["encoding"], "rc4,gzip");
    EXPECT_EQ(list[1]["count"], 1);
    const auto stored_events = events();
    ASSERT_EQ(stored_events.size(), 1u);
    EXPECT_EQ(stored_events[0]["et"], 1000);
    EXPECT_EQ(stored_events[0]["ky"], "INTOPk");
    EXPECT_EQ(stored_events[0]["si"], 7);
    EXPECT_EQ(stored_events[0]["idx"], 2);
    EXPECT_EQ(stored_events[0]["ts"], 1767225600);
    // The field ei is read from the nested event object, while the other fields appear at the top
    // level of the stored event.
    EXPECT_EQ(stored_events[0]["event"]["ei"], "x");
    EXPECT_EQ(events("?et=2").size(), 0u);
    EXPECT_EQ(events("?et=1000&ky=INTOPk").size(), 1u);
}

TEST_F(NatterStatsCollectorTest, ScriptedRepliesGoInOrderAndTheDefaultComesBack)
{
    // The scripted replies go into a queue. This first one, which carries a cfg and no times, is
    // used for exactly one upload, as the next upload shows.
    ASSERT_TRUE(control("POST", "/control/natter/stats/reply",
        { { "cfg", { { "1", { { "c", { { "rs", 1 } } }, { "v", 2 }, { "m", "d" } } } } } })
                    .value("ok", false));
    // An empty contentEncoding sends the reply with no Content-Encoding header at all, and times 2
    // uses it for two uploads in a row.
    ASSERT_TRUE(control("POST", "/control/natter/stats/reply",
        { { "raw", "plain" }, { "contentEncoding", "" }, { "status", 500 }, { "times", 2 } })
                    .value("ok", false));
    // A status that is not a number is refused with ok false and adds nothing to the queue, since
    // the uploads below see only the two replies above.
    EXPECT_FALSE(control("POST", "/control/natter/stats/reply", { { "status", "x" } }).value("ok", true));

    const std::string body = decoding::rc4(R"([{"et":2}])");
    const auto first = upload(body, "rc4");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(parseJson(decoding::rc4(first->body))["cfg"]["1"]["v"], 2);
    for (int i = 0; i < 2; ++i) {
        const auto scripted = upload(body, "rc4");
        ASSERT_TRUE(scripted);
        EXPECT_EQ(scripted->status, 500);
        EXPECT_EQ(scripted->body, "plain");
        EXPECT_FALSE(scripted->has_header("Content-Encoding"));
    }
    // Both queued replies have now been used up, so the default RC4-encoded {"ret":0} comes back.
    const auto back = upload(body, "rc4");
    ASSERT_TRUE(back);
    EXPECT_EQ(parseJson(decoding::rc4(back->body)), (nlohmann::json { { "ret", 0 } }));

    ASSERT_TRUE(
        control("POST", "/control/natter/stats/reply", { { "times", -1 }, { "status", 503 } }).value("ok", false));
    // The DELETE drops the 503 reply just queued, so the next upload gets 200.
    ASSERT_TRUE(control("DELETE", "/control/natter/stats/reply").value("ok", false));
    const auto restored = upload(body, "rc4");
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->status, 200);
    // The reset also empties the list of uploads made in this test.
    ASSERT_TRUE(control("POST", "/control/reset").value("ok", false));
    EXPECT_TRUE(uploads().empty());
}
