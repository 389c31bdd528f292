// The KW library's request layer, reports and configuration against the KW open platform of an
// in-process fieldlark-backend, on the main run loop with its virtual clock: what the back-end
// received (its request log and its parsed reports) is the evidence.

#include <thread>

#include <gtest/gtest.h>

#include "backend/core/RequestLog.h"
#include "backend/kwopen/KWOpenPlatform.h"
#include "harness/HangGuard.h"
#include "platform/device/NSPropertyListSerialization.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/net/NetworkHostMap.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIBase.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"
#include "src/ZodoruzOpenApi_IOS/Common/ConfigManager.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCAPIRequest.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCDataReport.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "src/ZodoruzOpenApi_IOS/Common/ZodoruzRequest.h"
#include "src/ZodoruzOpenApi_IOS/Common/ZodoruzRequestDelegate.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"
#include "tests/backend/BackendFixture.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using fieldlark::test::runUntil;

// Drives the KW request layer end to end against the in-process back-end that BackendFixture
// provides as server_ and ports_. Each test first prepares the back-end through its control
// endpoints: faults, tokens, sessions or a policy. It then issues calls through APIBase,
// ZodoruzRequest, TCAPIRequest, TCDataReport or ConfigManager, and spins the main run loop with
// runUntil until the expected effect appears. Last, it compares the back-end's request log, its
// parsed reports or the responses that recording targets and delegates kept. SetUp must map the
// endpoint hosts and install an application context before any library call, and TearDown undoes
// both. Timeouts and refresh periods are reached by advancing the run loop's virtual clock, not by
// waiting.
constexpr char kKWTestAppId[] = "1104862731";

// A target that keeps every response it is given.
class RecordingTarget : public APIBaseTarget {
public:
    // Responses are appended in arrival order, so tests read the first, the last or the count.
    std::vector<std::shared_ptr<APIResponse>> responses;
    // The returned function downcasts whatever target it is handed, so it may only be paired with
    // a RecordingTarget.
    static APIBaseSelector selector()
    {
        return [](APIBaseTarget& target, const std::shared_ptr<APIResponse>& response) {
            static_cast<RecordingTarget&>(target).responses.push_back(response);
        };
    }
};

// Loads and failures go to separate lists, so a cancelled request can be shown to have produced
// neither.
class RecordingRequestDelegate : public ZodoruzRequestDelegate {
public:
    std::vector<nlohmann::json> loads;
    std::vector<platform::NSError> failures;
    void requestDidLoad(ZodoruzRequest&, const nlohmann::json& result, const std::string&) override
    {
        loads.push_back(result);
    }
    void requestDidFailWithError(ZodoruzRequest&, const platform::NSError& error) override
    {
        failures.push_back(error);
    }
};

class KWRequestLayerTest : public backend::testing::BackendFixture {
protected:
    // The base fixture must start the back-end first, and after a fatal failure nothing else is
    // set up. Resetting the main run loop keeps a previous test's queued work and virtual time out
    // of this one.
    void SetUp() override
    {
        BackendFixture::SetUp();
        if (HasFatalFailure())
            return;
        platform::RunLoop::main().resetForTesting();
        auto& hosts = platform::NetworkHostMap::shared();
        // Every KW endpoint host on port 80 is routed to the back-end's plain port, so no call
        // leaves the process.
        for (const char* host :
            { TCOSDKEndpoints::kConnectHost, TCOSDKEndpoints::kFusionHost, TCOSDKEndpoints::kReportHost,
                TCOSDKEndpoints::kStatsHost, TCOSDKEndpoints::kSpeedHost, TCOSDKEndpoints::kOpenApiHost })
            hosts.mapHost(host, 80, ports_.kwOpen);
        // The open API host also gets a TLS route, and the back-end's CA file is trusted so the
        // handshake succeeds.
        hosts.mapHost(TCOSDKEndpoints::kOpenApiHost, 443, ports_.kwOpenTls);
        hosts.setTrustedCertificateFile(server_->caFile().string());
        // These bundle values come back in the login report as packagename and boundid, which the
        // first test checks.
        auto bundle = platform::NSBundle::create({ { "CFBundleIdentifier", "com.test.fieldlarkmgr" },
            { "CFBundleName", "禾 岭&通" }, { "CFBundleVersion", "1.0.3" } });
        auto made = platform::ApplicationContext::create(sandbox_.path(), bundle);
        ASSERT_TRUE(made.hasValue());
        context_ = made.value();
        // The scope makes the new context current for library calls and stays alive until
        // TearDown.
        scope_ = std::make_unique<platform::ApplicationContext::Scope>(context_);
    }

