/*
 * Tests a simulated UIWebView on a test phone: loading, delegate decisions, redirects, history,
 * failures, cancellation, other URL schemes, cookies, cache, HTML given as text, and the views a
 * page is turned into. WebViewTest launches one application and gives it a web view wired to a
 * RecordingWebDelegate, whose event strings are compared with expected sequences. A local
 * WebPageServer serves the pages and counts arrivals. Most tests start a load, then run the loop
 * with runUntil until the delegate has seen a finish or a failure. The WebText tests call
 * detail::plainBlocksOfHTML directly, without a phone.
 */
#include <gtest/gtest.h>

#include "harness/HangGuard.h"
#include "platform/device/Device.h"
#include "platform/device/NetworkMonitor.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURLError.h"
#include "platform/phone/NSHTTPCookieStorage.h"
#include "platform/phone/NSURLCache.h"
#include "platform/phone/UIWebView.h"
#include "platform/phone/detail/WebText.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/phone/PhoneTestSupport.h"
#include "tests/platform/phone/WebPageServer.h"

using namespace platform;
using fieldlark::test::PhoneTest;
using fieldlark::test::WebPageServer;

namespace {

// Bundle identifier that SetUp installs and launches; the dialler test expects it as the source
// application of a tel request.
constexpr char App[] = "com.test.browsing";

// Writes "start <url> <type>", "didStart", "didFinish <title>", "didFail <code>"; a refused start
// is written "refuse <url>".
class RecordingWebDelegate : public UIWebViewDelegate {
public:
    // One string per delegate call, in call order; tests clear it between steps so that
    // comparisons see only the latest load.
    std::vector<std::string> events;
    // Each error passed to didFail, in order; tests never clear it, so errors[0] is the first
    // failure of the test.
    std::vector<NSError> errors;
    // Decision hook for webViewShouldStartLoadWithRequest; while it is empty every request is
    // allowed.
    std::function<bool(const NSURLRequest&, UIWebViewNavigationType)> policy;

    bool webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>&,
        const std::shared_ptr<NSURLRequest>& request, UIWebViewNavigationType type) override
    {
        // Both outcomes are recorded with the absolute URL and the numeric navigation type; in
        // these tests a direct load shows as 5 and a followed link as 0, e.g. "refuse
        // <server>/other 0".
        const bool allow = !policy || policy(*request, type);
        events.push_back(std::string(allow ? "start " : "refuse ") + request->URL()->absoluteString() + " "
            + std::to_string(static_cast<long>(type)));
        return allow;
    }
    void webViewDidStartLoad(const std::shared_ptr<UIWebView>&) override { events.emplace_back("didStart"); }
    void webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) override
    {
        // The title is read by script evaluation when the finish is reported, so this call also
        // lands in the web view's evaluated scripts.
        events.push_back("didFinish " + webView->stringByEvaluatingJavaScriptFromString("document.title"));
    }
    void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>&, const NSError& error) override
    {
        events.push_back("didFail " + std::to_string(error.code()));
        errors.push_back(error);
    }

    // True once any finish or failure is recorded since the last clear; events left over from an
    // earlier load would make it true at once, which is why callers clear them first.
    bool ended() const
    {
        return std::any_of(events.begin(), events.end(),
            [](const std::string& e) { return e.starts_with("didFinish") || e.starts_with("didFail"); });
    }
};

std::shared_ptr<NSURLRequest> requestFor(const std::string& address)
{
    auto url = NSURL::URLWithString(address);
    // A string that NSURL cannot parse fails the current test with the address shown, but a
    // request is still built and returned.
    EXPECT_TRUE(url) << address;
    return NSURLRequest::requestWithURL(url);
}

class WebViewTest : public PhoneTest {
protected:
    void SetUp() override
    {
        // The base phone is set up first, and the application is launched before the web view is
        // created; a failed launch returns from SetUp and leaves webView null.
        PhoneTest::SetUp();
        installTestApplication(App, "W", {});
        ASSERT_TRUE(phone->launchApplication(App));
        webView = UIWebView::create(CGRectMake(0, 0, 320, 504));
        webView->setDelegate(delegate);
    }

    void TearDown() override
    {
        // The web view is released before the server stops, and both happen before the phone is
        // torn down.
        webView.reset();
        server.stop();
        PhoneTest::TearDown();
    }

