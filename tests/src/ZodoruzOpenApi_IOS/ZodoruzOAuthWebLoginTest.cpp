// The facade's web login against the open platform of an in-process fieldlark-backend: with no KW
// on the phone, `authorize` opens the facade's own login page; how the page's ends reach the
// session delegate, and under whose open id the encrypted token is kept for the Orchard pages.

#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

#include <gtest/gtest.h>

#include "src/ZodoruzOpenApi_IOS/OpenApi.h"
#include "src/ZodoruzOpenApi_IOS/TCWebViewLoadJs.h"
#include "tests/src/ZodoruzOpenApi_IOS/KWLoginPhone.h"
#include "tests/src/ZodoruzOpenApi_IOS/TCLoginViewKitPhone.h"

namespace fieldlark::test {
namespace {

class ZodoruzOAuthWebLoginTest : public TCLoginViewKitTest {
protected:
    void SetUp() override
    {
        TCLoginViewKitTest::SetUp();
        if (HasFatalFailure())
            return;
        oauth = ZodoruzOAuth::initWithAppId(std::string(kKWScreensAppId), session);
        ASSERT_EQ(oauth->appId(), std::optional<std::string>(kKWScreensAppId));
    }

    void TearDown() override
    {
        if (oauth && oauth->loginViewKit())
            oauth->loginViewKit()->doCloseWithNotAnimation();
        oauth.reset();
        TCLoginViewKitTest::TearDown();
    }

    // `authorize` with no KW on the phone: the facade's page, loaded.
    void openFacadePage()
    {
        ASSERT_TRUE(oauth->authorize({ "get_user_info" }));
        kit = oauth->loginViewKit();
        ASSERT_TRUE(kit);
        EXPECT_EQ(ZodoruzOAuth::authorizeState(), 2);
        EXPECT_TRUE(oauth->timer()) << "the network watch runs while the page shows";
        const auto page = kit->webViewController()->webview();
        ASSERT_TRUE(runUntil([&] { return page->request() != nullptr && !page->isLoading(); }));
        ASSERT_TRUE(settle(kit->window()));
    }

    // The storage key "<openId>_<appId>" of the token view's last write, and what it wrote.
    static std::optional<std::string> storedUnder()
    {
        const auto storage = TCWebViewLoadJs::getInstance();
        if (!storage->openId() || !storage->appId())
            return std::nullopt;
        return *storage->openId() + "_" + *storage->appId();
    }

    std::shared_ptr<RecordingSessionDelegate> session = std::make_shared<RecordingSessionDelegate>();
    std::shared_ptr<ZodoruzOAuth> oauth;
};

TEST_F(ZodoruzOAuthWebLoginTest, TheTokenIsKeptUnderTheUserWhoLoggedIn)
{
    // A session from before names another user.
    oauth->setOpenId(std::string("OLDUSER"));
    openFacadePage();
    ASSERT_TRUE(pageGoesTo("auth://kwhome.fieldlark.test#access_token=AT&openid=NEWUSER&expires_in=600"
                           "&encrytoken=ET&pay_token=PT"));
    ASSERT_EQ(session->calls, std::vector<std::string> { "zodoruzDidLogin" });
    EXPECT_EQ(oauth->openId(), std::optional<std::string>("NEWUSER"));
    EXPECT_EQ(oauth->accessToken(), std::optional<std::string>("AT"));
    EXPECT_EQ(oauth->encryToken(), std::optional<std::string>("ET"));
    EXPECT_EQ(oauth->passData(), nlohmann::json({ { "pay_token", "PT" } }));
    EXPECT_EQ(storedUnder(), std::optional<std::string>(std::string("NEWUSER_") + kKWScreensAppId));
    EXPECT_EQ(TCWebViewLoadJs::getInstance()->key(), std::optional<std::string>("ET"));
    EXPECT_EQ(ZodoruzOAuth::authorizeState(), 0);
    EXPECT_FALSE(oauth->timer());
}

TEST_F(ZodoruzOAuthWebLoginTest, ALookupThatFindsNoUserStoresNoToken)
{
    oauth->setOpenId(std::string("OLDUSER"));
    openFacadePage();
    // The back-end knows no token "AT": its "m_me" answers an error, without an open id.
    ASSERT_TRUE(pageGoesTo("auth://kwhome.fieldlark.test#access_token=AT&expires_in=600&encrytoken=ET"));
    ASSERT_TRUE(runUntil([&] { return !session->calls.empty(); }));
    EXPECT_EQ(session->calls, std::vector<std::string> { "zodoruzDidNotLogin: NO" });
    EXPECT_EQ(oauth->encryToken(), std::optional<std::string>("ET"));
    EXPECT_EQ(storedUnder(), std::nullopt) << "not under the previous user";
    EXPECT_TRUE(oauth->loginDict().empty());
}

TEST_F(ZodoruzOAuthWebLoginTest, ThePagesOtherEndsReachTheSessionDelegate)
{
    struct Case {
        const char* name;
        std::string address; // empty: the person taps "关闭"
        std::string call;
    };
    const Case cases[] = {
        { "cancel address", std::string("zodoruz") + kKWScreensAppId + "://cancel", "zodoruzDidNotLogin: YES" },
        { "closed", "", "zodoruzDidNotLogin: YES" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session->calls.clear();
        openFacadePage();
        if (c.address.empty()) {
            ASSERT_TRUE(tap(kit->window(), "关闭"));
            ASSERT_TRUE(closes());
        } else {
            ASSERT_TRUE(pageGoesTo(c.address));
        }
        EXPECT_EQ(session->calls, std::vector<std::string> { c.call });
        EXPECT_EQ(ZodoruzOAuth::authorizeState(), 0);
        EXPECT_FALSE(oauth->timer());
        EXPECT_TRUE(oauth->loginDict().empty());
        EXPECT_FALSE(oauth->isSessionValid());
    }
}

TEST_F(ZodoruzOAuthWebLoginTest, ABrowserReturnReachesThePageThroughTheRegistry)
{
    installBrowser("test.browser.new", "mkwbrowser");
    openFacadePage();
    ASSERT_TRUE(tap(kit->window(), "用浏览器登录"));
    ASSERT_TRUE(runUntil([&] { return !browserOpened->empty(); }));
    const auto location = grantInBrowser(browserOpened->back());
    const auto url = platform::NSURL::URLWithString(location);
    ASSERT_TRUE(url) << location;
    EXPECT_TRUE(oauth->oldCanhandleOpenURL(url));
    EXPECT_TRUE(ZodoruzOAuth::HandleOpenURL(url));
    ASSERT_TRUE(runUntil([&] { return !session->calls.empty(); }));
    EXPECT_EQ(session->calls, std::vector<std::string> { "zodoruzDidLogin" });
    EXPECT_TRUE(oauth->accessToken().value_or("").starts_with("kwtoken"));
    // The same return again names no login under way.
    EXPECT_FALSE(ZodoruzOAuth::HandleOpenURL(url));
    EXPECT_EQ(session->calls.size(), 1u);
}

} // namespace
} // namespace fieldlark::test