    void TearDown() override
    {
        // The scope is released before the context is ended, the reverse of SetUp.
        scope_.reset();
        if (context_)
            context_->end();
        // The same hosts are unmapped, so the shared map does not route a later test to this
        // test's closed ports.
        for (const char* host :
            { TCOSDKEndpoints::kConnectHost, TCOSDKEndpoints::kFusionHost, TCOSDKEndpoints::kReportHost,
                TCOSDKEndpoints::kStatsHost, TCOSDKEndpoints::kSpeedHost, TCOSDKEndpoints::kOpenApiHost })
            platform::NetworkHostMap::shared().unmapHost(host, 80);
        platform::NetworkHostMap::shared().unmapHost(TCOSDKEndpoints::kOpenApiHost, 443);
        BackendFixture::TearDown();
    }

    // Scans the whole log from index 0 and keeps entries whose path matches exactly, e.g.
    // "/user/get_vip_info", moving each match out of the snapshot.
    std::vector<backend::RequestLogEntry> logged(const std::string& path)
    {
        std::vector<backend::RequestLogEntry> found;
        for (auto& entry : server_->requestLog().since(0)) {
            if (entry.path == path)
                found.push_back(std::move(entry));
        }
        return found;
    }

    // Asks the back-end to mint a token for this appId and uin; keys in extra override or add to
    // the request body. A refused reply records a non-fatal failure but is still returned, and
    // callers read accessToken and openId from it.
    nlohmann::json token(int64_t uin, const nlohmann::json& extra = nlohmann::json::object())
    {
        nlohmann::json body = { { "appId", kKWTestAppId }, { "uin", uin } };
        body.update(extra);
        auto reply = control("POST", "/control/kw/tokens", body);
        EXPECT_TRUE(reply.value("ok", false)) << reply.dump();
        return reply;
    }

    TemporaryDirectory sandbox_;
    std::shared_ptr<platform::ApplicationContext> context_;
    std::unique_ptr<platform::ApplicationContext::Scope> scope_;
};

// Each TCDataReport entry point is called once, then the back-end's parsed form of each report
// kind is checked field by field.
TEST_F(KWRequestLayerTest, ReportsArriveAsTheBackEndParsesThem)
{
    EXPECT_TRUE(
        TCDataReport::reportBonuliDataWithTime(std::string("10786"), std::string(kKWTestAppId), 99.9, std::nullopt));
    EXPECT_TRUE(TCDataReport::reportData(true, std::string("10788"), std::string(kKWTestAppId), std::nullopt));
    // With its first argument missing this call returns false and is expected to add nothing to
    // the back-end's reports.
    EXPECT_FALSE(TCDataReport::reportBonuliData(std::nullopt, std::string(kKWTestAppId), std::nullopt));
    TCDataReport::cgiLoginReport(0, 7);
    TCDataReport::cgiShareReport(0, 1, 0, 11, 123, 2, 3);
    TCDataReport::cgiStatisticReport(1, 4);
    TCDataReport::reportCheck("LOGIN_CHECK_SDK", 0, 0, std::nullopt);
    auto& kw = server_->kwOpen();
    // Waits until the back-end holds five parsed reports of any kind; on failure the message
    // prints them all.
    ASSERT_TRUE(runUntil([&] { return kw.reportsSince("", 0).size() == 5; })) << kw.reportsSince("", 0).dump();

    auto usage = kw.reportsSince("usage", 0);
    ASSERT_EQ(usage.size(), 1u);
    // The time 99.9 arrives as elt "99", its whole part only.
    EXPECT_EQ(usage[0]["fields"],
        nlohmann::json({ { "strValue", kKWTestAppId }, { "nValue", "10786" }, { "qver", "ios.SDK.1.8" }, { "tag", "0" },
            { "elt", "99" } }));
    auto login = kw.reportsSince("login", 0);
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0]["fields"]["report_type"], "1");
    EXPECT_EQ(login[0]["fields"]["openid"], "openid");
    EXPECT_EQ(login[0]["fields"]["app_id"], "appId");
    EXPECT_EQ(login[0]["fields"]["packagename"], "禾 岭&通");
    EXPECT_EQ(login[0]["fields"]["boundid"], "com.test.fieldlarkmgr");
    EXPECT_EQ(login[0]["fields"]["sdk_ver"], "2.8");
    auto share = kw.reportsSince("share", 0);
    ASSERT_EQ(share.size(), 1u);
    EXPECT_EQ(share[0]["fields"]["to_uin"], "0");
    EXPECT_EQ(share[0]["fields"]["call_source"], "3");
    EXPECT_EQ(kw.reportsSince("statistic", 0)[0]["fields"]["report_type"], "4");
    // reportCheck's report arrives as a "speed" report for the domain "opensdk.kw", with its
    // fields nested under "data".
    auto speed = kw.reportsSince("speed", 0);
    ASSERT_EQ(speed.size(), 1u);
    EXPECT_EQ(speed[0]["fields"]["domain"], "opensdk.kw");
    const auto& data = speed[0]["fields"]["data"];
    EXPECT_EQ(data["cmd"], "LOGIN_CHECK_SDK");
    EXPECT_EQ(data["result"], "0");
    EXPECT_EQ(data["openid"], "");
    // Nine data fields are expected when reportCheck's last argument is absent; a detail segment
    // would add more.
    EXPECT_EQ(data.size(), 9u) << "no detail segment: " << data.dump();
}