    // Loads and runs the loop until the load has ended, and clears the events.
    void loadAndWait(const std::string& address)
    {
        webView->loadRequest(requestFor(address));
        // An ASSERT inside a helper returns only from the helper, so the calling test goes on even
        // after a timeout.
        ASSERT_TRUE(runUntil([&] { return delegate->ended(); })) << address;
        delegate->events.clear();
    }

    WebPageServer server;
    // Created with the fixture and kept by it, so it outlives the web view; the
    // destroyed-while-loading test relies on this to read events after the view is gone.
    std::shared_ptr<RecordingWebDelegate> delegate = std::make_shared<RecordingWebDelegate>();
    std::shared_ptr<UIWebView> webView;
};

TEST_F(WebViewTest, APageCoversWhatLiesBeneathIt)
{
    // Opaque white, as on the phone, until the application says otherwise: a window that holds only
    // a web view never lets the application's screen beneath show through.
    EXPECT_EQ(webView->backgroundColor(), std::optional<UIColor>(UIColor::whiteColor()));
    // The colour set by the application is read back as given, replacing the white default.
    webView->setBackgroundColor(UIColor::clearColor());
    EXPECT_EQ(webView->backgroundColor(), std::optional<UIColor>(UIColor::clearColor()));
}

} // namespace

TEST_F(WebViewTest, APageIsFetchedWithTheRequestsFieldsAndTheRegisteredUserAgent)
{
    // The agent is read before any defaults are registered; the served request must then carry the
    // registered prefix followed by this same string.
    const std::string systemAgent = webView->stringByEvaluatingJavaScriptFromString("navigator.userAgent");
    EXPECT_NE(systemAgent.find("iPhone OS 8_1_2"), std::string::npos) << systemAgent;
    // What the web-page screen does before its first load.
    NSUserDefaults::standardUserDefaults()->registerDefaults(
        { { "UserAgent", "qhapp;ios; " + systemAgent }, { "User-Agent", "qhapp;ios; " + systemAgent } });

    // A custom header is set on the request; the server looks headers up by lower-case name, so
    // "isShowTitle" is checked as "isshowtitle".
    auto request
        = NSMutableURLRequest::requestWithURLCachePolicyTimeoutInterval(NSURL::URLWithString(server.url("/page")),
            NSURLRequestReloadIgnoringLocalCacheData, 30);
    request->setValue("false", "isShowTitle");
    webView->loadRequest(request);
    // Loading is not reported synchronously: right after loadRequest, isLoading is still false.
    EXPECT_FALSE(webView->isLoading());
    ASSERT_TRUE(runUntil([&] { return delegate->ended(); }));

    // The &amp; in the served title reaches the delegate already decoded.
    const std::vector<std::string> expected
        = { "start " + server.url("/page") + " 5", "didStart", "didFinish Hello & welcome" };
    EXPECT_EQ(delegate->events, expected);
    const auto served = server.requests();
    // Exactly one request arrives, so the title read and the script calls after the load fetch
    // nothing more.
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0].header("isshowtitle"), "false");
    EXPECT_EQ(served[0].header("user-agent"), "qhapp;ios; " + systemAgent);
    EXPECT_FALSE(webView->isLoading());
    EXPECT_EQ(webView->request()->URL()->absoluteString(), server.url("/page"));
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString(" window.location.href; "), server.url("/page"));
    // Script evaluation of the body yields an empty string, while loadedHTMLString still holds the
    // served markup with its link.
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.body.innerHTML"), "");
    EXPECT_NE(webView->loadedHTMLString().find("<a href=\"/other\">"), std::string::npos);
    EXPECT_EQ(webView->evaluatedScripts().back(), "document.body.innerHTML");
}

