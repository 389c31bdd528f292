// The request engine against fieldlark-backend's account service and monitoring endpoint, in
// process on loopback: frames built by the engine are deciphered and answered by the service, the
// retry rule, the error mapping and the login and online reports.

#include "login/services/KPLoginServiceBase.h"

#include <gtest/gtest.h>

#include "backend/core/FormDecoding.h"
#include "harness/HangGuard.h"
#include "login/KPLoginBusyFlag.h"
#include "login/KPLoginError.h"
#include "login/codec/KPLoginBase64.h"
#include "login/services/KPLoginServiceFactory.h"
#include "tests/login/LoginBackendFixture.h"

using LoginEngineSupport::ExchangeOutcome;
using LoginEngineSupport::kHttpLogin;
using LoginEngineSupport::kHttpsLogin;
using LoginEngineSupport::runExchange;

namespace {

class KPLoginServiceExchangeTest : public LoginEngineSupport::LoginBackendFixture {
protected:
    // A held fault keeps its request's answer waiting until the test releases it, so the test
    // alone decides how much virtual time passes while a request is on its way.

    // Waits until every fault added so far has been taken by its request: the engine has read its
    // start time and the request is held by the back-end.
    bool awaitFaultsTaken()
    {
        return runUntil([&] { return server_->account().faults().list().empty(); });
    }
    static bool runUntil(const std::function<bool()>& predicate) { return fieldlark::test::runUntil(predicate); }
};

TEST_F(KPLoginServiceExchangeTest, DemoPromoterLogsInAndTheTicketOpensTheDeliveryService)
{
    auto request = command(38);
    ASSERT_EQ(request->loginURL(), kHttpsLogin);
    const ExchangeOutcome outcome = runExchange(request, request->loginURL());
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.blockCalls, 1);
    ASSERT_TRUE(outcome.response) << (outcome.error ? outcome.error->description() : "");
    EXPECT_EQ(outcome.response->status(), 0);
    EXPECT_EQ(outcome.response->pin(), "demo_promoter");
    ASSERT_TRUE(outcome.response->tgtA2());
    EXPECT_GT(outcome.response->expiredInterval(), 0);
    EXPECT_EQ(commandAttempts(), std::vector<std::string> { "accountTls" });

    // What the service read from the engine's frame: the command pair, the sequence number and
    // the login's TLVs in push order, taken from a body that came as the engine wrote it.
    const auto entries = server_->requestLog().since(0, "/applogin_v2");
    ASSERT_EQ(entries.size(), 1u);
    const nlohmann::json& read = entries[0].decoded;
    EXPECT_EQ(read.value("mainCmd", 0), 2);
    EXPECT_EQ(read.value("subCmd", 0), 6);
    EXPECT_EQ(read.value("seq", 0), state_->read([](const KPLoginTLVInfo& info) { return info.seq(); }));
    EXPECT_EQ(read.value("tlvTypes", nlohmann::json()), nlohmann::json({ 0x02, 0x04, 0x08 }));
    EXPECT_EQ(read.value("transport", ""), "https");
    EXPECT_EQ(entries[0].header("User-Agent"), KPLoginServiceBase::kUserAgent);

    // The ticket as the login screen stores it opens the retailer's form calls.
    backend::testing::SignedIn signedIn;
    signedIn.pin = *outcome.response->pin();
    signedIn.tgt = KPLoginBase64::base64StringFromData(*outcome.response->tgtA2());
    auto reply = formCall("validatePztAccountRole", signedIn);
    ASSERT_TRUE(reply);
    const auto body = backend::testing::parseJson(reply->body);
    EXPECT_EQ(body.value("code", -1), 0) << reply->body;

    const auto reports = awaitReports("login", 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].value("mainCmd", 0), 2);
    EXPECT_EQ(reports[0].value("subCmd", 0), 6);
    EXPECT_EQ(reports[0].value("replyCode", -1), 0);
    EXPECT_EQ(reports[0].value("account", ""), "demo_promoter");
    EXPECT_TRUE(reports[0].value("pushOrderMatches", false));
}

