#include "login/services/KPLoginServiceBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "harness/LoginEngineSupport.h"
#include "login/KPLoginBusyFlag.h"
#include "login/KPLoginEndpoints.h"
#include "login/KPLoginError.h"
#include "login/codec/KPLoginBase64.h"
#include "login/codec/KPLoginRequestCryptor.h"
#include "login/codec/tlv/KPLoginTLVDecoder.h"
#include "login/services/KPLoginServiceFactory.h"
#include "login/services/report/KPLoginService0x0x1.h"
#include "login/services/report/KPLoginService0x0x2.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLRequest.h"
#include "tests/login/LoginTestSupport.h"

using LoginEngineSupport::TestCommand;
using LoginEngineSupport::TestServiceContext;

namespace {

std::shared_ptr<KPLoginSharedTLVInfo> stateWithSeq(int32_t seq)
{
    return KPLoginSharedTLVInfo::create(LoginEngineSupport::facadeState("demo_promoter", "fieldlark123", seq));
}

uint16_t wordAt(const KPLoginBytes& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes.at(at) << 8 | bytes.at(at + 1));
}

TEST(KPLoginServiceBaseTest, FrameWithoutTLVsCarriesItsLengthAndCommandPair)
{
    auto request = KPLoginServiceBase::initWithTLVInfo(stateWithSeq(0x01020304), 7, 4, 97);
    const KPLoginBytes frame = request->requestData();
    ASSERT_EQ(frame.size(), 31u);
    EXPECT_EQ(wordAt(frame, 0), 0x001F);
    EXPECT_EQ(wordAt(frame, 22), 7);
    EXPECT_EQ(wordAt(frame, 24), 4);
    EXPECT_EQ(LoginTestSupport::hexFromBytes(std::span(frame).subspan(14, 4)), "01020304");
}

TEST(KPLoginServiceBaseTest, CommandFrameHoldsItsTLVsInPushOrder)
{
    auto request = TestCommand::create(stateWithSeq(42), 38);
    const KPLoginBytes frame = request->requestData();
    EXPECT_EQ(wordAt(frame, 0), frame.size());
    auto decoded = KPLoginTLVDecoder(frame).getRequestInfo();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->tlvTypes, (std::vector<int16_t> { 0x02, 0x04, 0x08 }));
    EXPECT_EQ(decoded->header.mainCmd(), 2);
    EXPECT_EQ(decoded->header.subCmd(), 6);
    EXPECT_EQ(decoded->tlvInfo.account(), "demo_promoter");
}

// The frame is encoded from the request state as it stands when the request is built.
TEST(KPLoginServiceBaseTest, FrameReadsTheSharedStateAtBuildTime)
{
    auto state = stateWithSeq(42);
    auto request = TestCommand::create(state, 38);
    state->update([](KPLoginTLVInfo& info) { info.setEncryptKey("captcha-key"); });
    auto decoded = KPLoginTLVDecoder(request->requestData()).getRequestInfo();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->tlvTypes, (std::vector<int16_t> { 0x02, 0x04, 0x08, 0x12 }));
}