TEST_F(WebViewTest, TheDelegateDecidesWhichNavigationsLoad)
{
    loadAndWait(server.url("/page"));
    // Arrivals are counted after the first page so the refused link can be shown to have fetched
    // nothing.
    const std::size_t servedBefore = server.arrivals();

    delegate->policy
        = [](const NSURLRequest& request, UIWebViewNavigationType) { return request.URL()->path() != "/other"; };
    // runPending is used instead of runUntil because a refused navigation reports no finish or
    // failure for ended() to see.
    webView->followLinkForTesting("/other");
    RunLoop::main().runPending();
    // Only the refusal is recorded: no didStart, and title and history stay those of the first
    // page.
    EXPECT_EQ(delegate->events, std::vector<std::string> { "refuse " + server.url("/other") + " 0" });
    EXPECT_EQ(server.arrivals(), servedBefore);
    EXPECT_EQ(webView->documentTitle(), "Hello & welcome");
    EXPECT_FALSE(webView->canGoBack());

    // A redirect is asked again; refusing it interrupts the load.
    delegate->events.clear();
    // This policy allows "/redirect" but refuses its target "/page"; the target is asked again
    // with type 5, and the refusal ends the load with 102 in WebKitErrorDomain rather than
    // NSURLErrorDomain.
    delegate->policy
        = [](const NSURLRequest& request, UIWebViewNavigationType) { return request.URL()->path() != "/page"; };
    webView->loadRequest(requestFor(server.url("/redirect")));
    ASSERT_TRUE(runUntil([&] { return delegate->ended(); }));
    const std::vector<std::string> expected = { "start " + server.url("/redirect") + " 5", "didStart",
        "refuse " + server.url("/page") + " 5", "didFail 102" };
    EXPECT_EQ(delegate->events, expected);
    EXPECT_EQ(delegate->errors.back().domain(), WebKitErrorDomain);
}

TEST_F(WebViewTest, LinksRedirectsAndHistory)
{
    loadAndWait(server.url("/redirect"));
    // After a redirect, request() reports the final address, not the one that was asked for.
    EXPECT_EQ(webView->request()->URL()->absoluteString(), server.url("/page"));
    EXPECT_EQ(webView->documentTitle(), "Hello & welcome");

    // The relative "other" resolves against "/page" to "/other" and is reported as type 0.
    webView->followLinkForTesting("other");
    ASSERT_TRUE(runUntil([&] { return delegate->ended(); }));
    EXPECT_EQ(delegate->events.front(), "start " + server.url("/other") + " 0");
    EXPECT_EQ(delegate->events.back(), "didFinish Other");
    EXPECT_TRUE(webView->canGoBack());
    EXPECT_FALSE(webView->canGoForward());

    // Each step holds a member-function pointer, the address and navigation type expected for it,
    // and whether back and forward are possible afterwards; reload keeps both flags as they were
    // after forward.
    const struct {
        const char* name;
        void (UIWebView::*move)();
        std::string url;
        long type;
        bool back;
        bool forward;
    } steps[] = {
        { "back", &UIWebView::goBack, server.url("/page"), UIWebViewNavigationTypeBackForward, false, true },
        { "forward", &UIWebView::goForward, server.url("/other"), UIWebViewNavigationTypeBackForward, true, false },
        { "reload", &UIWebView::reload, server.url("/other"), UIWebViewNavigationTypeReload, true, false },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        delegate->events.clear();
        ((*webView).*step.move)();
        // Events are cleared before each move, so the front event is the move's own start
        // decision.
        ASSERT_TRUE(runUntil([&] { return delegate->ended(); }));
        EXPECT_EQ(delegate->events.front(), "start " + step.url + " " + std::to_string(step.type));
        EXPECT_EQ(webView->request()->URL()->absoluteString(), step.url);
        EXPECT_EQ(webView->canGoBack(), step.back);
        EXPECT_EQ(webView->canGoForward(), step.forward);
    }
}

TEST_F(WebViewTest, FailuresEndInDidFailWithTheirCodes)
{
    // unusedPort gives a port with no listener, so the connection is refused: -1004 in
    // NSURLErrorDomain, no longer loading, and request() empty.
    const std::string refused = "http://127.0.0.1:" + std::to_string(WebPageServer::unusedPort()) + "/page";
    webView->loadRequest(requestFor(refused));
    ASSERT_TRUE(runUntil([&] { return delegate->ended(); }));
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "start " + refused + " 5", "didStart", "didFail -1004" }));
    EXPECT_EQ(delegate->errors.back().domain(), NSURLErrorDomain);
    EXPECT_FALSE(webView->isLoading());
    EXPECT_FALSE(webView->request());

    delegate->events.clear();
    // With the device offline the load fails with -1009 before reaching the server, so arrivals
    // stay at 0.
    phone->device()->network().setState(NetworkState::offline());
    webView->loadRequest(requestFor(server.url("/page")));
    ASSERT_TRUE(runUntil([&] { return delegate->ended(); }));
    EXPECT_EQ(delegate->events.back(), "didFail -1009");
    EXPECT_EQ(server.arrivals(), 0u);
}