TEST_F(KPLoginServiceExchangeTest, WrongPasswordIsTheServicesRefusalNotAnError)
{
    state_->update([](KPLoginTLVInfo& info) { info.setPassword(KPLoginCryptHelper::md5("wrong")); });
    const ExchangeOutcome outcome = runExchange(command(38), kHttpsLogin);
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->status(), 1);
    EXPECT_EQ(outcome.response->errorMessage(), "账户名与密码不匹配，请重新输入");
    EXPECT_FALSE(outcome.response->tgtA2());
    const auto reports = awaitReports("login", 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].value("replyCode", -1), 1);
}

// One retry over plain HTTP when an address written "https" brings no data back; none for an
// address that is already plain HTTP, nor for one whose scheme is written in capitals.
TEST_F(KPLoginServiceExchangeTest, RetryRule)
{
    enum class Setup { EmptyOverHttps, HttpsRefused, EmptyEverywhere, BothRefused };
    const struct {
        const char* name;
        Setup setup;
        std::string url;
        std::optional<long> errorCode; // nothing: accepted
        std::vector<std::string> attempts;
    } cases[] = {
        { "https answers empty", Setup::EmptyOverHttps, kHttpsLogin, std::nullopt, { "accountTls", "account" } },
        { "https refused", Setup::HttpsRefused, kHttpsLogin, std::nullopt, { "account" } },
        { "plain http answers empty", Setup::EmptyEverywhere, kHttpLogin, -102, { "account" } },
        { "scheme written HTTPS", Setup::EmptyOverHttps, "HTTPS://account.fieldlark.test/applogin_v2", -102,
            { "accountTls" } },
        { "both answer empty", Setup::EmptyEverywhere, kHttpsLogin, -102, { "accountTls", "account" } },
        { "both refused", Setup::BothRefused, kHttpsLogin, -101, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(server_->reset());
        platform::NetworkHostMap::shared().mapHost(KPLoginEndpoints::kLoginHost, 80, ports_.account);
        switch (c.setup) {
        case Setup::EmptyOverHttps:
            accountFault({ { "fault", "emptyOverHttps" }, { "times", -1 } });
            break;
        case Setup::HttpsRefused:
            refuseHttps(true);
            break;
        case Setup::EmptyEverywhere:
            accountFault({ { "fault", "empty" }, { "times", -1 } });
            break;
        case Setup::BothRefused:
            refuseHttps(true);
            platform::NetworkHostMap::shared().unmapHost(KPLoginEndpoints::kLoginHost, 80);
            break;
        }
        const ExchangeOutcome outcome = runExchange(command(38), c.url);
        ASSERT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.blockCalls, 1);
        if (c.errorCode) {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->domain(), "KPLogin_applogin");
            EXPECT_EQ(outcome.error->code(), *c.errorCode);
        } else {
            ASSERT_TRUE(outcome.response) << (outcome.error ? outcome.error->description() : "");
            EXPECT_EQ(outcome.response->status(), 0);
        }
        EXPECT_EQ(commandAttempts(), c.attempts);
    }
}

// The reported time runs from the first attempt to the end of the retry: the virtual time that
// passes while the first attempt is held counts.
TEST_F(KPLoginServiceExchangeTest, ReportedTimeSpansTheRetry)
{
    const int64_t held = holdRequests({ { "fault", "emptyOverHttps" } }, true);
    std::atomic<bool> done { false };
    std::optional<KPLoginResponseInfo> response;
    const auto request = command(38);
    request->handleRequestWithUrl(
        kHttpsLogin,
        [&](const KPLoginResponseInfo& answer) {
            response = answer;
            done = true;
        },
        [&](const platform::NSError&) { done = true; });
    ASSERT_TRUE(awaitFaultsTaken());
    platform::RunLoop::main().advance(0.5);
    releaseHeld(held, true);
    ASSERT_TRUE(runUntil([&] { return done.load(); }));
    ASSERT_TRUE(response);
    EXPECT_EQ(commandAttempts(), (std::vector<std::string> { "accountTls", "account" }));
    const auto reports = awaitReports("login", 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].value("mainCmd", 0), 2);
    EXPECT_EQ(reports[0].value("subCmd", 0), 6);
    EXPECT_EQ(reports[0].value("replyCode", -1), 0);
    EXPECT_EQ(reports[0].value("elapsedMs", 0), 500);
}

