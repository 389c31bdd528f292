// The statistics module's tools and event forms, in a process of their own: RC4 against the
// collector's own, gzip, JSON text, versions, timing keys, the device environment and the JSON
// object of each event type.

#include "tests/natter/stat/STANTOTestSupport.h"

#include "backend/natterstats/NatterStatsDecoding.h"
#include "natter/stat/STANTODispatcher.h"
#include "natter/stat/STANTOEvent.h"
#include "natter/stat/STANTOHelper.h"
#include "natter/stat/STANTOSession.h"
#include "natter/stat/STANTOVersion.h"
#include "platform/foundation/NSLog.h"

#include <zlib.h>

namespace {

// Parsing without exceptions gives a discarded value instead of throwing when the text is empty or
// invalid. count is passed on to toJsonString.
nlohmann::json eventJson(STANTOEvent& event, bool count = false)
{
    return nlohmann::json::parse(event.toJsonString(count), nullptr, false);
}

class STANTOHelperTest : public ::testing::Test {
protected:
    // Each test constructs its own STANTOProcess and destroys it with the fixture.
    STANTOProcess process;
};

} // namespace

TEST_F(STANTOHelperTest, RC4IsTheCollectorsAndUndoesItself)
{
    // Covers empty input, a two-byte text, and 300 bytes followed by multibyte characters.
    for (const std::string& text : { std::string(), std::string("[]"), std::string(300, '\x7f') + "事件" }) {
        std::string bytes = text;
        // Enciphers in place. Running it a second time restores the text, and the first result
        // must equal the collector's own RC4 output.
        STANTOHelper::ChiperRC4(bytes);
        EXPECT_EQ(bytes, backend::NatterStatsDecoding::rc4(text));
        STANTOHelper::ChiperRC4(bytes);
        EXPECT_EQ(bytes, text);
    }
}

TEST_F(STANTOHelperTest, GzipRefusesEmptyInputAndInflatesBothFramings)
{
    std::string out = "untouched";
    // Empty input returns -1 and leaves the output string unchanged; a null output pointer also
    // returns -1.
    EXPECT_EQ(STANTOHelper::GZip("", &out), -1);
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(STANTOHelper::GZip("x", nullptr), -1);

    std::string big;
    // About 20,000 comma-separated numbers: enough repetitive text for compression to produce a
    // real stream.
    for (int i = 0; i < 20000; ++i)
        big += std::to_string(i * 7919 % 10007) + ",";
    ASSERT_EQ(STANTOHelper::GZip(big, &out), 0);
    ASSERT_GE(out.size(), 2u);
    // 0x1f 0x8b are the gzip magic bytes, so GZip writes gzip framing rather than raw deflate or
    // zlib.
    EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(out[1]), 0x8b);
    std::string back;
    ASSERT_EQ(STANTOHelper::GUnzip(out, &back), 0);
    EXPECT_EQ(back, big);

    // zlib framing inflates too; a cut stream does not.
    std::string zlib(compressBound(static_cast<uLong>(big.size())), '\0');
    uLongf size = static_cast<uLongf>(zlib.size());
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(zlib.data()), &size, reinterpret_cast<const Bytef*>(big.data()),
                  static_cast<uLong>(big.size())),
        Z_OK);
    zlib.resize(size);
    ASSERT_EQ(STANTOHelper::GUnzip(zlib, &back), 0);
    EXPECT_EQ(back, big);
    // A stream cut in half, or bytes that are no stream at all, return -1.
    EXPECT_EQ(STANTOHelper::GUnzip(out.substr(0, out.size() / 2), &back), -1);
    EXPECT_EQ(STANTOHelper::GUnzip("not a stream", &back), -1);
}

TEST_F(STANTOHelperTest, JsonTextIsCompactAndWhatCannotBeWrittenIsEmptyWithItsLine)
{
    // Output has no spaces, and non-ASCII characters are written as they are rather than escaped.
    EXPECT_EQ(STANTOHelper::getJson({ { "a", 1 }, { "b", "事" } }), "{\"a\":1,\"b\":\"事\"}");
    platform::NSLogCapture capture;
    // A value that is not valid UTF-8 yields an empty string and logs the "error json format"
    // line.
    EXPECT_EQ(STANTOHelper::getJson({ { "a", std::string("\xff\xfe") } }), "");
    EXPECT_TRUE(capture.contains("error json format"));
}

TEST_F(STANTOHelperTest, VersionsCompareAsNumbers)
{
    // Parts compare as integers, so 1.10 is above 1.9. When one version runs out of parts it sorts
    // lower: 1.4 is below 1.4.1.
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        { "1.4.1", "1.4.1", 0 },
        { "1.4.2", "1.4.1", 1 },
        { "1.4", "1.4.1", -1 },
        { "1.5", "1.4.1", 1 },
        { "1.4.0", "1.4.1", -1 },
        { "1.10", "1.9", 1 },
        { "6.0", "6.0", 0 },
        { "5.1.1", "6.0", -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        EXPECT_EQ(STANTOVersion::compare(c.a, c.b), c.order);
    }
}

TEST_F(STANTOHelperTest, TimingKeysRunTheirPartsTogether)
{
    // The key is the name, a bracket, then the elements run together: [1,2] gives "buy[12", no
    // value gives "buy[", and {"k":"v"} gives "buy{kv".
    EXPECT_EQ(stantoTimedEventKey("buy", nlohmann::json { 1, 2 }), "buy[12");
    EXPECT_EQ(stantoTimedEventKey("buy", std::nullopt), "buy[");
    EXPECT_EQ(stantoTimedKVEventKey("buy", nlohmann::json { { "k", "v" } }), "buy{kv");
    // Host,port pairs are split on ';', empty entries are skipped, and each pair becomes an http
    // URL.
    EXPECT_EQ(STANTODispatcher::splitSpeedString("h1,80;;h2,81"),
        (std::vector<std::string> { "http://h1:80", "http://h2:81" }));
}