TEST(KPLoginServiceBaseTest, EncipheredRequestCarriesItsKeyAndTheHeaders)
{
    auto request = TestCommand::create(stateWithSeq(42), 38);
    const KPLoginBytes frame = request->requestData();
    auto http = request->getRequestFromRequestData(frame, "https://account.fieldlark.test/applogin_v2", 0);
    ASSERT_TRUE(http);
    EXPECT_EQ(http->HTTPMethod(), "POST");
    EXPECT_EQ(http->valueForHTTPHeaderField("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(http->valueForHTTPHeaderField("User-Agent"), "iOS KPLoginSDK 1.3.0");
    ASSERT_TRUE(http->HTTPBody());
    EXPECT_EQ(http->valueForHTTPHeaderField("Content-Length"), std::to_string(http->HTTPBody()->size()));
    EXPECT_DOUBLE_EQ(http->timeoutInterval(), 15);

    auto deciphered = KPLoginRequestCryptor::decryptRequestMsg(*http->HTTPBody());
    ASSERT_TRUE(deciphered);
    EXPECT_EQ(deciphered->key, request->cryptKey());
    EXPECT_EQ(deciphered->key.size(), 16u);
    EXPECT_EQ(deciphered->message, frame);
}

// Reports travel in plain one-line Base64, and draw no key.
TEST(KPLoginServiceBaseTest, ReportTypesTravelUnenciphered)
{
    for (int32_t type : { 1, 2 }) {
        SCOPED_TRACE(type);
        auto request = TestCommand::create(stateWithSeq(42), type);
        const KPLoginBytes frame = request->requestData();
        auto http = request->getRequestFromRequestData(frame, "http://monitor.fieldlark.test/login_report", 38);
        ASSERT_TRUE(http);
        EXPECT_EQ(*http->HTTPBody(), KPLoginBase64::base64StringFromDataFlags(frame, KPLoginBase64::kOneLine));
        EXPECT_TRUE(request->cryptKey().empty());
    }
}

TEST(KPLoginServiceBaseTest, AddressThatIsNoURLBuildsNoRequest)
{
    auto request = TestCommand::create(stateWithSeq(42), 38);
    EXPECT_FALSE(request->getRequestFromRequestData(request->requestData(), "", 38));
    EXPECT_FALSE(request->getRequestFromRequestData(request->requestData(), "https://account fieldlark/", 38));
}

TEST(KPLoginServiceBaseTest, ResponseInfoNeedsBytes)
{
    auto request = TestCommand::create(stateWithSeq(42), 38);
    EXPECT_FALSE(request->responseInfoFromResponse(std::nullopt));
    EXPECT_FALSE(request->responseInfoFromResponse(KPLoginBytes {}));
    auto info = request->responseInfoFromResponse(LoginTestSupport::answerFrame(42, 6, ""));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->status(), 6);
    EXPECT_EQ(info->seq(), 42);
}

TEST(KPLoginServiceBaseTest, EndpointsFollowTheDevelopSwitch)
{
    const struct {
        const char* name;
        std::shared_ptr<KPLoginServiceContext> service;
        std::string login, loginReport, onlineReport;
    } cases[] = {
        { "production", std::make_shared<TestServiceContext>(false), "https://account.fieldlark.test/applogin_v2",
            "http://monitor.fieldlark.test/login_report", "http://monitor.fieldlark.test/online_report" },
        { "develop", std::make_shared<TestServiceContext>(true), "http://10.0.8.20:8080/applogin_v2",
            "http://10.0.8.20:8080/login_report", "http://10.0.8.20:8080/online_report" },
        { "no facade", nullptr, "", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = TestCommand::create(stateWithSeq(42), 38);
        request->serviceWithService(c.service);
        EXPECT_EQ(request->loginURL(), c.login);
        EXPECT_EQ(request->loginReportURL(), c.loginReport);
        EXPECT_EQ(request->onlineReportURL(), c.onlineReport);
        if (!c.login.empty()) {
            EXPECT_TRUE(platform::NSURL::URLWithString(c.login));
        }
    }
}

TEST(KPLoginServiceBaseTest, FactoryKnowsTheOnlineReportAndNothingOutsideTheTable)
{
    auto state = stateWithSeq(42);
    auto online = KPLoginServiceFactory::serviceWithType(2, state);
    ASSERT_TRUE(online);
    EXPECT_TRUE(std::dynamic_pointer_cast<KPLoginService0x0x2>(online));
    EXPECT_EQ(online->mainCmd(), 0);
    EXPECT_EQ(online->subCmd(), 2);
    EXPECT_EQ(online->serviceType(), 2);
    EXPECT_EQ(online->tlvInfo(), state);
    for (int32_t type : { 0, 1, 3, 35, 42, 100, -2 }) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(KPLoginServiceFactory::serviceWithType(type, state));
    }
    auto report = KPLoginServiceFactory::loginReportServiceWithTLVInfo(state, 2, 6);
    EXPECT_EQ(report->serviceType(), 1);
    EXPECT_EQ(report->mainCmd(), 2);
    EXPECT_EQ(report->subCmd(), 6);
}

TEST(KPLoginServiceBaseTest, ErrorsOfTheLibraryDomain)
{
    const struct {
        long code;
        const char* text;
    } cases[] = {
        { -100, "网络请求失败，请检查您的网络设置!" },
        { -101, "网络在开小差，检查后再试吧!" },
        { -102, "矮油，程序出错了!" },
        { -103, "系统繁忙，请稍后再试!" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const platform::NSError error = KPLoginError::errorWithCode(c.code);
        EXPECT_EQ(error.domain(), "KPLogin_applogin");
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.localizedDescription(), c.text);
        EXPECT_EQ(error.userInfo().size(), 1u);
    }
}

// The flag belongs to the request that set it: another request's release leaves it set.
TEST(KPLoginServiceBaseTest, BusyFlagIsClearedOnlyByItsOwner)
{
    auto flag = KPLoginBusyFlag::create();
    auto owner = flag->tryBlock();
    ASSERT_TRUE(owner);
    EXPECT_FALSE(flag->tryBlock());

    auto guarded = TestCommand::create(stateWithSeq(42), 37);
    guarded->holdRequestBlock(flag, *owner);
    auto bypassing = TestCommand::create(stateWithSeq(42), 38);
    bypassing->releaseRequestBlock();
    EXPECT_FALSE(flag->clear(*owner + 1));
    EXPECT_TRUE(flag->isBlocked());

    guarded->releaseRequestBlock();
    EXPECT_FALSE(flag->isBlocked());
    auto next = flag->tryBlock();
    ASSERT_TRUE(next);
    EXPECT_NE(*next, *owner);
    // A stale release of the first owner does not open the gate for the second.
    EXPECT_FALSE(flag->clear(*owner));
    EXPECT_TRUE(flag->isBlocked());
}

// Guarded operations start on the caller's thread while answers clear the flag on workers: of
// requests racing for a clear flag exactly one wins, and only its own release opens it again.
TEST(KPLoginServiceBaseTest, BusyFlagHasOneOwnerUnderRaces)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    auto flag = KPLoginBusyFlag::create();
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<int> winners { 0 };
        std::atomic<int> strayClears { 0 };
        std::vector<std::optional<KPLoginBusyFlag::Owner>> owners(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                owners[static_cast<size_t>(t)] = flag->tryBlock();
                if (owners[static_cast<size_t>(t)])
                    ++winners;
                else if (flag->clear(static_cast<KPLoginBusyFlag::Owner>(round + 1000000)))
                    ++strayClears;
            });
        }
        for (auto& thread : threads)
            thread.join();
        ASSERT_EQ(winners.load(), 1) << "round " << round;
        ASSERT_EQ(strayClears.load(), 0);
        for (const auto& owner : owners) {
            if (owner) {
                ASSERT_TRUE(flag->clear(*owner));
            }
        }
        ASSERT_FALSE(flag->isBlocked());
    }
}

TEST(KPLoginServiceBaseTest, DroppedRequestReleasesItsBusyFlag)
{
    auto flag = KPLoginBusyFlag::create();
    auto owner = flag->tryBlock();
    ASSERT_TRUE(owner);
    {
        auto request = TestCommand::create(stateWithSeq(42), 37);
        request->holdRequestBlock(flag, *owner);
    }
    EXPECT_FALSE(flag->isBlocked());
}

} // namespace
