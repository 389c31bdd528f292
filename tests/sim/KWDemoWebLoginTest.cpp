// "KW接口"'s web login end to end: with KW absent, or a KW too old to read the general pasteboard,
// "KW 登录" opens the open platform's login page of fieldlark-backend in the library's own window
// over the developer application. Taps on that page end the login; what the library made of it
// shows on the application's labels. What went over the wire is read from the back-end's control
// port, and the phone's network is switched through the control API.

#include "tests/sim/KWDemoFixture.h"

#include <ostream>

#include "backend/kwopen/KWOpenPlatform.h"
#include "counterparts/kw/KWApplication.h"
#include "counterparts/kwbrowser/KWBrowserApplication.h"
#include "platform/phone/UIApplication.h"
#include "platform/phone/UIWebView.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UIWindow.h"
#include "src/ZodoruzOpenApi_IOS/OpenApi.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

namespace sim::testing {

namespace {

using fieldlark::test::runUntil;

class KWDemoWebLoginTest : public KWDemoFixture {
protected:
    void SetUp() override
    {
        KWDemoFixture::SetUp();
        if (HasFatalFailure())
            return;
        useKW({ { "installed", false } });
    }

    void useKW(const nlohmann::json& body)
    {
        const auto reply = post("/api/counterparts/kw", body);
        ASSERT_EQ(reply.status, 200) << reply.body;
    }

    // Runs `use` in the developer application's process, where its library lives.
    template <class Use>
    auto inDemo(Use use)
    {
        platform::ApplicationContext::Scope scope(phone->applicationContext(KWDemoBundleIdentifier));
        return use();
    }
    std::shared_ptr<ZodoruzOAuth> facade()
    {
        return inDemo([] { return OpenApi::registeredFacade(); });
    }
    int authorizeState()
    {
        return inDemo([] { return ZodoruzOAuth::authorizeState(); });
    }

    // Hands on the library's window, while it is the key window over the application's own.
    template <class Use>
    bool onLoginWindow(Use use)
    {
        return inDemo([&] {
            const auto window = platform::UIApplication::sharedApplication()->keyWindow();
            const auto delegate = phone->applicationDelegate(KWDemoBundleIdentifier);
            if (!window || !delegate || window == delegate->window())
                return false;
            platform::UIDriver driver(window);
            return use(driver);
        });
    }
    bool loginWindowShows(const std::string& text)
    {
        return onLoginWindow([&](platform::UIDriver& driver) { return driver.findViewByText(text) != nullptr; });
    }
    // The page starts below the window's bar; a person scrolls it up to reach its lower links.
    bool tapInLoginWindow(const std::string& text)
    {
        return onLoginWindow([&](platform::UIDriver& driver) {
            driver.settle();
            const auto page = std::dynamic_pointer_cast<platform::UIWebView>(driver.findViewByClass("UIWebView"));
            const auto view = driver.findViewByTextSwiping(text, page ? page->scrollView() : nullptr, -200, 5);
            return view && driver.tap(view);
        });
    }
    bool loginWindowIsGone()
    {
        return inDemo([&] {
            const auto delegate = phone->applicationDelegate(KWDemoBundleIdentifier);
            return delegate && platform::UIApplication::sharedApplication()->keyWindow() == delegate->window();
        });
    }

    std::size_t networkAlerts()
    {
        return inDemo([] {
            std::size_t count = 0;
            for (const auto& alert : platform::UIAlertView::queuedAlerts())
                if (alert->title() == std::optional<std::string>("网络错误"))
                    ++count;
            return count;
        });
    }

    // "KW 登录" slides the login page in over the developer application; KW stays closed.
    void openLoginPage()
    {
        tapRow("KW 登录");
        ASSERT_TRUE(runUntil([&] { return loginWindowShows("授权并登录"); })) << demo->shownTexts();
        EXPECT_TRUE(loginWindowShows("KW接口 申请使用你的KW帐号登录"));
        EXPECT_TRUE(loginWindowShows("王建国 (10001)"));
        EXPECT_TRUE(demo->isInFront());
        EXPECT_EQ(authorizeState(), 2);
    }

