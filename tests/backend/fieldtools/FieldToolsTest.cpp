/*
 * Exercises the field-tools endpoints. These are iOS crash uploads with a per-device hourly cap,
 * the control-port crash listing paged by since and limit, and feedback bound to the signed-in
 * ticket. They also include the update check together with its manifest and package, served over
 * TLS under the update host's public name. Crash bodies built by crashBody are read by
 * CrashReportParser, which splits only at known keys, so report text holding ampersands and equals
 * signs survives whole. Stored crashes and feedback are read back through the control port, and
 * the update status is changed there too.
 */
#include "tests/backend/BackendFixture.h"

#include "backend/core/Envelope.h"
#include "backend/core/ListingPage.h"
#include "backend/fieldtools/CrashReportParser.h"
#include "backend/fieldtools/ReportStore.h"

namespace backend::testing {
namespace {

using nlohmann::json;

// Empty subclass; it only lets TEST_F use the shared fixture.
class FieldToolsTest : public BackendFixture { };

// Values are joined raw, without URL encoding, and every field gets a leading ampersand, so
// {{"a","1"}} gives "&a=1". The parser needs that leading ampersand to find the first key.
std::string crashBody(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string body;
    for (const auto& [k, v] : fields)
        body += "&" + k + "=" + v;
    return body;
}

// The report text carries ampersands, doubled equals signs and even a fake "&userName=" inside it.
// A single stored userName proves the parser did not split there.
TEST_F(FieldToolsTest, CrashReportWithAmpersandsAndEqualsKeepsAllThirteenFields)
{
    std::string report
        = "UUID:5D2C3A1B-0000-4000-8000-00000000ABCD\n Exception name：NSRangeException\n Exception reason："
          "index 3 beyond bounds [0 .. 2] for key=value&other=1 && a==b\nException stack：(\n0 CoreFoundation\n"
          "1 libobjc.A.dylib &userName=fake\n";
    // A deep call stack takes the report well past 8 KiB.
    for (int frame = 2; frame < 200; ++frame)
        report += std::to_string(frame)
            + " fieldlark 0x0001a2b3 -[HomePageTableVC tableView:cellForRowAtIndexPath:] + 120\n";
    // Closes the stack and appends the report's trailing lines after the generated frames.
    report += ")\n \nis64Bit:NO \n\nbulidCupsubtype:CPU_SUBTYPE_ARM_V7 \n";
    const std::vector<std::pair<std::string, std::string>> fields = {
        { "osVersion", "8.1" },
        { "totalexceptionMsg", report },
        { "exceptionMsg", "禾岭通 V1.0.0 CrashInfo" },
        { "packageName", "com.test.fieldlarkmgr" },
        { "deviceId", "3f2a9c0d1e" },
        { "exceptionType", "1" },
        { "deviceName", "iPhone 5s (A1453/A1533)" },
        { "osName", "iPhone OS" },
        { "appName", "禾岭通" },
        { "appVersion", "1.0.0" },
        { "deviceScreen", "320_568" },
        { "createTimeL", "1449900000123" },
        { "userName", "demo_promoter" },
    };
    // Guards that the body built from the fields stays above 16 KiB, so the upload path is
    // exercised with a large body.
    ASSERT_GT(crashBody(fields).size(), 16u * 1024);
    struct Case {
        const char* name;
        const char* contentType;
    };
    // The upload sets no content type of its own; the phone's URL loader then labels the body
    // form-encoded.
    const Case cases[]
        = { { "no content type", "" }, { "labelled form-encoded", "application/x-www-form-urlencoded" } };
    // Each case stores one more crash, so the expected listing length grows by one per case.
    size_t expectedStored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = client(ports_.fieldTools)->Post("/crash/ios/handleException?", crashBody(fields), c.contentType);
        ASSERT_TRUE(res);
        const json reply = parseJson(res->body);
        EXPECT_EQ(reply["code"], 0) << res->body;
        const json crashes = control("GET", "/control/crashes")["crashes"];
        ASSERT_EQ(crashes.size(), ++expectedStored);
        const json& stored = crashes.back()["fields"];
        // Exactly 13 stored fields means nothing extra was split out of the report text.
        ASSERT_EQ(stored.size(), 13u);
        for (const auto& [k, v] : fields) {
            SCOPED_TRACE(k);
            EXPECT_EQ(stored.value(k, "<missing>"), v);
        }
    }
}

// Each case lists the parsed fields it expects and how many of the 13 known keys are absent. With
// three keys present, 10 are missing. With two distinct keys, even though createTimeL appears
// twice, 11 are missing. An empty body, or one without a leading ampersand, recognises nothing,
// leaving all 13 missing.
TEST(CrashReportParserTest, SplitsOnlyAtKnownKeys)
{
    struct Case {
        const char* name;
        std::string body;
        std::map<std::string, std::string> expected;
        size_t missing;
    };
    const Case cases[] = {
        { "plain", "&exceptionType=1&createTimeL=5&totalexceptionMsg=x",
            { { "exceptionType", "1" }, { "createTimeL", "5" }, { "totalexceptionMsg", "x" } }, 10 },
        { "value with a known key inside the report", "&totalexceptionMsg=a&createTimeL=oops\n&createTimeL=7",
            { { "totalexceptionMsg", "a&createTimeL=oops\n" }, { "createTimeL", "7" } }, 11 },
        { "empty", "", {}, 13 },
        { "no leading ampersand", "totalexceptionMsg=a", {}, 13 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CrashReport r = CrashReportParser::parse(c.body);
        for (const auto& [k, v] : c.expected)
            EXPECT_EQ(r.fields.value(k, "<missing>"), v) << k;
        EXPECT_EQ(r.missing.size(), c.missing);
    }
}

TEST_F(FieldToolsTest, FeedbackIsStoredForTheSignedInPromoter)
{
    const auto s = signIn("zhao_promoter");
    // Posts feedback with the ticket headers of the signed-in account, sending userAccount
    // separately. formBody encodes the fields, so ampersands and equals signs in the content reach
    // the server intact.
    const auto post = [&](const std::string& content, const std::string& user) {
        const Fields fields = { { "userAccount", user }, { "deviceModel", "iphone" }, { "deviceImei", "ABCDEF" },
            { "deviceImsi", "" }, { "osName", "iOS" }, { "osVersion", "8.1" }, { "deviceScreen", "{320, 568}" },
            { "appName", "FieldlarkManager" }, { "appVersion", "1.0.0" }, { "appId", "com.qh.hvk.fieldlarkmgr2" },
            { "ipAddress", "" }, { "feedbackContent", content }, { "feedbackType", "2" },
            { "feedbackTypeName", "feedback" }, { "image", "" } };
        return parseJson(
            client(ports_.fieldTools)
                ->Post("/feedback/submit", ticketHeaders(s), formBody(fields), "application/x-www-form-urlencoded")
                ->body);
    };
    EXPECT_EQ(post("送货地址能不能显示地图？a=b&c", s.pin)["code"], 0);
    // Whitespace-only content counts as missing, and 6003 bytes of content is refused as invalid.
    // A userAccount other than the ticket's account is refused as a mismatch.
    EXPECT_EQ(post("   ", s.pin)["code"], static_cast<int>(ReplyCode::MissingParameter));
    EXPECT_EQ(post(std::string(2001 * 3, 'x'), s.pin)["code"], static_cast<int>(ReplyCode::InvalidParameter));
    EXPECT_EQ(post("冒充", "demo_promoter")["code"], static_cast<int>(ReplyCode::AccountMismatch));
    const json stored = control("GET", "/control/feedback")["feedback"];
    // Only the first, accepted post is stored. The device screen text, with its braces and comma,
    // must come back unchanged.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["content"], "送货地址能不能显示地图？a=b&c");
    EXPECT_EQ(stored[0]["fields"]["deviceScreen"], "{320, 568}");
}

TEST_F(FieldToolsTest, UpdateCheckAnswersTheStatusSetAndTheManifestIsServedOverTrustedHttps)
{
    const auto check = [&] {
        return parseJson(client(ports_.update)
                             ->Get("/download/updateClient?os=ios&packageName=com.test.fieldlarkmgr&version=1.0.0")
                             ->body);
    };
    // With nothing set through the control port, the check answers status 2. Each later status is
    // set through the control port with a description and read back.
    json reply = check();
    EXPECT_EQ(reply["code"], 0);
    EXPECT_EQ(reply["data"]["updateStatus"], 2);
    for (int status : { 1, 3 }) {
        SCOPED_TRACE(status);
        ASSERT_TRUE(control("POST", "/control/update",
            { { "updateStatus", status }, { "versionDesc", "修复若干问题" } })["ok"]);
        reply = check();
        EXPECT_EQ(reply["data"]["updateStatus"], status);
        EXPECT_EQ(reply["data"]["versionDesc"], "修复若干问题");
    }
    // The same package asked for by a different os gets a nonzero code.
    EXPECT_NE(parseJson(client(ports_.update)
                            ->Get("/download/updateClient?os=android&packageName=com.test.fieldlarkmgr&version=1")
                            ->body)["code"],
        0);

    // The check names the manifest by the update host's public name, and the manifest names the
    // package the same way: an address kept from an earlier run, on other ports, still holds.
    const std::string manifestAddress = "https://update.fieldlark.test/getPlist/com.test.fieldlarkmgr.action";
    // The reply checked here is the last one in the loop, for status 3; the manifest address must
    // not depend on this run's ports.
    EXPECT_EQ(reply["data"]["downloadClientUrl"], manifestAddress);

    // Fetched as the phone fetches it: by that name, mapped to this run's port, and the
    // certificate checked against the name.
    const auto publicClient = [&] {
        // Dials the update host's public name, mapped to the loopback address. It trusts only the
        // server's CA file and verifies the certificate, so the certificate must match the name.
        auto tls = std::make_unique<httplib::SSLClient>("update.fieldlark.test", ports_.updateTls);
        tls->set_hostname_addr_map({ { "update.fieldlark.test", "127.0.0.1" } });
        tls->set_ca_cert_path(server_->caFile().c_str());
        tls->enable_server_certificate_verification(true);
        return tls;
    };
    auto manifest = publicClient()->Get("/getPlist/com.test.fieldlarkmgr.action");
    ASSERT_TRUE(manifest) << httplib::to_string(manifest.error());
    EXPECT_EQ(manifest->status, 200);
    EXPECT_NE(manifest->body.find("software-package"), std::string::npos);
    EXPECT_NE(manifest->body.find("com.test.fieldlarkmgr"), std::string::npos);
    // The manifest must not mention the loopback address; it names the package only by the public
    // host.
    EXPECT_EQ(manifest->body.find("127.0.0.1"), std::string::npos) << manifest->body;
    const std::string packagePrefix = "<string>https://update.fieldlark.test/packages/";
    const auto packageAt = manifest->body.find(packagePrefix);
    ASSERT_NE(packageAt, std::string::npos) << manifest->body;
    const auto pathAt = packageAt + std::string("<string>https://update.fieldlark.test").size();
    const std::string packagePath = manifest->body.substr(pathAt, manifest->body.find('<', pathAt) - pathAt);
    auto package = publicClient()->Get(packagePath);
    ASSERT_TRUE(package) << httplib::to_string(package.error());
    EXPECT_EQ(package->status, 200) << packagePath;
    // "PK" is the ZIP signature, so the package is served as an archive.
    EXPECT_EQ(package->body.substr(0, 2), "PK");

    // A client that does not trust the CA refuses the connection.
    httplib::SSLClient untrusting("127.0.0.1", ports_.updateTls);
    // Verification is on, but the CA path points elsewhere than the server's CA file, so the
    // handshake fails and Get returns no result.
    untrusting.enable_server_certificate_verification(true);
    untrusting.set_ca_cert_path((dir_ / "nothing.pem").c_str());
    EXPECT_FALSE(untrusting.Get("/getPlist/com.test.fieldlarkmgr.action"));
}

// A device sends a few crash reports an hour, and the control port lists crashes a page at a
// time: without a limit it answers one page, and `since` reaches the rest.
TEST_F(FieldToolsTest, CrashReportsAreCappedPerDeviceAndListedAPageAtATime)
{
    const auto report = [&](const std::string& deviceId) {
        return client(ports_.fieldTools)
            ->Post("/crash/ios/handleException",
                crashBody({ { "totalexceptionMsg", "boom" }, { "deviceId", deviceId } }),
                "application/x-www-form-urlencoded");
    };
    // Exactly kReportsPerDevicePerHour uploads from one device are accepted. The next one gets
    // HTTP 429 with a nonzero code in its body.
    for (int64_t i = 0; i < ReportStore::kReportsPerDevicePerHour; ++i) {
        const auto res = report("phone-1");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
    }
    const auto refused = report("phone-1");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_NE(parseJson(refused->body)["code"], 0);

    // The store is then filled straight through addCrash, with a new device id each time so the
    // per-device cap never applies. This continues until there are 20 more crashes than one
    // default page holds.
    const int64_t total = ListingPage::kDefaultLimit + 20;
    for (int64_t i = ReportStore::kReportsPerDevicePerHour; i < total; ++i) {
        const auto added = server_->context().reports->addCrash(json { { "totalexceptionMsg", "boom" },
                                                                    { "deviceId", "phone-" + std::to_string(i) } },
            "raw", 0);
        ASSERT_TRUE(added.hasValue() && added.value());
    }
    const auto first = control("GET", "/control/crashes")["crashes"];
    ASSERT_EQ(first.size(), static_cast<size_t>(ListingPage::kDefaultLimit));
    // since is the last id of the first page. A limit of 1000 then covers the 20 remaining crashes
    // in one reply.
    const auto rest = control("GET", "/control/crashes?limit=1000&since=" + first.back()["id"].dump())["crashes"];
    EXPECT_EQ(rest.size(), static_cast<size_t>(total - ListingPage::kDefaultLimit));
    // The key defaults to true when absent, so the reply must explicitly say ok is false for a
    // zero limit.
    EXPECT_EQ(control("GET", "/control/crashes?limit=0").value("ok", true), false);
}

} // namespace
} // namespace backend::testing