TEST_F(KPLoginServiceExchangeTest, ErrorMapping)
{
    const struct {
        const char* name;
        nlohmann::json fault;
        std::optional<long> errorCode; // nothing: accepted
        int replyCode;
    } cases[] = {
        { "empty body without error", { { "fault", "empty" } }, -102, 255 },
        { "undecipherable answer", { { "fault", "garbageBase64" } }, -102, 255 },
        { "another sequence number", { { "fault", "wrongSeq" } }, -102, 255 },
        { "a TLV clients refuse", { { "fault", "refusedTlv" } }, -102, 255 },
        { "truncated frame", { { "fault", "truncated" } }, -102, 255 },
        { "HTTP 500 carrying a valid answer", { { "httpStatus", 500 } }, std::nullopt, 0 },
        { "forced captcha status", { { "status", 6 }, { "errorMessage", "请输入验证码" } }, std::nullopt, 6 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(server_->reset());
        accountFault(c.fault);
        const ExchangeOutcome outcome = runExchange(command(38), kHttpLogin);
        ASSERT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.blockCalls, 1);
        if (c.errorCode) {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->code(), *c.errorCode);
            EXPECT_EQ(outcome.error->localizedDescription(), KPLoginError::descriptionForCode(*c.errorCode));
        } else {
            ASSERT_TRUE(outcome.response) << (outcome.error ? outcome.error->description() : "");
            EXPECT_EQ(outcome.response->status(), c.replyCode);
        }
        const auto reports = awaitReports("login", 1);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].value("replyCode", -1), c.replyCode);
    }
}

TEST_F(KPLoginServiceExchangeTest, TransferErrorIsReportedToo)
{
    platform::NetworkHostMap::shared().unmapHost(KPLoginEndpoints::kLoginHost, 80);
    const ExchangeOutcome outcome = runExchange(command(38), kHttpLogin);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), -101);
    const auto reports = awaitReports("login", 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].value("replyCode", -1), 255);
}

// A request that cannot be built fails at once, and is the one failure without a login report.
TEST_F(KPLoginServiceExchangeTest, AddressThatIsNoURLFailsWithoutReport)
{
    const ExchangeOutcome failed = runExchange(command(38), "https://account fieldlark test/applogin_v2");
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code(), -100);
    EXPECT_TRUE(commandAttempts().empty());

    state_->update([](KPLoginTLVInfo& info) { info.setPassword(KPLoginCryptHelper::md5("wrong")); });
    ASSERT_TRUE(runExchange(command(38), kHttpLogin).response);
    const auto reports = awaitReports("login", 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].value("replyCode", -1), 1);
}

// Requests without blocks (the reports themselves) answer nobody and report nothing.
TEST_F(KPLoginServiceExchangeTest, RequestWithoutResponseBlockSendsNoReport)
{
    accountFault({ { "fault", "wrongSeq" } });
    std::atomic<bool> failed { false };
    command(38)->handleRequestWithUrl(kHttpLogin, nullptr, [&](const platform::NSError& error) {
        EXPECT_EQ(error.code(), -102);
        failed = true;
    });
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return failed.load(); }));
    ASSERT_TRUE(runExchange(command(38), kHttpLogin).response);
    const auto reports = awaitReports("login", 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].value("replyCode", -1), 0);
}

