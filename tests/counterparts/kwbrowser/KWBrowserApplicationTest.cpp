// The KW browser on a test's phone: what it is opened with, the page it shows, and the addresses of
// other applications that its pages lead to, which go to the phone instead of being loaded.

#include <gtest/gtest.h>

#include "counterparts/kwbrowser/KWBrowserApplication.h"
#include "platform/phone/UIWebView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/phone/PhoneTestSupport.h"
#include "tests/platform/phone/WebPageServer.h"
#include "tests/support/ApplicationHands.h"

namespace {

using namespace platform;
using fieldlark::test::PhoneTest;
using fieldlark::test::WebPageServer;

// Bundle identifier of the sharing application, which SetUp installs and launches and which the
// page test names as the source of the open.
constexpr char Sharer[] = "com.test.sharer";
// Scheme the sharer registers, so any address built on it is opened on the phone and handed to the
// sharer instead of being loaded.
constexpr char SharerScheme[] = "zodoruz1104000001";

// Depth-first search that returns the view itself if it is a UIWebView, otherwise the first one
// found among its subviews in order, or null; the view passed in must not be null.
std::shared_ptr<UIWebView> findWebView(const std::shared_ptr<UIView>& view)
{
    if (auto web = std::dynamic_pointer_cast<UIWebView>(view))
        return web;
    for (const auto& subview : view->subviews())
        if (auto web = findWebView(subview))
            return web;
    return nullptr;
}

TEST(KWBrowserPageAddressTest, TakesOnlyAPageAddressAfterUrlEquals)
{
    static const struct {
        const char* name;
        const char* opened;
        std::optional<std::string> address;
    } cases[] = {
        { "new browser", "mkwbrowser://url=http://kwopenapi.fieldlark.test/api/check?title=a&appId=1",
            "http://kwopenapi.fieldlark.test/api/check?title=a&appId=1" },
        { "old browser, https", "mtbbrowser://url=https://x.fieldlark.test/p#f", "https://x.fieldlark.test/p#f" },
        { "no url= prefix", "mkwbrowser://http://x.fieldlark.test/", std::nullopt },
        { "script address", "mkwbrowser://url=javascript:alert(1)", std::nullopt },
        { "another application", "mkwbrowser://url=zodoruz1://kwcallback.fieldlark.test/", std::nullopt },
        { "file", "mkwbrowser://url=file:///etc/passwd", std::nullopt },
        { "empty", "mkwbrowser://url=", std::nullopt },
        { "no scheme at all", "url=http://x.fieldlark.test/", std::nullopt },
    };
    for (const auto& c : cases) {
        // Labels any failure below with the case's name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(counterparts::kwBrowserPageAddress(c.opened), c.address);
    }
}

// Every test starts with the sharer installed and in front; the browser is installed only by
// install(), whose counterpart writes into browserLog.
class KWBrowserTest : public PhoneTest {
protected:
    void SetUp() override
    {
        PhoneTest::SetUp();
        // The inner pointer of the returned holder is checked in the scheme test before the sharer
        // counts as running.
        sharer = installTestApplication(Sharer, "S", { SharerScheme });
        ASSERT_TRUE(phone->launchApplication(Sharer));
    }

    void install(const std::string& profile)
    {
        record = counterparts::kwBrowserCounterpart(profile, browserLog);
        ASSERT_TRUE(record.install(*phone).hasValue());
    }
    // True when some installed application has registered the address's scheme.
    bool canOpen(const std::string& address) const { return phone->canOpenURL(NSURL::URLWithString(address)); }
    // Null when the browser has no delegate, window or root view controller; otherwise the first
    // web view under the root view.
    std::shared_ptr<UIWebView> webView() const
    {
        const auto delegate = phone->applicationDelegate(counterparts::KWBrowserBundleIdentifier);
        const auto window = delegate ? delegate->window() : nullptr;
        return window && window->rootViewController() ? findWebView(window->rootViewController()->view()) : nullptr;
    }

    WebPageServer server;
    // Shared with the counterpart, which writes what it was opened with, what it shows and what it
    // handed on; the tests only read it.
    std::shared_ptr<counterparts::KWBrowserLog> browserLog = std::make_shared<counterparts::KWBrowserLog>();
    counterparts::Counterpart record;
    std::shared_ptr<std::shared_ptr<fieldlark::test::TestApplicationDelegate>> sharer;
};

TEST_F(KWBrowserTest, EachProfileRegistersItsSchemesAndAProfileChangeInstallsAgain)
{
    static const struct {
        const char* profile;
        bool mkwbrowser;
        bool mtbbrowser;
    } cases[] = { { "new", true, false }, { "old", false, true }, { "both", true, true } };
    // Installed once with "new"; each case then reconfigures the installed browser, and configure
    // gives no value when it accepts.
    install("new");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        EXPECT_FALSE(record.configure({ { "profile", c.profile } }).has_value());
        EXPECT_EQ(canOpen("mkwbrowser://"), c.mkwbrowser);
        EXPECT_EQ(canOpen("mtbbrowser://"), c.mtbbrowser);
        EXPECT_EQ(record.describe(true)["profile"], c.profile);
    }
    // Both requests are refused, so the profile stays "both" from the last case.
    EXPECT_TRUE(record.configure({ { "profile", "none" } }).has_value());
    EXPECT_TRUE(record.configure({ { "nextAnswer", { { "url", "x://" } } } }).has_value());
    EXPECT_EQ(browserLog->profile, "both") << "a refused request changes nothing";
    // After deletion a profile change is still accepted but only kept for a later install.
    ASSERT_TRUE(phone->deleteApplication(counterparts::KWBrowserBundleIdentifier).hasValue());
    EXPECT_FALSE(canOpen("mkwbrowser://"));
    EXPECT_FALSE(record.configure({ { "profile", "old" } }).has_value()) << "a profile for the next install";
    EXPECT_FALSE(canOpen("mtbbrowser://")) << "not installed again by a profile change";
}