TEST_F(WebViewTest, ASecondLoadCancelsThePendingOneWithMinus999)
{
    // "/hold" is kept waiting by the server until openGate; waiting for its arrival makes the
    // second load start while the first is still in flight.
    webView->loadRequest(requestFor(server.url("/hold")));
    ASSERT_TRUE(runUntil([&] { return server.arrivals() == 1; }));
    EXPECT_TRUE(webView->isLoading());

    webView->loadRequest(requestFor(server.url("/page")));
    ASSERT_TRUE(runUntil([&] { return delegate->events.back().starts_with("didFinish"); }));
    server.openGate();
    // The second load's start is asked first, then the pending load fails with -999, then the
    // second one starts and finishes.
    const std::vector<std::string> expected = { "start " + server.url("/hold") + " 5", "didStart",
        "start " + server.url("/page") + " 5", "didFail -999", "didStart", "didFinish Hello & welcome" };
    EXPECT_EQ(delegate->events, expected);
    // The cancellation error names the held request's address under
    // NSURLErrorFailingURLStringErrorKey.
    EXPECT_EQ(delegate->errors[0].userInfo().value(NSURLErrorFailingURLStringErrorKey, ""), server.url("/hold"));

    // stopLoading ends a pending load the same way.
    server.closeGate();
    delegate->events.clear();
    const std::size_t before = server.arrivals();
    webView->loadRequest(requestFor(server.url("/hold")));
    ASSERT_TRUE(runUntil([&] { return server.arrivals() == before + 1; }));
    EXPECT_TRUE(webView->isLoading());
    webView->stopLoading();
    // stopLoading reports -999 without the loop being run: the check comes straight after the
    // call.
    EXPECT_EQ(delegate->events.back(), "didFail -999");
    EXPECT_FALSE(webView->isLoading());
}

TEST_F(WebViewTest, AWebViewDestroyedWhileLoadingTellsNobody)
{
    webView->loadRequest(requestFor(server.url("/hold")));
    ASSERT_TRUE(runUntil([&] { return server.arrivals() == 1; }));
    // The weak pointer shows the view is destroyed with the fixture's last reference; once the
    // held reply is let through and the main queue drains, no event after didStart may appear.
    std::weak_ptr<UIWebView> gone = webView;
    webView.reset();
    EXPECT_TRUE(gone.expired());
    server.openGate();
    // The free runUntil is used here and its result is not asserted; the event check that follows
    // decides the test.
    fieldlark::test::runUntil([] { return NSOperationQueue::mainQueue()->operationCount() == 0; });
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "start " + server.url("/hold") + " 5", "didStart" }));
}

// The call button's way of dialling: a hidden web view loads "tel://" and the number.
TEST_F(WebViewTest, OtherSchemesGoToThePhoneAndLoadNothing)
{
    loadAndWait(server.url("/page"));
    // A tel load records only its start decision and loads nothing: no didStart, the earlier
    // page's title stays, and the URL goes to the dialler with this application as source.
    webView->loadRequest(requestFor("tel://10086"));
    RunLoop::main().runPending();
    EXPECT_EQ(delegate->events, std::vector<std::string> { "start tel://10086 5" });
    const auto dialled = phone->systemURLRequests(SystemHandler::Dialler);
    ASSERT_EQ(dialled.size(), 1u);
    EXPECT_EQ(dialled[0].URL, "tel://10086");
    EXPECT_EQ(dialled[0].sourceApplication, std::optional<std::string>(App));
    EXPECT_EQ(webView->documentTitle(), "Hello & welcome");

    delegate->events.clear();
    // A scheme with no handler is allowed at start, then fails with -1002 without didStart.
    webView->loadRequest(requestFor("nosuchscheme://x"));
    RunLoop::main().runPending();
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "start nosuchscheme://x 5", "didFail -1002" }));
}