TEST_F(KWRequestLayerTest, ATokenCallIsAnsweredAndAFreedTargetHearsNothing)
{
    auto granted = token(10001);
    auto target = std::make_shared<RecordingTarget>();
    auto call = APIBase::initWithTarget(target, RecordingTarget::selector(), "GET", nullptr);
    // Call sequence numbers start above 1000.
    EXPECT_GT(call->seq(), 1000);
    nlohmann::json params = { { "userData", { { "mine", 1 } } } };
    call->openUrl(std::string(TCOSDKEndpoints::kOpenApiRoot) + "user/get_simple_userinfo",
        granted["accessToken"].get<std::string>(), granted["openId"].get<std::string>(), std::string(kKWTestAppId),
        params);
    // openUrl takes userData out of the caller's params before sending; it comes back on the
    // response instead (checked below).
    EXPECT_FALSE(params.contains("userData"));
    ASSERT_TRUE(runUntil([&] { return !target->responses.empty(); }));
    const auto& response = target->responses.front();
    EXPECT_EQ(response->retCode, 0);
    // The response carries the call's sequence number, which ties an answer to its call.
    EXPECT_EQ(response->seq, call->seq());
    // The nickname is the one the back-end holds for uin 10001, so a match shows the token was
    // accepted.
    EXPECT_EQ(response->jsonResponse.value("nickname", ""), "王建国");
    EXPECT_EQ(response->userData, nlohmann::json({ { "mine", 1 } }));

    // The same call for a target that is gone by the time the answer comes.
    auto doomed = std::make_shared<RecordingTarget>();
    auto second = APIBase::initWithTarget(doomed, RecordingTarget::selector(), "GET", nullptr);
    nlohmann::json more = nlohmann::json::object();
    second->openUrl(std::string(TCOSDKEndpoints::kOpenApiRoot) + "user/get_vip_info",
        granted["accessToken"].get<std::string>(), granted["openId"].get<std::string>(), std::string(kKWTestAppId),
        more);
    std::weak_ptr<RecordingTarget> weakDoomed = doomed;
    // The only strong reference to the target is dropped while the call is still in flight.
    doomed.reset();
    // Waits until the back-end has logged the call and the request has stopped loading, i.e. the
    // answer has been handled.
    ASSERT_TRUE(runUntil([&] { return logged("/user/get_vip_info").size() == 1 && !second->request()->loading(); }));
    // The expired weak pointer shows the pending call kept no strong reference to its target.
    EXPECT_TRUE(weakDoomed.expired());
}