TEST_F(KWBrowserTest, ShowsThePageItIsOpenedWithAndFollowsItsLinks)
{
    install("new");
    const auto page = server.url("/page");
    // Opened with the sharer as source, which the log records next to the address.
    ASSERT_TRUE(phone->openURL(NSURL::URLWithString("mkwbrowser://url=" + page), std::string(Sharer)));
    ApplicationHands browser(*phone, counterparts::KWBrowserBundleIdentifier);
    ASSERT_TRUE(runUntil([&] { return browserLog->shown == page; }));
    EXPECT_TRUE(browser.isInFront());
    EXPECT_TRUE(browser.showsText(page)) << "the address bar shows the page's address";
    ASSERT_EQ(browserLog->opened.size(), 1u);
    EXPECT_EQ(browserLog->opened[0]["address"], page);
    EXPECT_EQ(browserLog->opened[0]["source"], Sharer);

    // The page's link "o" leads to /other, an http address, so it is loaded and nothing is handed
    // to the phone.
    ASSERT_TRUE(browser.tap("o"));
    ASSERT_TRUE(runUntil([&] { return browserLog->shown == server.url("/other"); }));
    EXPECT_TRUE(browserLog->handed.empty());
}

TEST_F(KWBrowserTest, AnAddressOfAnotherSchemeGoesToThePhoneAndIsNotLoaded)
{
    install("both");
    const auto page = server.url("/page");
    // Opened through the old scheme with no source; the "both" profile registers it.
    ASSERT_TRUE(phone->openURL(NSURL::URLWithString("mtbbrowser://url=" + page), std::nullopt));
    ASSERT_TRUE(runUntil([&] { return browserLog->shown == page; })) << browserLog->describe(true).dump();
    const auto web = webView();
    ASSERT_TRUE(web);
    // Built on the sharer's scheme, so following it switches the phone to the sharer.
    const std::string back
        = std::string(SharerScheme) + "://kwcallback.fieldlark.test/?#action=shareToKW&result=cancel";
    web->followLinkForTesting(back);
    ASSERT_TRUE(runUntil([&] { return *sharer && phone->frontApplicationIdentifier() == std::string(Sharer); }));
    ASSERT_TRUE(runUntil([&] {
        // The line the sharer's delegate writes to the test log when it receives the address from
        // the browser.
        const auto heard = "S:openURL " + back + " from " + counterparts::KWBrowserBundleIdentifier;
        return std::find(log->begin(), log->end(), heard) != log->end();
    }));
    ASSERT_EQ(browserLog->handed.size(), 1u);
    EXPECT_EQ(browserLog->handed[0]["url"], back);
    EXPECT_EQ(browserLog->handed[0]["opened"], true);
    EXPECT_EQ(web->request()->URL()->absoluteString(), page) << "the page stays as it was";

    // An address nobody opens is handed on all the same, and still not loaded.
    web->followLinkForTesting("nosuchscheme://x");
    // No application registers this scheme, so the handed record says it was not opened.
    ASSERT_TRUE(runUntil([&] { return browserLog->handed.size() == 2; }));
    EXPECT_EQ(browserLog->handed[1]["opened"], false);
    EXPECT_EQ(web->request()->URL()->absoluteString(), page);
}

TEST_F(KWBrowserTest, AnAddressThatIsNotAPageIsRecordedAndNotShown)
{
    install("new");
    // "ftp/x" is not an http or https address, so the open is logged with a null address.
    ASSERT_TRUE(phone->openURL(NSURL::URLWithString("mkwbrowser://url=ftp/x"), std::nullopt));
    ASSERT_TRUE(runUntil([&] { return browserLog->opened.size() == 1; }));
    EXPECT_TRUE(browserLog->opened[0]["address"].is_null());
    // Lets all pending work finish, so a null shown means nothing was loaded rather than not yet
    // loaded.
    fieldlark::test::runUntilQuiet();
    EXPECT_TRUE(browserLog->shown.is_null());
}

} // namespace