TEST_F(WebViewTest, CookiesSetByAPageGoBackWithLaterRequestsUntilDeleted)
{
    // The page sets two cookies; cookiesForURL returns the HTTP-only session cookie first and the
    // lasting "lang" cookie second.
    loadAndWait(server.url("/set-cookie"));
    const auto storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    const auto cookies = storage->cookiesForURL(NSURL::URLWithString(server.url("/")));
    ASSERT_EQ(cookies.size(), 2u);
    EXPECT_EQ(cookies[0]->name(), "session");
    EXPECT_TRUE(cookies[0]->isHTTPOnly());
    EXPECT_TRUE(cookies[0]->isSessionOnly());
    EXPECT_EQ(cookies[1]->name(), "lang");
    EXPECT_FALSE(cookies[1]->isSessionOnly());

    loadAndWait(server.url("/echo-cookie"));
    // The echo page's body is the Cookie header the server received, so both stored cookies went
    // back with the request.
    EXPECT_EQ(webView->loadedHTMLString(), "session=abc; lang=zh");

    // Deleting from the shared storage removes the cookie from every later request.
    storage->deleteCookie(cookies[0]);
    loadAndWait(server.url("/echo-cookie"));
    EXPECT_EQ(webView->loadedHTMLString(), "lang=zh");

    // Another application has cookies of its own.
    installTestApplication("com.test.other", "O", {});
    ASSERT_TRUE(phone->launchApplication("com.test.other"));
    // After another application is launched, the shared storage seen from here holds none of the
    // first application's cookies.
    EXPECT_TRUE(NSHTTPCookieStorage::sharedHTTPCookieStorage()->cookies().empty());
}

TEST_F(WebViewTest, CachedRepliesServeRequestsThatAskForThemUntilTheCacheIsEmptied)
{
    // The first load stores the reply in the cache and accounts for the only arrival.
    loadAndWait(server.url("/page"));
    auto cachedOnly = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(server.url("/page")));
    // With this policy the stored reply is used and the network is not, so arrivals stay at 1.
    cachedOnly->setCachePolicy(NSURLRequestReturnCacheDataDontLoad);

    webView->loadRequest(cachedOnly);
    ASSERT_TRUE(runUntil([&] { return delegate->ended(); }));
    EXPECT_EQ(delegate->events.back(), "didFinish Hello & welcome");
    EXPECT_EQ(server.arrivals(), 1u);

    delegate->events.clear();
    // Once the cache is emptied, its memory usage is 0 and the same cache-only request fails with
    // -1008.
    NSURLCache::sharedURLCache()->removeAllCachedResponses();
    EXPECT_EQ(NSURLCache::sharedURLCache()->currentMemoryUsage(), 0u);
    webView->loadRequest(cachedOnly);
    ASSERT_TRUE(runUntil([&] { return delegate->ended(); }));
    EXPECT_EQ(delegate->events.back(), "didFail -1008");
}

TEST_F(WebViewTest, PagesGivenAsTextKeepTheirBaseAddressAndTitle)
{
    // Decimal and hexadecimal character references in the title are decoded; the base address
    // becomes the document location, and nothing is fetched.
    webView->loadHTMLString("<title>Local &#20320;&#x597D;</title>", NSURL::URLWithString("http://static.test/?a=1"));
    ASSERT_TRUE(runUntil([&] { return delegate->ended(); }));
    EXPECT_EQ(delegate->events.back(), "didFinish Local 你好");
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.location.href"), "http://static.test/?a=1");
    EXPECT_EQ(server.arrivals(), 0u);

    delegate->events.clear();
    // With no base address the start is reported as about:blank, and a page given as text still
    // becomes a history entry, so canGoBack is true.
    webView->loadHTMLString("<p>no title</p>", nullptr);
    ASSERT_TRUE(runUntil([&] { return delegate->ended(); }));
    EXPECT_EQ(delegate->events.front(), "start about:blank 5");
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "");
    EXPECT_TRUE(webView->canGoBack());
    ASSERT_TRUE(webView->scrollView());
    // The scroll view fills the web view's frame.
    EXPECT_EQ(webView->scrollView()->frame(), CGRectMake(0, 0, 320, 504));
}