TEST_F(KWRequestLayerTest, AnswersWithoutADictionaryAreTriedAgainWhileAttemptsRemain)
{
    // Each case sets the back-end's answer body and status, plus the number of attempts the call
    // is allowed. It then gives the number of requests the back-end should log and the retCode of
    // the single response.
    const struct {
        const char* name;
        const char* body;
        int status;
        std::int32_t attempts;
        std::size_t expectedRequests;
        std::int32_t retCode;
    } cases[] = {
        { "array, 5 attempts counted as 3", "[]", 200, 5, 3, 1 },
        { "array, 0 attempts", "[]", 200, 0, 1, 1 },
        { "empty dictionary", "{}", 200, 3, 1, 1 },
        { "status 500 with a good body", "{\"ret\":0,\"subcode\":0}", 500, 3, 1, 0 },
        { "false", "false", 200, 2, 2, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Log and faults are cleared per case, so request counts start at zero and one case's
        // fault cannot answer another's call.
        server_->requestLog().clear();
        control("DELETE", "/control/faults");
        // With times -1 the fault answers every attempt of the case, not only the first.
        ASSERT_TRUE(control("POST", "/control/faults",
            { { "path", "/cgi-bin/qconn_share/check_app_limit.cgi" }, { "service", "kwOpen" }, { "status", c.status },
                { "body", c.body }, { "contentType", "text/plain" }, { "times", -1 } })
                        .value("ok", false));
        auto target = std::make_shared<RecordingTarget>();
        auto call = APIBase::initWithTarget(target, RecordingTarget::selector(), "GET", nullptr);
        // The attempt count is capped: a request for 5 attempts gives 3 logged requests, and 0
        // still gives 1.
        call->setNeedTriedCounts(c.attempts);
        nlohmann::json params = { { "appid", kKWTestAppId } };
        call->openUrl(TCOSDKEndpoints::kWebViewCheckURL, std::nullopt, std::nullopt, std::string(kKWTestAppId), params);
        ASSERT_TRUE(runUntil([&] { return !target->responses.empty(); }));
        EXPECT_EQ(logged("/cgi-bin/qconn_share/check_app_limit.cgi").size(), c.expectedRequests);
        // A body that is not a dictionary, or an empty one, ends with retCode 1. Status 500 with a
        // good body ends with 0 after one request, so the status alone does not cause a retry.
        EXPECT_EQ(target->responses.front()->retCode, c.retCode);
        // However many attempts were made, the target hears exactly once.
        EXPECT_EQ(target->responses.size(), 1u);
    }
}

TEST_F(KWRequestLayerTest, SessionKeyCallsCarryTheCookieAndBodiesArriveByteForByte)
{
    // The back-end mints a session key for uin 10002; the call below must present it in its
    // cookie.
    auto session = control("POST", "/control/kw/sessions", { { "uin", 10002 } });
    ASSERT_TRUE(session.value("ok", false)) << session.dump();
    const auto skey = session["skey"].get<std::string>();
    auto target = std::make_shared<RecordingTarget>();
    auto call = APIBase::initWithTarget(target, RecordingTarget::selector(), "POST", nullptr);
    nlohmann::json params = { { "title", "禾岭通 新品" }, { "url", "http://item.fieldlark.test/m/item/1.html" } };
    auto request = call->openUrlBySkey(std::string(TCOSDKEndpoints::kOpenApiSkeyRoot) + "share/add_share", skey,
        std::string("10002"), std::string(kKWTestAppId), params);
    // The body is generated from the request returned by openUrlBySkey and later compared with the
    // bytes the back-end logged.
    const std::string sentBody = request->generateOtherPostBody();
    ASSERT_TRUE(runUntil([&] { return !target->responses.empty(); }));
    EXPECT_EQ(target->responses.front()->jsonResponse.value("ret", -1), 0)
        << target->responses.front()->message.value_or("");
    auto entries = logged("/api/share/add_share");
    ASSERT_EQ(entries.size(), 1u);
    // The uin and the key each appear twice, under two cookie names, and every pair ends with ';'.
    EXPECT_EQ(entries[0].header("Cookie"), "_uin=10002;_oskey=" + skey + ";uin=10002;skey=" + skey + ";");
    EXPECT_EQ(entries[0].rawBody, sentBody);

    // A multipart upload in the token form.
    auto granted = token(10001);
    auto upload = APIBase::initWithTarget(target, RecordingTarget::selector(), "POST", nullptr);
    std::string jpeg = "\xFF\xD8\xFF\xE0 not really a picture \x00\x01";
    // A binary value is sent as a file part of a multipart body, and the "filename" entry names
    // the file.
    nlohmann::json files
        = { { "picture", nlohmann::json::binary({ jpeg.begin(), jpeg.end() }) }, { "filename", "a.jpg" } };
    auto uploadRequest = upload->openUrl(std::string(TCOSDKEndpoints::kOpenApiRoot) + "photo/upload_pic",
        granted["accessToken"].get<std::string>(), granted["openId"].get<std::string>(), std::string(kKWTestAppId),
        files);
    const std::string multipart = uploadRequest->generatePostBody();
    // Both calls share one target, so the upload's answer is the second response.
    ASSERT_TRUE(runUntil([&] { return target->responses.size() == 2; }));
    EXPECT_EQ(target->responses.back()->jsonResponse.value("ret", -1), 0)
        << target->responses.back()->message.value_or("");
    auto uploads = logged("/photo/upload_pic");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].rawBody, multipart);
}