// Two requests of one facade overlap: each report carries its own request's elapsed time and
// reply code, and only the guarded request's answer opens the busy flag.
TEST_F(KPLoginServiceExchangeTest, OverlappingRequestsReportTheirOwnValues)
{
    const int64_t held = holdRequests({ { "mainCmd", 2 }, { "subCmd", 6 } }, true);
    accountFault({ { "mainCmd", 3 }, { "subCmd", 2 }, { "status", 7 }, { "errorMessage", "请稍后再试" } });
    auto busy = KPLoginBusyFlag::create();
    auto owner = busy->tryBlock();
    ASSERT_TRUE(owner);

    auto guarded = command(37);
    guarded->holdRequestBlock(busy, *owner);
    std::atomic<int> answered { 0 };
    std::atomic<bool> blockedWhenRefreshAnswered { false };
    std::atomic<bool> clearWhenLoginAnswered { false };
    guarded->handleRequestWithUrl(
        kHttpsLogin,
        [&](const KPLoginResponseInfo&) {
            clearWhenLoginAnswered = !busy->isBlocked();
            ++answered;
        },
        [&](const platform::NSError&) { ++answered; });
    // The ticket refresh is refused at once, with a status of its own.
    command(50)->handleRequestWithUrl(
        kHttpsLogin,
        [&](const KPLoginResponseInfo&) {
            blockedWhenRefreshAnswered = busy->isBlocked();
            ++answered;
        },
        [&](const platform::NSError&) { ++answered; });
    // The refresh is answered while no virtual time passes; the login, held, after half a second.
    ASSERT_TRUE(runUntil([&] { return answered.load() == 1; }));
    ASSERT_TRUE(awaitFaultsTaken());
    platform::RunLoop::main().advance(0.5);
    releaseHeld(held, true);
    ASSERT_TRUE(runUntil([&] { return answered.load() == 2; }));
    EXPECT_TRUE(blockedWhenRefreshAnswered);
    EXPECT_TRUE(clearWhenLoginAnswered);

    const auto reports = awaitReports("login", 2);
    ASSERT_EQ(reports.size(), 2u);
    for (const auto& report : reports) {
        SCOPED_TRACE(report.dump());
        if (report.value("mainCmd", 0) == 2) {
            EXPECT_EQ(report.value("replyCode", -1), 0);
            EXPECT_EQ(report.value("elapsedMs", -1), 500);
        } else {
            EXPECT_EQ(report.value("mainCmd", 0), 3);
            EXPECT_EQ(report.value("replyCode", -1), 7);
            EXPECT_EQ(report.value("elapsedMs", -1), 0);
        }
    }
}

TEST_F(KPLoginServiceExchangeTest, OnlineReportOfEachType)
{
    for (uint8_t type : { 1, 2, 3 }) {
        state_->update([type](KPLoginTLVInfo& info) { info.setReportType(type); });
        auto report = KPLoginServiceFactory::serviceWithType(2, state_);
        ASSERT_TRUE(report);
        report->serviceWithService(std::make_shared<LoginEngineSupport::TestServiceContext>(false));
        // Each report goes out before the next type is written into the shared state.
        ASSERT_TRUE(server_->account().records().waitForCount(type, backend::MonitoringRecord::Kind::OnlineReport,
            fieldlark::test::kHangGuard));
    }
    const auto reports = awaitReports("online", 3);
    ASSERT_EQ(reports.size(), 3u);
    for (size_t i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reports[i].value("reportType", 0), static_cast<int>(i + 1));
        EXPECT_EQ(reports[i].value("mainCmd", -1), 0);
        EXPECT_EQ(reports[i].value("subCmd", -1), 2);
        EXPECT_TRUE(reports[i].value("pushOrderMatches", false));
        EXPECT_EQ(reports[i].value("guid", ""), "0123456789ABCDEF0123456789ABCDEF");
    }
    // Reports are not themselves reported.
    EXPECT_TRUE(awaitReports("login", 0).empty());
}

} // namespace
