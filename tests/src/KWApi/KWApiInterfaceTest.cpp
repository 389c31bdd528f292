/*
 * Checks that KWApiInterface::handleOpenURL takes only a response_from_kw URL that has a query and
 * a request_from_kw URL of the pick or view kind, and that it tells the delegate the type of each.
 * Every call is also reported to a test observer, so each case checks both what the delegate got
 * and the exact order of calls. The second test checks that ZodoruzOAuth::initWithAppId records
 * the id, passes the scheme and id on to KWApiDatastore, and holds its session delegate only
 * weakly.
 */
#include "src/KWApi/KWApiInterface.h"

#include <gtest/gtest.h>

#include "src/KWApi/KWApiDatastore.h"
#include "src/KWApi/KWApiInterfaceDelegate.h"
#include "src/KWApi/KWBaseReq.h"
#include "src/KWApi/KWBaseResp.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzSessionDelegate.h"
#include "tests/support/FreshApplicationContext.h"

namespace {

// Each test is an application process of its own, so the facades' state starts empty.
class KWLibraryTest : public ::testing::Test {
protected:
    FreshApplicationContext application;
};
using KWApiInterfaceTest = KWLibraryTest;
using ZodoruzOAuthTest = KWLibraryTest;

// Keeps the type() of each request and response in arrival order. Each case makes a fresh one so
// its lists cannot mix with an earlier case's.
class RecordingDelegate : public KWApiInterfaceDelegate {
public:
    void onReq(const std::shared_ptr<KWBaseReq>& req) override { requests.push_back(req->type()); }
    void onResp(const std::shared_ptr<KWBaseResp>& resp) override { responses.push_back(resp->type()); }

    std::vector<int32_t> requests;
    std::vector<int32_t> responses;
};

} // namespace

TEST_F(KWApiInterfaceTest, OnlyTheAnswerAndRequestFormsAreHandled)
{
    // One URL given to handleOpenURL, with the expected return value, the delegate's expected
    // types, and the observer lines expected after the opening handleOpenURL line.
    struct Case {
        const char* name;
        std::string url;
        bool handled;
        std::vector<int32_t> requests;
        std::vector<int32_t> responses;
        std::vector<std::string> delegateCalls;
    };
    // For example, "response_from_kw?error=0" is handled and gives the delegate one response of
    // type 2, with "onResp: 2 0" told. The same host with no query is refused and nothing is told.
    // The request kinds pick and view give types 0 and 2; any other kind is refused.
    const Case cases[] = {
        { "answer to a share", "KW41DB2F0B://response_from_kw?error=0", true, {}, { 2 }, { "onResp: 2 0" } },
        { "answer without query", "KW41DB2F0B://response_from_kw", false, {}, {}, {} },
        { "asks for content", "KW41DB2F0B://request_from_kw/pick?x=1", true, { 0 }, {}, { "onReq: 0" } },
        { "asks to show content", "KW41DB2F0B://request_from_kw/view?x=1", true, { 2 }, {}, { "onReq: 2" } },
        { "request of an unknown kind", "KW41DB2F0B://request_from_kw/other?x=1", false, {}, {}, {} },
        { "unknown host", "KW41DB2F0B://elsewhere?error=0", false, {}, {}, {} },
        { "no host", "KW41DB2F0B:plain", false, {}, {}, {} },
        { "login scheme", "zodoruz1104862731://", false, {}, {}, {} },
    };
    // Shared so the observer's copy of the lambda and the test read the same vector; it is cleared
    // before each case.
    auto told = std::make_shared<std::vector<std::string>>();
    KWApiInterface::setCallObserverForTesting([told](std::string_view call) { told->emplace_back(call); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        told->clear();
        auto delegate = std::make_shared<RecordingDelegate>();
        EXPECT_EQ(KWApiInterface::handleOpenURL(platform::NSURL::URLWithString(c.url), delegate), c.handled);
        EXPECT_EQ(delegate->requests, c.requests);
        EXPECT_EQ(delegate->responses, c.responses);
        // Handled or not, each call is first reported as "handleOpenURL:delegate: " plus the URL,
        // so the delegate's lines are appended after it.
        std::vector<std::string> expected { "handleOpenURL:delegate: " + c.url };
        expected.insert(expected.end(), c.delegateCalls.begin(), c.delegateCalls.end());
        EXPECT_EQ(*told, expected);
    }
    // A null URL is refused.
    EXPECT_FALSE(KWApiInterface::handleOpenURL(nullptr, std::make_shared<RecordingDelegate>()));
    // Without a delegate a recognised URL is still taken, and nobody is told.
    EXPECT_TRUE(
        KWApiInterface::handleOpenURL(platform::NSURL::URLWithString("KW1://response_from_kw?error=0"), nullptr));
}

TEST_F(ZodoruzOAuthTest, MakingTheObjectRegistersTheIdAndKeepsTheDelegateWeakly)
{
    auto told = std::make_shared<std::vector<std::string>>();
    ZodoruzOAuth::setCallObserverForTesting([told](std::string_view call) { told->emplace_back(call); });
    auto delegate = std::make_shared<ZodoruzSessionDelegate>();
    auto oauth = ZodoruzOAuth::initWithAppId(std::string("1104862731"), delegate);
    EXPECT_EQ(oauth->appId(), "1104862731");
    EXPECT_EQ(ZodoruzOAuth::registeredAppId(), "1104862731");
    EXPECT_EQ(oauth->sessionDelegate(), delegate);
    EXPECT_EQ(*told, std::vector<std::string> { "initWithAppId:andDelegate: 1104862731" });
    // The share side learnt the ids: its shares carry the scheme, its reports the id.
    EXPECT_EQ(KWApiDatastore::instance()->scheme(), "KW41DADE0B");
    EXPECT_EQ(KWApiDatastore::instance()->appId(), "1104862731");
    // Dropping the only strong reference must leave sessionDelegate() empty, which shows the
    // object does not keep the delegate alive.
    delegate.reset();
    EXPECT_FALSE(oauth->sessionDelegate());
}