TEST_F(KWRequestLayerTest, ADroppedRequestCompletesAndACancelledOneSaysNothing)
{
    auto delegate = std::make_shared<RecordingRequestDelegate>();
    ZodoruzRequest::getRequestWithParams({ { "client_id", kKWTestAppId } }, "GET", delegate,
        TCOSDKEndpoints::kPolicyURL)
        ->connect();
    // The load holds the back-end's policy answer, whose Common_frequency is checked below.
    ASSERT_TRUE(runUntil([&] { return delegate->loads.size() == 1; }));
    EXPECT_EQ(delegate->loads[0].value("Common_frequency", 0), 24);

    auto silenced = std::make_shared<RecordingRequestDelegate>();
    auto request = ZodoruzRequest::getRequestWithParams({ { "client_id", kKWTestAppId } }, "GET", silenced,
        TCOSDKEndpoints::kPolicyURL);
    request->connect();
    // connect marks the request as loading at once, before any run-loop turn.
    EXPECT_TRUE(request->loading());
    request->cancel();
    EXPECT_FALSE(request->loading());
    // A third request is sent after the cancel and awaited. By the time its answer arrives, the
    // cancelled one's would have too, so empty lists on the silenced delegate show the cancel
    // dropped both callbacks.
    auto marker = std::make_shared<RecordingRequestDelegate>();
    ZodoruzRequest::getRequestWithParams({ { "client_id", kKWTestAppId } }, "GET", marker, TCOSDKEndpoints::kPolicyURL)
        ->connect();
    ASSERT_TRUE(runUntil([&] { return marker->loads.size() == 1; }));
    EXPECT_TRUE(silenced->loads.empty());
    EXPECT_TRUE(silenced->failures.empty());
}

TEST_F(KWRequestLayerTest, AnUnansweredRequestFailsAfterSixtySecondsOfVirtualTime)
{
    // The back-end holds its first policy answer for 120 s, longer than the request's limit.
    ASSERT_TRUE(control("POST", "/control/faults",
        { { "path", "/kwconnectopen/openapi/policy_conf" }, { "service", "kwOpen" }, { "delayMs", 120000 },
            { "times", 1 } })
                    .value("ok", false));
    auto target = std::make_shared<RecordingTarget>();
    auto call = APIBase::initWithTarget(target, RecordingTarget::selector(), "GET", nullptr);
    nlohmann::json params = { { "client_id", kKWTestAppId } };
    call->openUrl(TCOSDKEndpoints::kPolicyURL, std::nullopt, std::nullopt, std::string(kKWTestAppId), params);
    // The clock is only advanced once the request is in flight, so the jump falls inside its
    // waiting time.
    ASSERT_TRUE(runUntil([&] { return call->request()->loading(); }));
    // 61 s of virtual time passes the 60 s limit without any real waiting.
    platform::RunLoop::main().advance(61);
    ASSERT_TRUE(runUntil([&] { return !target->responses.empty(); }));
    // A timed-out call still produces one response, with retCode 1 and an error message.
    EXPECT_EQ(target->responses.front()->retCode, 1);
    EXPECT_TRUE(target->responses.front()->errorMsg.has_value());
}