// Each case lists the blocks expected as text and href pairs; whitespace runs collapse to one
// space and entities in href values are decoded.
TEST(WebText, APageIsReadAsItsBodyTextAndLinksInOrder)
{
    using detail::WebPageBlock;
    const struct {
        const char* name;
        const char* html;
        std::vector<std::pair<std::string, std::optional<std::string>>> blocks;
    } cases[] = {
        { "head, title, scripts and styles are not shown",
            "<html><head><title>T</title><style>p{}</style></head><body><script>var a='<a href=x>';</script>"
            "<p>Hello &amp;  <b>world</b></p></body></html>",
            { { "Hello & world", std::nullopt } } },
        { "links split the text and keep their href as written",
            "<body>Before <a class=\"k\" href=\"/norder/order.action?wareId=7&amp;x=1\">立即购买</a> "
            "after<br>next</body>",
            { { "Before", std::nullopt }, { "立即购买", "/norder/order.action?wareId=7&x=1" },
                { "after", std::nullopt }, { "next", std::nullopt } } },
        { "a link without text shows its href; an anchor without href is text",
            "<a href='tel:4006065500'></a><a name=top>top</a><A HREF=mailto:help@fieldlark.test>Mail</A>",
            { { "tel:4006065500", "tel:4006065500" }, { "top", std::nullopt },
                { "Mail", "mailto:help@fieldlark.test" } } },
        { "unterminated markup ends the page without looping", "<body><p>Cut <script>never ends",
            { { "Cut", std::nullopt } } },
        { "no markup at all", "plain   text\n here", { { "plain text here", std::nullopt } } },
    };
    for (const auto& c : cases) {
        // Each case is parsed on its own, with no web view or phone involved.
        const std::vector<WebPageBlock> blocks = detail::plainBlocksOfHTML(c.html);
        std::vector<std::pair<std::string, std::optional<std::string>>> read;
        for (const auto& block : blocks)
            read.emplace_back(block.text, block.href);
        EXPECT_EQ(read, c.blocks) << c.name;
    }
}

TEST(WebText, HeadingsListItemsAndPicturesKeepWhatTheyAre)
{
    using detail::WebPageBlockKind;
    using Kind = WebPageBlockKind;
    // (kind, heading level, text, href or src)
    using Read = std::tuple<Kind, int, std::string, std::string>;
    const struct {
        const char* name;
        const char* html;
        std::vector<Read> blocks;
    } cases[] = {
        { "headings keep their level; the text after them is plain again",
            "<h1>商品详情</h1><h2>金龙鱼 大米</h2>after<h6>small</h6>",
            { { Kind::Heading, 1, "商品详情", "" }, { Kind::Heading, 2, "金龙鱼 大米", "" },
                { Kind::Text, 0, "after", "" }, { Kind::Heading, 6, "small", "" } } },
        { "list items, a link inside one, and plain text after the list",
            "<ul><li>单价：￥59.90<li>数量：1</li><li><a href=\"/a\">more</a></li></ul><p>合计</p>",
            { { Kind::ListItem, 0, "单价：￥59.90", "" }, { Kind::ListItem, 0, "数量：1", "" },
                { Kind::ListItem, 0, "more", "/a" }, { Kind::Text, 0, "合计", "" } } },
        { "a picture is a block of its own with its alt text, and ends the run before it",
            "<p>Before<img alt=' 金龙鱼 ' src=\"/img/goods/1.png?a=1&amp;b=2\">after</p>",
            { { Kind::Text, 0, "Before", "" }, { Kind::Picture, 0, "金龙鱼", "/img/goods/1.png?a=1&b=2" },
                { Kind::Text, 0, "after", "" } } },
        { "a picture without src shows nothing; an empty alt is empty", "<img alt=x><img src=p.png>",
            { { Kind::Picture, 0, "", "p.png" } } },
        { "a link's text runs on through a heading inside it", "<a href=/x><h3>Big</h3>link</a>",
            { { Kind::Link, 0, "Big link", "/x" } } },
        { "an input one types into is a field of its own, holding its value",
            "<form><p>手机号码：<input type=\"tel\" name=\"phone\" value=\"138\">元</p></form>",
            { { Kind::Text, 0, "手机号码：", "" }, { Kind::Field, 0, "138", "" }, { Kind::Text, 0, "元", "" } } },
        { "hidden inputs, buttons and boxes show nothing",
            "<input type=hidden value=x><INPUT TYPE=Submit value=go><input type=checkbox>", {} },
    };
    for (const auto& c : cases) {
        std::vector<Read> read;
        for (const auto& block : detail::plainBlocksOfHTML(c.html))
            read.emplace_back(block.kind, block.headingLevel, block.text, block.href.value_or(block.src.value_or("")));
        EXPECT_EQ(read, c.blocks) << c.name;
    }
}