TEST_F(STANTOHelperTest, TheEnvironmentComesFromTheDeviceOnce)
{
    const auto& env = STANTOHelper::getInstance()->getEnv();
    EXPECT_EQ(env.platform, "iPhone OS");
    EXPECT_EQ(env.os_version, "8.1.2");
    EXPECT_EQ(env.resolution, "640x1136");
    EXPECT_EQ(env.language, "zh-Hans");
    EXPECT_EQ(env.timezone, "Asia/Shanghai");
    EXPECT_EQ(env.devicename, "iPhone6,2");
    EXPECT_EQ(env.modulename, "iPhone");
    EXPECT_EQ(env.app_version, "1.0.0");
    EXPECT_EQ(env.sdk_version, "1.4.1");
    // The device id is checked only for its 40-character length, and ifv only for being present.
    EXPECT_EQ(env.deviceid.size(), 40u);
    EXPECT_FALSE(env.ifv.empty());
    // mid reads "0" until a non-empty value is saved; saving an empty string leaves it at "0".
    EXPECT_EQ(STANTOHelper::getInstance()->getMid(), "0");
    STANTOHelper::getInstance()->saveMid("");
    EXPECT_EQ(STANTOHelper::getInstance()->getMid(), "0");
    STANTOHelper::getInstance()->saveMid("tok");
    EXPECT_EQ(STANTOHelper::getInstance()->getMid(), "tok");
    // fetchSSIDInfo returns JSON text that must contain both ss and bs.
    const auto ssid = nlohmann::json::parse(STANTOHelper::getInstance()->fetchSSIDInfo(), nullptr, false);
    EXPECT_TRUE(ssid.contains("ss") && ssid.contains("bs"));

    // After a relaunch under another bundle identifier, getEnv reports app_version "unknown".
    process.relaunch({ { "CFBundleIdentifier", "com.test.other" } });
    EXPECT_EQ(STANTOHelper::getInstance()->getEnv().app_version, "unknown");
}

TEST_F(STANTOHelperTest, EachEventTypeWritesItsKeys)
{
    STANTOPageView page;
    page.page = "home";
    page.refer = "home";
    page.sid = 9;
    auto json = eventJson(page);
    EXPECT_EQ(json["pi"], "home");
    // A referrer equal to the page itself is written as "-".
    EXPECT_EQ(json["rf"], "-");
    EXPECT_EQ(json["du"], 0);
    EXPECT_EQ(json["et"], 1);
    EXPECT_EQ(json["si"], 9);
    EXPECT_EQ(json["mid"], "none");
    EXPECT_EQ(json["sv"], "1.4.1");
    EXPECT_EQ(json["ch"], "appstore");
    EXPECT_FALSE(json.contains("ifa"));

    STANTOSessionEnv session;
    json = eventJson(session);
    EXPECT_TRUE(json.contains("ut") && json.contains("ev") && json.contains("cfg"));
    // The session environment event carries ut, ev and cfg, and leaves out sv, ch and av.
    EXPECT_FALSE(json.contains("sv") || json.contains("ch") || json.contains("av"));
    EXPECT_EQ(json["ev"]["cn"], "WIFI");
    EXPECT_EQ(json["ev"]["os"], 2);

    STANTOErrorEvent error;
    // Builds 150 lines with no trailing newline. The written er keeps only the first 100, so it
    // has 99 newlines and ends with line99.
    for (int i = 0; i < 150; ++i)
        error.error += "line" + std::to_string(i) + (i < 149 ? "\n" : "");
    json = eventJson(error);
    const std::string er = json["er"];
    EXPECT_EQ(std::count(er.begin(), er.end(), '\n'), 99);
    EXPECT_EQ(er.substr(er.size() - 6), "line99");

    STANTOCustomEvent custom;
    custom.eventID = "buy";
    custom.kvs = nlohmann::json { { "k", "v" } };
    json = eventJson(custom);
    EXPECT_FALSE(json.contains("du"));
    EXPECT_EQ(json["kv"]["k"], "v");
    // Setting appkey on the event writes it under ky.
    custom.appkey = "own";
    EXPECT_EQ(eventJson(custom)["ky"], "own");

    STANTOMonitorStatEvent monitor;
    monitor.stat = std::make_shared<STANTOAppMonitorStat>();
    // A monitor stat with no interface writes no na; once an interface is set, sp is 1.
    EXPECT_FALSE(eventJson(monitor).contains("na"));
    monitor.stat->interface = "login";
    EXPECT_EQ(eventJson(monitor)["sp"], 1);
}

TEST_F(STANTOHelperTest, OnlyCountingSerialisationsRaiseTheCounter)
{
    STANTOCustomEvent first;
    first.eventID = "a";
    // idx rises only on a counting serialisation: 1 at first, 2 after the counting call, and a
    // plain call then reads 2 again.
    EXPECT_EQ(eventJson(first)["idx"], 1);
    EXPECT_EQ(eventJson(first, true)["idx"], 2);
    EXPECT_EQ(eventJson(first)["idx"], 2);
    EXPECT_EQ(eventJson(first)["idx"], 2);
}