TEST_F(KWRequestLayerTest, ACancelAndAnAnswerThatMeetHaveOneWinner)
{
    class Counting : public TCAPIRequestCallback {
    public:
        // The callback can run on either thread, hence the atomic counter.
        std::atomic<int> calls { 0 };
        void cgiRequestDidResponse(TCAPIRequest&, const std::shared_ptr<APIResponse>&) override { ++calls; }
    };
    // 200 rounds let the answer and the cancel meet in different orders.
    for (int round = 0; round < 200; ++round) {
        auto request = TCAPIRequest::initWithURL("https://kwopenapi.fieldlark.test/user/get_vip_info", "get");
        auto callback = std::make_shared<Counting>();
        request->setCallback(callback);
        // The first tryLoad moves the request into loading, which both the answer and the cancel
        // need; a second tryLoad is refused while it loads.
        ASSERT_TRUE(request->tryLoad());
        ASSERT_FALSE(request->tryLoad());
        // A call with no target and a null selector is made only to supply the APIBase argument.
        auto base = APIBase::initWithTarget({}, nullptr, "GET", nullptr);
        std::thread answer([&] { request->apiBaseDidResponse(*base, APIResponse::create()); });
        std::thread cancel([&] { request->cancel(); });
        answer.join();
        cancel.join();
        const int state = request->state();
        // Exactly one of the two threads wins. The callback runs once only if the answer won, and
        // never if the cancel did.
        ASSERT_TRUE(state == kTCAPIRequestAnswered || state == kTCAPIRequestCancelled);
        EXPECT_EQ(callback->calls.load(), state == kTCAPIRequestAnswered ? 1 : 0);
        // Either way, a later cancel changes nothing.
        request->cancel();
        EXPECT_EQ(request->state(), state);
    }
}