// An input with no type counts as "text", and a type written in capitals is lower-cased.
TEST(WebText, AFieldKeepsItsTypeAndPlaceholder)
{
    const struct {
        const char* name;
        const char* html;
        const char* type;
        std::optional<std::string> placeholder;
    } cases[] = {
        { "a phone number", "<input type=\"tel\" placeholder=\"请输入手机号码\">", "tel", "请输入手机号码" },
        { "no type is text", "<input name=q>", "text", std::nullopt },
        { "the type in capitals, a password", "<input TYPE='PASSWORD'>", "password", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto blocks = detail::plainBlocksOfHTML(c.html);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].kind, detail::WebPageBlockKind::Field);
        EXPECT_EQ(blocks[0].inputType, c.type);
        EXPECT_EQ(blocks[0].placeholder, c.placeholder);
    }
}

TEST_F(WebViewTest, AnInputIsAFieldOneTypesIntoBetweenTheTextAroundIt)
{
    webView->loadHTMLString("<h2>充值</h2><form><p>手机号码：<input type=\"tel\" placeholder=\"请输入手机号码\"></p>"
                            "<p>密码<input type=password value=secret></p></form><p>到账</p>",
        NSURL::URLWithString(server.url("/recharge")));
    ASSERT_TRUE(runUntil([&] { return delegate->ended(); }));
    const auto& views = webView->renderedViews();
    ASSERT_EQ(views.size(), 6u);
    const auto phone = std::dynamic_pointer_cast<UITextField>(views[2]);
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->placeholder(), "请输入手机号码");
    EXPECT_EQ(phone->text(), "");
    EXPECT_EQ(phone->keyboardType(), UIKeyboardTypePhonePad);
    EXPECT_FALSE(phone->isSecureTextEntry());
    // The field is 300 points wide on a web view 320 wide.
    EXPECT_EQ(phone->frame().size.width, 300);
    EXPECT_GT(phone->frame().size.height, 20);
    const auto password = std::dynamic_pointer_cast<UITextField>(views[4]);
    ASSERT_TRUE(password);
    EXPECT_TRUE(password->isSecureTextEntry());
    EXPECT_EQ(password->text(), "secret");
    // Views are stacked: each starts no higher than the bottom of the one before it.
    for (size_t i = 1; i < views.size(); ++i)
        EXPECT_GE(views[i]->frame().origin.y, CGRectGetMaxY(views[i - 1]->frame())) << "view " << i;
}

TEST_F(WebViewTest, HeadingsAreBoldListItemsBulletedAndPicturesAsWideAsThePage)
{
    webView->loadHTMLString("<h1>Goods</h1><img src=\"/picture.png\"><p>Fresh rice</p><ul><li>One</li></ul>"
                            "<img src=\"/missing.png\"><a href=\"/other\">Buy now</a>",
        NSURL::URLWithString(server.url("/goods")));
    ASSERT_TRUE(runUntil([&] { return delegate->ended(); }));
    const auto& views = webView->renderedViews();
    ASSERT_EQ(views.size(), 6u);
    const auto heading = std::dynamic_pointer_cast<UILabel>(views[0]);
    ASSERT_TRUE(heading);
    EXPECT_TRUE(heading->font().isBold());
    EXPECT_GT(heading->font().pointSize(), std::dynamic_pointer_cast<UILabel>(views[2])->font().pointSize());
    ASSERT_TRUE(std::dynamic_pointer_cast<UILabel>(views[3]));
    EXPECT_EQ(std::dynamic_pointer_cast<UILabel>(views[3])->text(), "• One");
    const auto picture = std::dynamic_pointer_cast<UIImageView>(views[1]);
    ASSERT_TRUE(picture);
    // The picture arrives from the page's host; the page lays out again with its proportions
    // (40 x 20 on a page 300 points wide).
    ASSERT_TRUE(runUntil([&] { return picture->image() != nullptr; }));
    EXPECT_EQ(picture->frame(), CGRectMake(10, picture->frame().origin.y, 300, 150));
    for (size_t i = 1; i < views.size(); ++i)
        EXPECT_GE(views[i]->frame().origin.y, CGRectGetMaxY(views[i - 1]->frame())) << "view " << i;
    // A picture that does not come keeps its place and shows nothing.
    const auto missing = std::dynamic_pointer_cast<UIImageView>(views[4]);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->image());
    // The scroll content must reach at least the bottom of the last view, the link button.
    EXPECT_GE(webView->scrollView()->contentSize().height, CGRectGetMaxY(views[5]->frame()));
}