    // Grants on the page and waits until its window has gone.
    void grantOnPage()
    {
        ASSERT_TRUE(tapInLoginWindow("授权并登录"));
        ASSERT_TRUE(runUntil([&] { return loginWindowIsGone(); }));
    }

    std::string userOpenId() const { return backend::KWOpenPlatform::openIdFor(KWDemoAppId, 10001); }
};

// Which KW the phone has when the web route is taken.
struct WebRouteCase {
    const char* name;
    nlohmann::json kw;
};

// The case's name alone, so that the test's name stays the same from one build to the next.
void PrintTo(const WebRouteCase& c, std::ostream* out) { *out << c.name; }

class KWDemoWebRouteTest : public KWDemoWebLoginTest, public ::testing::WithParamInterface<WebRouteCase> { };

TEST_P(KWDemoWebRouteTest, GrantingOnThePageLogsIn)
{
    useKW(GetParam().kw);
    openLoginPage();
    grantOnPage();
    ASSERT_TRUE(runUntil([&] { return demo->showsText("callback: zodoruzDidLogin"); })) << demo->shownTexts();
    EXPECT_TRUE(demo->showsText("openId: " + userOpenId())) << demo->shownTexts();
    EXPECT_EQ(authorizeState(), 0);
    const auto oauth = facade();
    ASSERT_TRUE(oauth);
    ASSERT_TRUE(oauth->expirationDate());
    EXPECT_GT(inDemo([&] { return oauth->expirationDate()->timeIntervalSinceNow(); }), 7776000.0 - 3600);
    EXPECT_TRUE(oauth->accessToken().value_or("").starts_with("kwtoken"));
    EXPECT_EQ(oauth->encryToken(), std::optional("enc" + *oauth->accessToken()));
    EXPECT_FALSE(oauth->timer()) << "the network watch ends with the login";
    EXPECT_EQ(requestsTo("/oauth2.0/m_me").size(), 0u) << "the page named the user";
    const auto kw = call("GET", "/api/counterparts/kw").json;
    EXPECT_TRUE(kw.value("opened", nlohmann::json::array()).empty()) << kw.dump();
}

INSTANTIATE_TEST_SUITE_P(KWDemo, KWDemoWebRouteTest,
    ::testing::Values(WebRouteCase { "KWNotInstalled", { { "installed", false } } },
        WebRouteCase { "KWBasic", { { "installed", true }, { "profile", "basic" } } }),
    [](const ::testing::TestParamInfo<WebRouteCase>& info) { return std::string(info.param.name); });

TEST_F(KWDemoWebLoginTest, APageAnswerWithoutTheOpenIdIsLookedUp)
{
    ASSERT_TRUE(control("POST", "/control/kw/login", { { "omit_openid", true } }).value("ok", false));
    openLoginPage();
    grantOnPage();
    ASSERT_TRUE(runUntil([&] { return demo->showsText("callback: zodoruzDidLogin"); })) << demo->shownTexts();
    EXPECT_TRUE(demo->showsText("openId: " + userOpenId())) << demo->shownTexts();
    EXPECT_EQ(requestsTo("/oauth2.0/m_me").size(), 1u);
    EXPECT_EQ(authorizeState(), 0);
}

TEST_F(KWDemoWebLoginTest, HostileLookupAnswersDeliverNothing)
{
    const struct {
        const char* name;
        std::string raw;
    } cases[] = {
        { "the word alone", "callback" },
        { "an open frame", "callback(" },
        { "1 MiB", "callback( {\"openid\":\"" + std::string(1 << 20, 'x') },
        { "not JSON", "callback( <html>oops</html> );" },
    };
    std::size_t lookups = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(control("POST", "/control/kw/login", { { "omit_openid", true } }).value("ok", false));
        ASSERT_TRUE(control("POST", "/control/kw/me", { { "raw", c.raw } }).value("ok", false));
        openLoginPage();
        grantOnPage();
        // The lookup's answer takes the login out of those under way.
        const auto oauth = facade();
        ASSERT_TRUE(oauth);
        ASSERT_TRUE(runUntil([&] { return oauth->loginDict().empty(); }));
        EXPECT_EQ(requestsTo("/oauth2.0/m_me").size(), lookups + 1);
        ++lookups;
        fieldlark::test::runUntilQuiet();
        EXPECT_TRUE(demo->showsText("callback: (无)")) << demo->shownTexts();
        EXPECT_TRUE(demo->showsText("openId: (nil)")) << demo->shownTexts();
        EXPECT_FALSE(oauth->openId());
    }
}

TEST_F(KWDemoWebLoginTest, OfflineAtTheStartOpensNoPage)
{
    ASSERT_EQ(post("/api/network", { { "type", "offline" } }).status, 200);
    tapRow("KW 登录");
    ASSERT_TRUE(runUntil([&] { return demo->showsText("callback: zodoruzDidNotNetWork"); })) << demo->shownTexts();
    fieldlark::test::runUntilQuiet();
    EXPECT_TRUE(loginWindowIsGone());
    EXPECT_EQ(authorizeState(), 0);
    EXPECT_EQ(networkAlerts(), 0u);
    EXPECT_EQ(requestsTo("/oauth2.0/m_authorize").size(), 0u);
}

TEST_F(KWDemoWebLoginTest, TheNetworkLostOnThePageGivesOneAlert)
{
    openLoginPage();
    ASSERT_EQ(post("/api/network", { { "type", "offline" } }).status, 200);
    ASSERT_TRUE(runUntil([&] { return networkAlerts() > 0; }));
    fieldlark::test::runUntilQuiet();
    EXPECT_EQ(networkAlerts(), 1u);
    const auto alert = inDemo([] { return platform::UIAlertView::visibleAlert(); });
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), std::optional<std::string>("网络连接不可用。"));
    EXPECT_FALSE(facade()->timer()) << "the watch ends with the alert: no second one from it";

    // The person dismisses it and tries the page: the page cannot load, the login ends for want of
    // a network, and the outage's alert does not come again.
    ASSERT_TRUE(inDemo([] {
        platform::UIDriver driver;
        return driver.chooseAlertButton("我知道啦");
    }));
    ASSERT_TRUE(tapInLoginWindow("授权并登录"));
    ASSERT_TRUE(runUntil([&] { return demo->showsText("callback: zodoruzDidNotNetWork"); })) << demo->shownTexts();
    fieldlark::test::runUntilQuiet();
    EXPECT_EQ(networkAlerts(), 0u);
    EXPECT_EQ(authorizeState(), 0);
}

TEST_F(KWDemoWebLoginTest, ThePageHandsTheLoginToTheKWBrowser)
{
    ApplicationHands browser(*phone, counterparts::KWBrowserBundleIdentifier);
    openLoginPage();
    ASSERT_TRUE(tapInLoginWindow("用浏览器登录"));
    ASSERT_TRUE(runUntil([&] { return browser.isInFront() && browser.showsText("授权并登录"); }));
    ASSERT_TRUE(browser.tap("授权并登录"));
    ASSERT_TRUE(runUntil([&] { return demo->isInFront() && demo->showsText("callback: zodoruzDidLogin"); }))
        << demo->shownTexts();
    ASSERT_TRUE(runUntil([&] { return loginWindowIsGone(); }));
    EXPECT_TRUE(demo->showsText("openId: " + userOpenId())) << demo->shownTexts();
    const auto oauth = facade();
    ASSERT_TRUE(oauth);
    EXPECT_TRUE(oauth->accessToken().value_or("").starts_with("kwtoken")) << "the token deciphered with the key";
    EXPECT_EQ(authorizeState(), 0);
}

} // namespace

} // namespace sim::testing