TEST_F(KWRequestLayerTest, ConfigurationFilesAreReadOverTheDefaults)
{
    auto documents = sandbox_.path() / "Documents";
    auto path = documents / ConfigManager::kConfigFileName;
    // Builds XML property-list bytes; value() assumes serialization succeeds for every case below.
    auto xml = [](const nlohmann::json& value) {
        return platform::NSPropertyListSerialization::dataWithPropertyList(value,
            platform::NSPropertyListXMLFormat_v1_0)
            .value();
    };
    // Each case describes what lies at the configuration path and the frequency and report flag
    // that should be read. Anything unreadable leaves the defaults of 24 and true, and each key is
    // taken on its own: a lone DataReportEnable false still leaves a frequency of 24.
    const struct {
        const char* name;
        std::optional<std::string> bytes;
        bool folder;
        double frequency;
        bool reports;
    } cases[] = {
        { "no file", std::nullopt, false, 24, true },
        { "a list", xml(nlohmann::json::array({ 1, 2 })), false, 24, true },
        { "a text", xml("hello"), false, 24, true },
        { "truncated", xml({ { "ConfigTimeFrequency", 48 } }).substr(0, 40), false, 24, true },
        { "zero bytes", std::string(), false, 24, true },
        { "a folder", std::nullopt, true, 24, true },
        { "without the period", xml({ { "DataReportEnable", false } }), false, 24, false },
        { "wrong types", xml({ { "ConfigTimeFrequency", "48" }, { "DataReportEnable", "no" } }), false, 24, true },
        { "a period of 48 hours", xml({ { "ConfigTimeFrequency", 48 } }), false, 48, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Clears a file or folder left by the previous case; the error code absorbs the case where
        // nothing is there.
        std::filesystem::remove_all(path, ec);
        if (c.folder)
            std::filesystem::create_directories(path);
        if (c.bytes)
            platform::NSData::writeToFile(*c.bytes, path, true);
        // A fresh process reads the file at its first use of the manager.
        auto process = platform::ApplicationContext::create(sandbox_.path(), nullptr);
        ASSERT_TRUE(process.hasValue());
        // The scope makes the fresh context current, so GetInstance below belongs to it, not to
        // the fixture's context.
        platform::ApplicationContext::Scope scope(process.value());
        auto config = ConfigManager::GetInstance();
        EXPECT_EQ(config->config().value("ConfigTimeFrequency", 0.0), c.frequency);
        EXPECT_EQ(config->isDataReportEnable(), c.reports);
        // No server has answered in this context, so the share value stays 0.
        EXPECT_EQ(config->getServerSDKWebKWShare(), 0);
        // Ending the context lets the next case start from a new manager that reads the file
        // again.
        process.value()->end();
    }
}

TEST_F(KWRequestLayerTest, AUsageRecordAfterThePeriodRefreshesTheConfiguration)
{
    auto config = ConfigManager::GetInstance();
    config->setAppid(std::string(kKWTestAppId));
    // The back-end is told to answer policy requests with a 48-hour frequency; the SSO key is
    // null.
    ASSERT_TRUE(control("POST", "/control/kw/config",
        { { "policy", { { "Common_frequency", 48 }, { "Common_ta_enable", "1" }, { "Common_SSO", nullptr } } } })
                    .value("ok", false));
    // The first record with no stamp asks both servers; the policy answer stamps the file.
    TCDataReport::staReportApi("get_user_info");
    // pendingRequestCount counts configuration requests still awaiting an answer; 0 here means
    // both servers have replied.
    ASSERT_TRUE(runUntil([&] { return config->pendingRequestCount() == 0; }));
    EXPECT_EQ(logged("/kwconnectopen/openapi/policy_conf").size(), 1u);
    EXPECT_EQ(logged("/cgi-bin/qconn_share/check_app_limit.cgi").size(), 1u);
    EXPECT_EQ(config->config().value("ConfigTimeFrequency", 0.0), 48.0);
    // After both answers, the share value reads 2 and reports stay enabled.
    EXPECT_EQ(config->getServerSDKWebKWShare(), 2);
    EXPECT_TRUE(config->isDataReportEnable());

    // 47 of the 48 hours have passed, so a usage record right afterwards starts no request.
    platform::RunLoop::main().advance(47 * 3600);
    TCDataReport::staReportApi("get_user_info");
    EXPECT_EQ(config->pendingRequestCount(), 0u);

    // 47 + 2 = 49 hours is past the 48-hour period, so the record starts both requests at once and
    // the count is 2 before any run-loop turn.
    platform::RunLoop::main().advance(2 * 3600);
    TCDataReport::staReportApi("get_user_info");
    EXPECT_EQ(config->pendingRequestCount(), 2u);
    ASSERT_TRUE(runUntil([&] { return config->pendingRequestCount() == 0; }));
    EXPECT_EQ(logged("/kwconnectopen/openapi/policy_conf").size(), 2u);

    // Wrong types in an answer are skipped one by one; 1e20 is a verdict that is not 0.
    ASSERT_TRUE(control("POST", "/control/kw/config",
        { { "policy", { { "ret", "0" }, { "Common_frequency", nullptr } } }, { "subcode", 1e20 } })
                    .value("ok", false));
    // Both refreshes are asked for directly; their answers carry a textual ret, a null frequency
    // and a huge subcode, so the values read before are kept.
    config->requestConfig();
    config->requestSDKWebViewConfig();
    ASSERT_TRUE(runUntil([&] { return config->pendingRequestCount() == 0; }));
    EXPECT_EQ(config->config().value("ConfigTimeFrequency", 0.0), 48.0);
    EXPECT_EQ(config->getServerSDKWebKWShare(), 2);
}

TEST_F(KWRequestLayerTest, AFacadeWithAnIdTheConversionRefusesSendsNothing)
{
    // Only "0123" converts, to "123"; the others are refused by the id conversion.
    const struct {
        const char* name;
        const char* appId;
        std::optional<std::string> connectionId;
    } cases[] = {
        { "a leading zero", "0123", "123" },
        { "a letter", "12a", std::nullopt },
        { "eleven digits", "12345678901", std::nullopt },
        { "past 32 bits", "4294967296", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_->requestLog().clear();
        // Creating the facade starts the configuration requests only when the id converts.
        auto facade = ZodoruzOAuth::initWithAppId(std::string(c.appId), {});
        EXPECT_EQ(facade->appId(), c.connectionId);
        auto config = ConfigManager::GetInstance();
        // The run loop must also be idle, so a refused id has had every chance to send something
        // before the log is counted.
        ASSERT_TRUE(runUntil([&] { return config->pendingRequestCount() == 0 && platform::RunLoop::main().isIdle(); }));
        const auto policies = logged("/kwconnectopen/openapi/policy_conf").size();
        const auto checks = logged("/cgi-bin/qconn_share/check_app_limit.cgi").size();
        // A converted id yields exactly one policy request and one limit check, a refused one
        // neither.
        EXPECT_EQ(policies, c.connectionId ? 1u : 0u);
        EXPECT_EQ(checks, c.connectionId ? 1u : 0u);
    }
}

} // namespace
