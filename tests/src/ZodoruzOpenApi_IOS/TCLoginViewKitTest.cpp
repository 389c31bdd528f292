// The web login on a test application of the simulated phone, with the open platform of an
// in-process fieldlark-backend serving the page: how each end of the page (the redirect with the
// token, the cancel address, a browser's return) reaches a recording login delegate, once.

#include <cctype>

#include <gtest/gtest.h>

#include "backend/kwopen/KWOpenPlatform.h"
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"
#include "tests/backend/BackendFixture.h"
#include "tests/src/ZodoruzOpenApi_IOS/TCLoginViewKitPhone.h"

namespace {

using fieldlark::test::kKWScreensAppId;
using fieldlark::test::runUntil;
using fieldlark::test::TCLoginViewKitTest;

// The address must carry the token response type, the application's id, the default redirect on
// kwhome and both scopes joined by an encoded comma.
TEST_F(TCLoginViewKitTest, ThePageRequestCarriesTheWebViewParameters)
{
    openPage();
    // An absent address becomes "", so the check fails with a message instead of dereferencing
    // nothing.
    const auto address = kit->requestUrl().value_or("");
    EXPECT_TRUE(address.starts_with("https://kwopenapi.fieldlark.test/oauth2.0/m_authorize?")) << address;
    for (const char* part :
        { "response_type=token", "client_id=1104862731", "redirect_uri=auth%3A%2F%2Fkwhome.fieldlark.test",
            "display=mobile", "state=test", "switch=1", "scope=get_user_info%2Cget_simple_userinfo", "sdkv=2.8" })
        EXPECT_NE(address.find(part), std::string::npos) << part << " in " << address;
    // Browser-error and token-key fields belong to the fallback reopen and to the browser address,
    // so a first web-view request has neither.
    EXPECT_EQ(address.find("browser_error"), std::string::npos);
    EXPECT_EQ(address.find("token_key"), std::string::npos);
}

TEST_F(TCLoginViewKitTest, APersonGrantsOnTheBackEndPage)
{
    openPage();
    const auto window = kit->window();
    const auto page = kit->webViewController()->webview();
    // The page loads on its own time, so the test waits for the grant button's text before reading
    // the rest.
    ASSERT_TRUE(runUntil([&] { return showsText(window, "授权并登录"); }));
    EXPECT_TRUE(showsText(window, "禾岭通 申请使用你的KW帐号登录"));
    EXPECT_TRUE(showsText(window, "王建国 (10001)"));
    EXPECT_NE(page->loadedHTMLString().find("<li>get_user_info</li>"), std::string::npos);
    ASSERT_TRUE(tap(window, "授权并登录"));
    // On failure the message lists each logged back-end request with its status, to show where the
    // flow stopped.
    ASSERT_TRUE(closes()) << delegate->reports.size() << " loading " << page->isLoading() << " " << [&] {
        std::string paths;
        for (const auto& entry : server_->requestLog().since(0))
            paths += entry.path + " " + std::to_string(entry.status) + "; ";
        return paths;
    }();
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_TRUE(delegate->reports[0].success);
    EXPECT_TRUE(kit->accessToken().value_or("").starts_with("kwtoken"));
    // The open id must be the one the back-end derives for this application and user 10001, the
    // user the page showed.
    EXPECT_EQ(kit->openId(), std::optional(backend::KWOpenPlatform::openIdFor(kKWScreensAppId, 10001)));
    ASSERT_TRUE(kit->expirationDate());
    // 7776000 seconds is ninety days. The 60 seconds allow for the time between the grant and this
    // check.
    EXPECT_GT(kit->expirationDate()->timeIntervalSinceNow(), 7776000 - 60);
    EXPECT_EQ(kit->payToken(), std::optional("pay" + *kit->accessToken()));
}

// The reports are cleared for each case, so the count of one belongs to this case alone.
// Cancelling and denying report no error; an error code does.
TEST_F(TCLoginViewKitTest, TheBackEndPagesOtherAnswersAreFailures)
{
    struct Case {
        const char* name;
        nlohmann::json scripted;
        const char* tapped;
        bool withError;
    };
    const Case cases[] = {
        { "person cancels", nullptr, "取消", false },
        { "denied", { { "deny", true } }, "授权并登录", false },
        { "error code", { { "error_code", 100 } }, "授权并登录", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->reports.clear();
        // A null answer leaves the back-end's default page, which is enough for the cancel button.
        if (!c.scripted.is_null())
            scriptLogin(c.scripted);
        openPage();
        const auto window = kit->window();
        ASSERT_TRUE(runUntil([&] { return showsText(window, c.tapped); }));
        ASSERT_TRUE(tap(window, c.tapped));
        ASSERT_TRUE(closes());
        ASSERT_EQ(delegate->reports.size(), 1u);
        EXPECT_FALSE(delegate->reports[0].success);
        EXPECT_EQ(delegate->reports[0].error.has_value(), c.withError);
    }
}

// The test plays the browser. It asks the back-end's grant for the address the browser received,
// then feeds the redirect's Location back through `handleOpenURL`, as the system would.
TEST_F(TCLoginViewKitTest, TheBrowserLoginsTokenComesBackThroughTheKey)
{
    installBrowser("test.browser.new", "mkwbrowser");
    openPage();
    ASSERT_TRUE(runUntil([&] { return showsText(kit->window(), "用浏览器登录"); }));
    ASSERT_TRUE(tap(kit->window(), "用浏览器登录"));
    ASSERT_TRUE(runUntil([&] { return !browserOpened->empty(); }));
    // Once the page is handed off, the kit holds this error page and marks the login as a browser
    // one.
    EXPECT_EQ(kit->errorUrl(), std::optional<std::string>("http://kwhome.fieldlark.test/favorite/share_error.html"));
    EXPECT_TRUE(kit->isUseSafari());
    const auto location = grantInBrowser(browserOpened->back());
    // The grant redirects to the application's own callback scheme with the token in the fragment.
    ASSERT_TRUE(location.starts_with("zodoruz1104862731://kwcallback.fieldlark.test/?#access_token=")) << location;
    EXPECT_TRUE(kit->handleOpenURL(location));
    // The report is waited for rather than expected at once.
    ASSERT_TRUE(runUntil([&] { return !delegate->reports.empty(); }));
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_TRUE(delegate->reports[0].success);
    EXPECT_TRUE(kit->accessToken().value_or("").starts_with("kwtoken"));
}

TEST_F(TCLoginViewKitTest, AGrantThatLastsNoTimeIsAFailure)
{
    installBrowser("test.browser.new", "mkwbrowser");
    // The back-end is scripted to grant a token that lasts zero seconds.
    scriptLogin({ { "expires_in", 0 } });
    const auto location = grantInBrowser(startBrowserLogin("41"));
    ASSERT_NE(location.find("expires_in=0"), std::string::npos) << location;
    EXPECT_TRUE(kit->handleOpenURL(location));
    // The failure is already reported when `handleOpenURL` returns, even though a token came back.
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_FALSE(delegate->reports[0].success);
    EXPECT_TRUE(delegate->reports[0].error.has_value());
}

// The token parameters may follow either "#" or "?". `clearData` and `setAuthorData` reset the
// kit, so the second case does not see the first one's token.
TEST_F(TCLoginViewKitTest, TheRedirectWithTheTokenEndsTheLoginInSuccess)
{
    struct Case {
        const char* name;
        const char* separator;
    };
    for (const Case c : { Case { "fragment", "#" }, Case { "query", "?" } }) {
        SCOPED_TRACE(c.name);
        delegate->reports.clear();
        kit->clearData();
        kit->setAuthorData(std::string(kKWScreensAppId), std::nullopt, {});
        openPage();
        const auto before = platform::NSDate::date();
        ASSERT_TRUE(pageGoesTo(std::string("auth://kwhome.fieldlark.test") + c.separator
            + "access_token=AT1&openid=OID1&expires_in=600&pay_token=PT&encrytoken=ET&extra=x%20y&state=test"));
        ASSERT_EQ(delegate->reports.size(), 1u);
        EXPECT_TRUE(delegate->reports[0].success);
        // The serial is the one `SetUp` gave the kit.
        EXPECT_EQ(delegate->reports[0].serial, std::optional<std::string>("7"));
        EXPECT_EQ(kit->accessToken(), std::optional<std::string>("AT1"));
        EXPECT_EQ(kit->openId(), std::optional<std::string>("OID1"));
        EXPECT_EQ(kit->encryToken(), std::optional<std::string>("ET"));
        EXPECT_EQ(kit->payToken(), std::optional<std::string>("PT"));
        // Only the parameters other than the token, open id, expiry, encrypted token and state are
        // passed on, percent-decoded: "x%20y" becomes "x y".
        EXPECT_EQ(kit->passData(), nlohmann::json({ { "pay_token", "PT" }, { "extra", "x y" } }));
        ASSERT_TRUE(kit->expirationDate());
        // The expiry is measured from a time taken before the page opened. Five seconds cover the
        // page load.
        EXPECT_NEAR(kit->expirationDate()->timeIntervalSinceDate(before), 600, 5);
        // After the close, the application's own window is key again.
        EXPECT_EQ(keyWindow(), appWindow());
    }
}

TEST_F(TCLoginViewKitTest, OddRedirectsEndTheLoginOnceWithoutHarm)
{
    // A 65536-character token, which must come through whole.
    const std::string big(64 * 1024, 'A');
    struct Case {
        const char* name;
        std::string address;
        bool success;
        std::optional<std::size_t> tokenSize;
    };
    // A missing or empty token fails. An expiry that is not a number still succeeds, keeping the
    // one-character token.
    const Case cases[] = {
        { "no token", "auth://kwhome.fieldlark.test#openid=O&expires_in=60", false, std::nullopt },
        { "expiry not a number", "auth://kwhome.fieldlark.test#access_token=T&expires_in=abc", true, 1 },
        { "64 KiB token", "auth://kwhome.fieldlark.test#access_token=" + big + "&expires_in=60", true, big.size() },
        { "empty token", "auth://kwhome.fieldlark.test?access_token=&expires_in=60", false, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->reports.clear();
        kit->clearData();
        kit->setAuthorData(std::string(kKWScreensAppId), std::nullopt, {});
        openPage();
        ASSERT_TRUE(pageGoesTo(c.address));
        ASSERT_EQ(delegate->reports.size(), 1u);
        EXPECT_EQ(delegate->reports[0].success, c.success);
        // The token length is checked only in the cases that give one.
        if (c.tokenSize) {
            EXPECT_EQ(kit->accessToken().value_or("").size(), *c.tokenSize);
        }
    }
}

// The cancel address ends the login with no error, and a second page's close button also fails.
// The reports are cleared between the two.
TEST_F(TCLoginViewKitTest, CancelAndCloseAreFailures)
{
    openPage();
    ASSERT_TRUE(pageGoesTo(std::string("zodoruz") + kKWScreensAppId + "://cancel"));
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_FALSE(delegate->reports[0].success);
    EXPECT_FALSE(delegate->reports[0].error.has_value()) << "the user's own cancel";

    delegate->reports.clear();
    openPage();
    ASSERT_TRUE(tap(kit->window(), "关闭"));
    ASSERT_TRUE(closes());
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_FALSE(delegate->reports[0].success);
}

TEST_F(TCLoginViewKitTest, ARedirectURIWithoutSchemeIsTheHostWhole)
{
    kit->setAuthorData(std::string(kKWScreensAppId), std::string("my.host"), {});
    openPage();
    EXPECT_NE(kit->requestUrl()->find("redirect_uri=auth%3A%2F%2Fmy.host"), std::string::npos);
    ASSERT_TRUE(pageGoesTo("auth://my.host#access_token=A&expires_in=60&openid=O"));
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_TRUE(delegate->reports[0].success);
}

// With both browser schemes installed, only the mkwbrowser one is opened, exactly once, and it
// comes to the front.
TEST_F(TCLoginViewKitTest, WithBothBrowsersOnlyTheNewOneOpens)
{
    installBrowser("test.browser.new", "mkwbrowser");
    installBrowser("test.browser.old", "mtbbrowser");
    const auto opened = startBrowserLogin("11");
    ASSERT_TRUE(runUntil(
        [&] { return phone->frontApplicationIdentifier() == std::optional<std::string>("test.browser.new"); }));
    EXPECT_EQ(browserOpened->size(), 1u);
    EXPECT_TRUE(opened.starts_with("mkwbrowser://url=https://kwopenapi.fieldlark.test/oauth2.0/m_authorize?"))
        << opened;
    // The browser address carries the browser flag, the serial, a time and the key the token will
    // be encrypted with.
    for (const char* part : { "browser=1", "serial=11", "b_time=", "token_key=" })
        EXPECT_NE(opened.find(part), std::string::npos) << part;
    const auto key = tokenKeyOf(opened);
    // The key must have an even length from 2 to 16.
    EXPECT_TRUE(key.size() >= 2 && key.size() <= 16 && key.size() % 2 == 0) << key;
}

TEST_F(TCLoginViewKitTest, TheBrowsersReturnIsReadOnceWithItsKey)
{
    installBrowser("test.browser.new", "mkwbrowser");
    const auto key = tokenKeyOf(startBrowserLogin("21"));
    ASSERT_FALSE(key.empty());
    // The token is encrypted with the key taken from the browser address, as the page in the
    // browser would do.
    const auto cipher = TcApiTool::encryAccessToken(std::string("TOKEN-21"), key);
    ASSERT_TRUE(cipher);
    const auto address = callback("access_token=" + *cipher + "&openid=OID&expires_in=7776000&serial=21");
    // Another serial, and then the right one twice: only the first right one counts.
    EXPECT_FALSE(kit->handleOpenURL(callback("access_token=" + *cipher + "&expires_in=60&serial=99")));
    EXPECT_TRUE(kit->handleOpenURL(address));
    EXPECT_FALSE(kit->handleOpenURL(address));
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_TRUE(delegate->reports[0].success);
    EXPECT_EQ(delegate->reports[0].serial, std::optional<std::string>("21"));
    EXPECT_EQ(kit->accessToken(), std::optional<std::string>("TOKEN-21"));
    EXPECT_EQ(kit->openId(), std::optional<std::string>("OID"));
}

TEST_F(TCLoginViewKitTest, BrowserReturnsThatBringNoLoginAreFailures)
{
    installBrowser("test.browser.new", "mkwbrowser");
    struct Case {
        const char* name;
        std::string fragment; // "%s" stands for the serial
        bool handled;
        bool reported;
        bool withError;
    };
    // A bare access_denied is the person's decline and carries no error. An error code, any other
    // error, a zero or non-numeric expiry, and a token of odd length or not in hex are failures
    // with an error.
    const Case cases[] = {
        { "declined", "error=access_denied", true, true, false },
        { "error code", "error=access_denied&error_code=100", true, true, true },
        { "other error", "error=server_busy", true, true, true },
        { "no expiry", "access_token=%t&expires_in=0", true, true, true },
        { "expiry not a number", "access_token=%t&expires_in=abc", true, true, true },
        { "odd-length token", "access_token=abc&expires_in=60", true, true, true },
        { "token not hex", "access_token=zz&expires_in=60", true, true, true },
    };
    // Each case starts its own browser login with the next serial (101, 102, …), so no case can
    // match an earlier one.
    int serial = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->reports.clear();
        kit->clearData();
        kit->setAuthorData(std::string(kKWScreensAppId), std::nullopt, {});
        const std::string number = std::to_string(++serial);
        const auto key = tokenKeyOf(startBrowserLogin(number));
        std::string fragment = c.fragment;
        // "%t" becomes "T" encrypted with this login's key, so in those cases only the expiry is
        // at fault.
        if (const auto at = fragment.find("%t"); at != std::string::npos)
            fragment.replace(at, 2, TcApiTool::encryAccessToken(std::string("T"), key).value_or(""));
        EXPECT_EQ(kit->handleOpenURL(callback(fragment + "&serial=" + number)), c.handled);
        ASSERT_EQ(delegate->reports.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_FALSE(delegate->reports[0].success);
            EXPECT_EQ(delegate->reports[0].error.has_value(), c.withError);
            EXPECT_EQ(delegate->reports[0].serial, std::optional<std::string>(number));
        }
    }
}

// The `cb` name from a browser return is called on the page as `cb(...)` only when it is a dotted
// name. A statement or a call is not run, though the return is still handled and the window still
// closes.
TEST_F(TCLoginViewKitTest, AReturnsCallbackRunsOnlyWhenItIsAPlainName)
{
    installBrowser("test.browser.new", "mkwbrowser");
    struct Case {
        const char* name;
        const char* cb;
        bool runs;
    };
    const Case cases[] = {
        { "plain", "window.$kw.done_1", true },
        { "statement", "alert(1);x", false },
        { "call", "a(b)", false },
    };
    int serial = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openPage();
        const auto page = kit->webViewController()->webview();
        const std::string number = std::to_string(++serial);
        startBrowserLogin(number);
        ASSERT_TRUE(kit->handleOpenURL(
            callback("error=access_denied&cb=" + backend::testing::escape(c.cb) + "&serial=" + number)));
        ASSERT_TRUE(closes());
        const auto after = page->evaluatedScripts();
        const bool ran = std::any_of(after.begin(), after.end(),
            [&](const std::string& script) { return script.starts_with(std::string(c.cb) + "("); });
        EXPECT_EQ(ran, c.runs);
    }
    // A return for no login under way runs nothing.
    openPage();
    const auto page = kit->webViewController()->webview();
    // Serial 999 matches no login, so the return is declined and the window stays open. The only
    // script evaluated is the page-title read.
    EXPECT_FALSE(kit->handleOpenURL(callback("cb=done&serial=999")));
    ASSERT_TRUE(settle(kit->window()));
    for (const auto& script : page->evaluatedScripts())
        EXPECT_EQ(script, "document.title");
    EXPECT_TRUE(kit->window());
}

// The link for the browser hand-off tells the kit where to go when no browser can take the login.
TEST_F(TCLoginViewKitTest, WithoutABrowserThePageGoesWhereTheServerSays)
{
    // The application registers no "zodoruz999" scheme, so no browser may take its login.
    const std::string errorPage = "http://kwhome.fieldlark.test/favorite/share_error.html";
    struct Case {
        const char* name;
        std::string link;
        bool reopened;
    };
    // With fall_to_wv=1 the web page is reopened with browser_error=1. Without it, the page goes
    // to the redir address.
    const Case cases[] = {
        { "back to the web view", "auth://browser?fall_to_wv=1&redir=" + backend::testing::escape(errorPage), true },
        { "the error page", "auth://browser?redir=" + backend::testing::escape(errorPage), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kit->setAuthorData(std::string("999"), std::nullopt, {});
        openPage();
        const auto page = kit->webViewController()->webview();
        page->followLinkForTesting(c.link);
        if (c.reopened) {
            ASSERT_TRUE(runUntil([&] {
                return kit->requestUrl().value_or("").find("browser_error=1") != std::string::npos && page->request()
                    && !page->isLoading();
            }));
            // The flag is cleared once the reopened request is made.
            EXPECT_FALSE(kit->isBrowserError()) << "it lives for one request";
        } else {
            // The error page loads, with its title and its message text.
            ASSERT_TRUE(runUntil([&] { return kit->requestUrl() == std::optional(errorPage) && !page->isLoading(); }));
            EXPECT_EQ(kit->webTitle(), std::optional<std::string>("错误"));
            ASSERT_TRUE(runUntil([&] { return showsText(kit->window(), "分享失败，请稍后再试。"); }));
        }
        // In both cases the error address comes from redir, no browser is opened and no login is
        // reported.
        EXPECT_EQ(kit->errorUrl(), std::optional(errorPage));
        EXPECT_FALSE(kit->isUseSafari());
        EXPECT_TRUE(browserOpened->empty());
        EXPECT_TRUE(delegate->reports.empty());
        // The window is closed without animation so that the next case can open a fresh one.
        kit->doCloseWithNotAnimation();
        delegate->reports.clear();
    }
}

TEST_F(TCLoginViewKitTest, NoBrowserAndNoSchemeMeanNoBrowserLogin)
{
    // With no KW browser installed, the system browser takes the address and one browser login is
    // left pending.
    kit->setSerial(std::string("31"));
    // Neither KW browser: the system browser takes the https address.
    EXPECT_TRUE(kit->openWithSafari());
    EXPECT_EQ(kit->pendingBrowserLogins(), 1u);
    // An application id whose scheme is not registered is refused.
    kit->setAuthorData(std::string("999"), std::nullopt, {});
    EXPECT_FALSE(kit->openWithSafari()) << "the application registers no zodoruz999 scheme";
    // With no application id at all, neither the browser login nor the web page opens.
    kit->setAuthorData(std::nullopt, std::nullopt, {});
    EXPECT_FALSE(kit->openWithSafari());
    EXPECT_FALSE(kit->open());
}

} // namespace