// A web view filling a screen under a translucent bar starts each page below the bar, as a table
// starts its rows: the page's first line is not hidden beneath the bar.
TEST_F(WebViewTest, APageUnderATranslucentBarStartsBelowIt)
{
    // The web view fills a screen pushed into a navigation controller with a translucent bar;
    // after the window lays out, the top content inset equals the bar's bottom edge.
    auto screen = UIViewController::create();
    webView->setFrame(screen->view()->bounds());
    screen->view()->addSubview(webView);
    auto stack = UINavigationController::create(screen);
    stack->navigationBar()->setTranslucent(true);
    auto window = UIWindow::create(UIScreen::mainScreen().bounds());
    window->setRootViewController(stack);
    window->updateIfNeeded();
    const CGFloat barBottom = CGRectGetMaxY(stack->navigationBar()->frame());
    ASSERT_GT(barBottom, 0);
    EXPECT_EQ(webView->scrollView()->contentInset().top, barBottom);

    for (const char* page : { "<p>First line</p><p>Second</p>", "<h1>Next page</h1>" }) {
        SCOPED_TRACE(page);
        // Each page is loaded after scrolling down by 200, so its first view must be shown below
        // the bar again and not at the old offset.
        webView->scrollView()->setContentOffset(CGPointMake(0, 200));
        webView->loadHTMLString(page, NSURL::URLWithString(server.url("/page")));
        ASSERT_TRUE(runUntil([&] { return delegate->ended(); }));
        delegate->events.clear();
        window->updateIfNeeded();
        ASSERT_FALSE(webView->renderedViews().empty());
        const auto& first = webView->renderedViews().front();
        EXPECT_GE(first->convertRectToView(first->bounds(), window).origin.y, barBottom);
    }
    // The root view controller is removed before the window and stack go out of scope.
    window->setRootViewController(nullptr);
}

TEST_F(WebViewTest, ThePageShowsItsTextAndOneButtonPerLinkThatFollowsIt)
{
    // Head and title produce no views; each paragraph becomes a label and each link a button
    // titled with its text.
    webView->loadHTMLString("<html><head><title>Goods</title></head><body><p>Fresh rice</p>"
                            "<a href=\"/other\">Buy now</a><p>Call us</p><a "
                            "href=\"tel:4006065500\">Phone</a></body></html>",
        NSURL::URLWithString(server.url("/goods")));
    ASSERT_TRUE(runUntil([&] { return delegate->ended(); }));
    delegate->events.clear();

    const auto& views = webView->renderedViews();
    ASSERT_EQ(views.size(), 4u);
    std::vector<std::string> shown;
    for (const auto& view : views) {
        // Each view is placed in the web view's scroll view.
        EXPECT_EQ(view->superview().get(), webView->scrollView().get());
        if (const auto label = std::dynamic_pointer_cast<UILabel>(view))
            shown.push_back("label " + label->text());
        else if (const auto button = std::dynamic_pointer_cast<UIButton>(view))
            shown.push_back("button " + button->titleForState(UIControlStateNormal).value_or(""));
    }
    const std::vector<std::string> expectedViews
        = { "label Fresh rice", "button Buy now", "label Call us", "button Phone" };
    EXPECT_EQ(shown, expectedViews);
    EXPECT_GT(views[1]->frame().origin.y, views[0]->frame().origin.y);
    EXPECT_GE(webView->scrollView()->contentSize().height, CGRectGetMaxY(views[3]->frame()));

    // A tap on a link's button is a link-clicked navigation, resolved against the page's address.
    std::static_pointer_cast<UIButton>(views[1])->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(runUntil([&] { return delegate->ended(); }));
    EXPECT_EQ(delegate->events.front(), "start " + server.url("/other") + " 0");
    EXPECT_EQ(delegate->events.back(), "didFinish Other");
    // The new page (a title and no body) replaces the old page's views.
    EXPECT_TRUE(webView->renderedViews().empty());
    // The views of the old page are removed from their superview, not just dropped from
    // renderedViews.
    for (const auto& view : views)
        EXPECT_EQ(view->superview(), nullptr);
}
