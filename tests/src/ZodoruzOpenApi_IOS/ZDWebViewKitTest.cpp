// The KW library's web window on a test application of the simulated phone: it slides in over the
// application and out again, reports the page's end once, classifies load failures, runs the bar
// operations a page asks for through the script bridge, and nothing else.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/Artwork.h"
#include "platform/foundation/NSError.h"
#include "platform/net/NSURLError.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "src/ZodoruzOpenApi_IOS/TCUiKit.h"
#include "src/ZodoruzOpenApi_IOS/TCWebNavigationController.h"
#include "src/ZodoruzOpenApi_IOS/ZDWebViewKit.h"
#include "tests/src/ZodoruzOpenApi_IOS/KWScreensPhone.h"

namespace {

using fieldlark::test::runUntil;

// Records every delegate call so tests can count reports. It lets every ordinary load go ahead,
// and a request it is asked about without a URL is recorded as an empty string.
class RecordingKitDelegate : public ZDWebViewKitDelegate {
public:
    std::vector<std::optional<platform::NSError>> finished;
    std::vector<platform::NSError> contentErrors;
    std::vector<platform::NSError> networkErrors;
    std::vector<std::string> asked;

    void webViewKitDidFinishedWithError(const std::shared_ptr<ZDWebViewKit>&,
        const std::optional<platform::NSError>& error) override
    {
        finished.push_back(error);
    }
    void webViewKitDidLoadWithContentError(const std::shared_ptr<ZDWebViewKit>&,
        const platform::NSError& error) override
    {
        contentErrors.push_back(error);
    }
    void webViewKitDidLoadWithNetworkError(const std::shared_ptr<ZDWebViewKit>&,
        const platform::NSError& error) override
    {
        networkErrors.push_back(error);
    }
    bool webViewKitShouldStartLoadWithRequest(const std::shared_ptr<ZDWebViewKit>&,
        const std::shared_ptr<platform::NSURLRequest>& request, platform::UIWebViewNavigationType) override
    {
        asked.push_back(request && request->URL() ? request->URL()->absoluteString() : std::string());
        return true;
    }
};

class ZDWebViewKitTest : public fieldlark::test::KWScreensPhoneTest {
protected:
    // Opens a kit on a blank page and lets it slide in.
    std::shared_ptr<ZDWebViewKit> openKit(const std::string& address = "about:blank",
        std::optional<std::string> title = std::string("页面"))
    {
        // The kit is remembered only weakly, so tests that let it go are not kept from seeing it
        // freed.
        auto kit = ZDWebViewKit::initWithUrl(address, std::move(title), delegate);
        opened.push_back(kit);
        EXPECT_TRUE(kit->open());
        EXPECT_TRUE(kit->window());
        if (kit->window()) {
            EXPECT_TRUE(settle(kit->window()));
        }
        return kit;
    }

    // Waits until the kit's window has slid out and gone.
    bool closes(const std::shared_ptr<ZDWebViewKit>& kit)
    {
        // The first predicate is the end state, the window gone; the second holds while the
        // slide-out is still under way.
        return waitSliding([&] { return kit->window() == nullptr; }, [&] { return kit->isClosing(); });
    }

    std::shared_ptr<platform::UIWebView> pageOf(const ZDWebViewKit& kit)
    {
        // A kit without a controller has no page, so callers get null.
        return kit.webViewController() ? kit.webViewController()->webview() : nullptr;
    }

    // The page follows `address` as a tapped link would; answers whether the page's address
    // changed to it (it was loaded).
    bool follow(const ZDWebViewKit& kit, const std::string& address)
    {
        const auto page = pageOf(kit);
        if (!page)
            return false;
        page->followLinkForTesting(address);
        // Loading is asynchronous, so the page is polled until it stops.
        runUntil([&] { return !page->isLoading(); });
        // Only an address the page actually ended on counts; a bridge address is run or dropped
        // and never becomes the page's request, so it answers false.
        return page->request() && page->request()->URL() && page->request()->URL()->absoluteString() == address;
    }

    // Any kit a test left alive is closed without animation before the base fixture tears the
    // phone down, so no kit window outlives its test.
    void TearDown() override
    {
        for (const auto& weak : opened) {
            if (const auto kit = weak.lock())
                kit->doCloseWithNotAnimation();
        }
        KWScreensPhoneTest::TearDown();
    }

    // One delegate serves every kit a test opens, so its records add up across them.
    std::shared_ptr<RecordingKitDelegate> delegate = std::make_shared<RecordingKitDelegate>();
    std::vector<std::weak_ptr<ZDWebViewKit>> opened;
};

TEST_F(ZDWebViewKitTest, SlidesInOverTheApplicationAndOutOnClose)
{
    std::weak_ptr<ZDWebViewKit> weak;
    std::shared_ptr<platform::UIWindow> window;
    {
        auto kit = ZDWebViewKit::initWithUrl(std::string("about:blank"), std::string("出错提示"), delegate);
        weak = kit;
        ASSERT_TRUE(kit->open());
        window = kit->window();
        ASSERT_TRUE(window);
        EXPECT_EQ(keyWindow(), window);
    }
    // Nobody holds the kit: its window on screen keeps it.
    ASSERT_TRUE(settle(window));
    // After the slide-in the window covers the whole screen.
    EXPECT_EQ(window->frame(), platform::UIScreen::mainScreen().bounds());
    ASSERT_FALSE(weak.expired());
    EXPECT_TRUE(showsText(window, "出错提示"));
    EXPECT_TRUE(showsText(window, "关闭"));
    ASSERT_TRUE(tap(window, "关闭"));
    // The kit is freed only once the slide-out ends; until then isClosing tells the wait it is
    // still sliding.
    ASSERT_TRUE(waitSliding([&] { return weak.expired(); },
        [&] {
            const auto kit = weak.lock();
            return kit && kit->isClosing();
        }));
    ASSERT_EQ(delegate->finished.size(), 1u);
    // A close by the user reports the end once, with no error.
    EXPECT_FALSE(delegate->finished[0].has_value());
    EXPECT_EQ(keyWindow(), appWindow());
    // The closed window keeps no controller, so the kit's page goes with it.
    EXPECT_EQ(window->rootViewController(), nullptr);
}

TEST_F(ZDWebViewKitTest, OpeningTwiceShowsOneWindowAndASecondCloseIsIgnored)
{
    auto kit = openKit();
    const auto first = kit->window();
    // A second open while shown builds a new window and empties the first instead of stacking two
    // kit windows.
    ASSERT_TRUE(kit->open());
    EXPECT_NE(kit->window(), first);
    EXPECT_EQ(first->rootViewController(), nullptr);
    // The first page went with its window, and said so once.
    EXPECT_EQ(delegate->finished.size(), 1u);
    EXPECT_FALSE(kit->isClosing());
    const auto windows = platform::UIApplication::sharedApplication()->windows();
    // Exactly two windows hold controllers, so the emptied first kit window no longer counts.
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                  [](const auto& window) { return window->rootViewController() != nullptr; }),
        2)
        << "the application's and the kit's";
    ASSERT_TRUE(settle(kit->window()));

    // doClose starts the slide-out and marks the kit as closing.
    kit->doClose();
    EXPECT_TRUE(kit->isClosing());
    const auto closing = kit->window();
    // While closing, further close calls are ignored, animated or not.
    kit->doClose();
    kit->doCloseWithNotAnimation();
    // The second and third requests did not cut the slide short.
    EXPECT_EQ(kit->window(), closing);
    ASSERT_TRUE(closes(kit));
    EXPECT_FALSE(kit->isClosing());
    EXPECT_EQ(keyWindow(), appWindow());
    // Two end reports in all: the replaced first page's and this close's.
    EXPECT_EQ(delegate->finished.size(), 2u);
}

TEST_F(ZDWebViewKitTest, LoadFailuresAreClassifiedAndKeptForTheCloseReport)
{
    auto kit = openKit();
    const auto controller = kit->webViewController();
    ASSERT_TRUE(controller);
    const auto page = controller->webview();
    // Three failures fed straight to the controller: the NSURL -999 is reported as a content
    // error, the WebKit 102 to neither list, and the NSURL -1001 as a network error.
    controller->webViewDidFailLoadWithError(page, platform::NSError(platform::NSURLErrorDomain, -999));
    controller->webViewDidFailLoadWithError(page, platform::NSError(platform::WebKitErrorDomain, 102));
    controller->webViewDidFailLoadWithError(page, platform::NSError(platform::NSURLErrorDomain, -1001));
    ASSERT_EQ(delegate->contentErrors.size(), 1u);
    EXPECT_EQ(delegate->contentErrors[0].code(), -999);
    ASSERT_EQ(delegate->networkErrors.size(), 1u);
    EXPECT_EQ(delegate->networkErrors[0].code(), -1001);
    // A failure never closes the window; the last one goes with the close report.
    EXPECT_TRUE(kit->window());
    ASSERT_TRUE(tap(kit->window(), "关闭"));
    ASSERT_EQ(delegate->finished.size(), 1u);
    ASSERT_TRUE(delegate->finished[0].has_value());
    EXPECT_EQ(delegate->finished[0]->code(), -1001);
    // The view disappearing afterwards reports nothing more.
    ASSERT_TRUE(closes(kit));
    EXPECT_EQ(delegate->finished.size(), 1u);
}

TEST_F(ZDWebViewKitTest, AnUnreachablePageIsReportedAsANetworkError)
{
    // Nothing answers on port 1 of the loopback address, so the load really fails and comes back
    // as a network error while the window stays.
    auto kit = openKit("http://127.0.0.1:1/nothing");
    ASSERT_TRUE(runUntil([&] { return !delegate->networkErrors.empty(); }));
    EXPECT_EQ(delegate->networkErrors[0].domain(), platform::NSURLErrorDomain);
    EXPECT_TRUE(kit->window());
}

TEST_F(ZDWebViewKitTest, TheBridgeRunsOnlyTheBarAndCloseOperations)
{
    struct Case {
        const char* name;
        const char* address;
        std::optional<std::string> title; // the navigation title afterwards
        bool closes;
    };
    const Case cases[] = {
        { "title", "ZDWebViewKit://setNavigationTitle-/Hello%20World", "Hello World", false },
        { "escaped slash stays in its argument", "ZDWebViewKit://setNavigationTitle-/a%2Fb", "a/b", false },
        { "no argument passes nil", "ZDWebViewKit://setNavigationTitle-", std::nullopt, false },
        { "unknown operation", "ZDWebViewKit://noSuchOperation-/x", "页面", false },
        { "too many components", "ZDWebViewKit://setNavigationTitle-/a/b", "页面", false },
        { "bad escape", "ZDWebViewKit://setNavigationTitle-/%FF%FE", "页面", false },
        { "teardown without report is not the page's", "ZDWebViewKit://closeWindow", "页面", false },
        { "loading another page is not the page's", "ZDWebViewKit://loadReqURL-webTitle-delegate-/http%3A%2F%2Fx/t/d",
            "页面", false },
        { "scheme in any case", "zdwebviewkit://doClose", "页面", true },
        { "without animation", "ZDWEBVIEWKIT://doCloseWithNotAnimation", "页面", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh kit and closes it at the end, so one case's title or close cannot
        // reach the next.
        auto kit = openKit();
        const auto item = kit->webViewController()->navigationItem();
        const auto asked = delegate->asked.size();
        EXPECT_FALSE(follow(*kit, c.address)) << "a bridge address is never loaded";
        EXPECT_EQ(item->title(), c.title);
        if (c.closes) {
            EXPECT_TRUE(closes(kit));
        } else {
            EXPECT_TRUE(kit->window());
        }
        EXPECT_EQ(delegate->asked.size(), asked) << "bridge addresses are not the delegate's to judge";
        kit->doCloseWithNotAnimation();
    }
}

TEST_F(ZDWebViewKitTest, PagesBindScriptsToBarButtonsAndHideTheBar)
{
    auto kit = openKit();
    const auto page = pageOf(*kit);
    // The right button keeps its decoded text as its title, while the left one's text becomes the
    // system Done item; each is bound to the script that follows the text.
    ASSERT_FALSE(follow(*kit, "ZDWebViewKit://setRightNavigationBarButton-bindingJS-/%E5%88%86%E4%BA%AB/share()"));
    ASSERT_FALSE(follow(*kit, "ZDWebViewKit://setLeftNavigationBarButton-bindingJS-/%E5%AE%8C%E6%88%90/done()"));
    const auto item = kit->webViewController()->navigationItem();
    ASSERT_TRUE(item->leftBarButtonItem());
    EXPECT_EQ(item->leftBarButtonItem()->systemItem(), std::optional(platform::UIBarButtonSystemItemDone));
    ASSERT_TRUE(item->rightBarButtonItem());
    EXPECT_EQ(item->rightBarButtonItem()->title(), std::optional<std::string>("分享"));
    ASSERT_TRUE(tap(kit->window(), "分享"));
    item->leftBarButtonItem()->sendAction();
    // Tapping the right button and sending the left one's action evaluate their scripts on the
    // page, in that order.
    EXPECT_EQ(page->evaluatedScripts(), (std::vector<std::string> { "share()", "done()" }));

    // A button bound to no script does nothing.
    kit->setRightNavigationBarButton(std::string("取消"), std::nullopt);
    // With no script the Cancel text becomes the system Cancel item and its action evaluates
    // nothing.
    EXPECT_EQ(item->rightBarButtonItem()->systemItem(), std::optional(platform::UIBarButtonSystemItemCancel));
    item->rightBarButtonItem()->sendAction();
    EXPECT_EQ(page->evaluatedScripts().size(), 2u);

    const auto navigation
        = std::dynamic_pointer_cast<platform::UINavigationController>(kit->window()->rootViewController());
    ASSERT_TRUE(navigation);
    // The first argument is the hidden flag, true for YES and false for 0; the second is the
    // animated flag.
    ASSERT_FALSE(follow(*kit, "ZDWebViewKit://setNavigationBarHidden-animated-/YES/0"));
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    ASSERT_FALSE(follow(*kit, "ZDWebViewKit://setNavigationBarHidden-animated-/0/1"));
    EXPECT_FALSE(navigation->isNavigationBarHidden());
}

TEST_F(ZDWebViewKitTest, ALocalPageSeesItsQueryOnTheOrchardHostWithoutABar)
{
    const auto file = folder.path() / "local.html";
    std::ofstream(file) << "<html><head><title>本地</title></head><body><p>对话</p></body></html>";
    // A local file opened with a query and no title.
    auto kit = openKit("file://localhost" + file.string() + "?appid=1&x=%E4%B8%AD", std::nullopt);
    const auto page = pageOf(*kit);
    ASSERT_TRUE(runUntil([&] { return page->request() != nullptr && !page->isLoading(); }));
    // The page's request is reported at the host's root address with the file's query kept,
    // percent escapes included.
    EXPECT_EQ(page->request()->URL()->absoluteString(), "http://kworchard.fieldlark.test/?appid=1&x=%E4%B8%AD");
    EXPECT_EQ(page->documentTitle(), std::optional<std::string>("本地"));
    const auto navigation
        = std::dynamic_pointer_cast<platform::UINavigationController>(kit->window()->rootViewController());
    ASSERT_TRUE(navigation);
    // This page runs with its bar hidden.
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    // Opened without a title: the controller learns the page's, the bar keeps the empty one.
    EXPECT_EQ(kit->webViewController()->webTitle(), std::optional<std::string>("本地"));
    EXPECT_EQ(kit->webViewController()->navigationItem()->title(), std::nullopt);
}

TEST_F(ZDWebViewKitTest, ThePresenterReusesOneWebWindow)
{
    auto presenter = TCUiKit::initWithAppId(std::string(fieldlark::test::kKWScreensAppId));
    // popWebViewWnd opens the presenter's kit; a second call reuses the same kit and window and
    // shows the new title.
    ASSERT_TRUE(presenter->popWebViewWnd(std::string("about:blank"), std::string("一"), delegate));
    const auto kit = presenter->webViewKit();
    ASSERT_TRUE(kit && kit->window());
    ASSERT_TRUE(presenter->popWebViewWnd(std::string("about:blank"), std::string("二"), delegate));
    EXPECT_EQ(presenter->webViewKit(), kit);
    ASSERT_TRUE(settle(kit->window()));
    EXPECT_TRUE(showsText(kit->window(), "二"));

    // A controller for the caller to present: the web window goes, no new one opens.
    const auto controller = presenter->getWebViewController(std::string("about:blank"), std::string("三"), delegate);
    ASSERT_TRUE(controller);
    EXPECT_EQ(kit->window(), nullptr);
    // The presenter swaps in a fresh kit that has no window, while the old kit's window is already
    // gone.
    EXPECT_NE(presenter->webViewKit(), kit);
    EXPECT_EQ(presenter->webViewKit()->window(), nullptr);
    EXPECT_EQ(controller->webTitle(), std::optional<std::string>("三"));
    EXPECT_EQ(keyWindow(), appWindow());
    // There is no login controller; popLoginWnd still answers true, and setViewControllerData
    // answers false for nothing and for an empty object.
    EXPECT_EQ(presenter->getLoginViewController(), nullptr);
    EXPECT_TRUE(presenter->popLoginWnd());
    EXPECT_FALSE(presenter->setViewControllerData(std::nullopt));
    EXPECT_FALSE(presenter->setViewControllerData(nlohmann::json::object()));
}

TEST_F(ZDWebViewKitTest, ThePresentersEndClosesItsWebWindow)
{
    std::weak_ptr<ZDWebViewKit> weak;
    {
        auto presenter = TCUiKit::initWithAppId(std::string(fieldlark::test::kKWScreensAppId));
        presenter->popWebViewWnd(std::string("about:blank"), std::string("一"), delegate);
        weak = presenter->webViewKit();
    }
    // Dropping the presenter frees its kit and hands the key window back to the application.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(keyWindow(), appWindow());
}

TEST_F(ZDWebViewKitTest, TheBarTakesTheDefaultPictureFromTheResourceBundle)
{
    // The path answers even here, where the application has no resource bundle; only its file name
    // is checked.
    const auto path = TCWebNavigationController::navigationBarImagePath();
    ASSERT_TRUE(path);
    EXPECT_EQ(std::filesystem::path(*path).filename(), "zodoruzSDKNavigationBar.png");
    auto kit = openKit();
    const auto navigation
        = std::dynamic_pointer_cast<platform::UINavigationController>(kit->window()->rootViewController());
    ASSERT_TRUE(navigation);
    // The test application's bundle has no resource bundle: the bar keeps its own look.
    EXPECT_EQ(navigation->navigationBar()->backgroundImageForBarMetrics(platform::UIBarMetricsDefault), nullptr);
}

// The application ships the library's resource bundle in its resource folder, as fieldlark does.
class ZDWebViewKitBundleTest : public ZDWebViewKitTest {
protected:
    // Points the test application's bundle at the artwork folder, which holds the library's
    // resource bundle.
    std::filesystem::path bundlePath() const override { return base::artworkDirectory(); }
};

TEST_F(ZDWebViewKitBundleTest, TheBarShowsTheBundlesPicture)
{
    auto kit = openKit();
    const auto navigation
        = std::dynamic_pointer_cast<platform::UINavigationController>(kit->window()->rootViewController());
    ASSERT_TRUE(navigation);
    const auto image = navigation->navigationBar()->backgroundImageForBarMetrics(platform::UIBarMetricsDefault);
    ASSERT_TRUE(image);
    // The bundled picture comes through at its own 320 by 44 size.
    EXPECT_EQ(image->size().width, 320);
    EXPECT_EQ(image->size().height, 44);
}

class ZDWebViewKitMissingBarTest : public ZDWebViewKitBundleTest {
protected:
    // The info entry names a picture path inside a bundle that is not there.
    nlohmann::json extraInfo() const override
    {
        return { { "zodoruzSDKResource", { { "NavigationBar", "Missing.bundle/bar.png" } } } };
    }
};

TEST_F(ZDWebViewKitMissingBarTest, ANamedPictureThatIsMissingLeavesTheBarAsItIs)
{
    auto kit = openKit();
    const auto navigation
        = std::dynamic_pointer_cast<platform::UINavigationController>(kit->window()->rootViewController());
    ASSERT_TRUE(navigation);
    EXPECT_EQ(navigation->navigationBar()->backgroundImageForBarMetrics(platform::UIBarMetricsDefault), nullptr);
}

} // namespace
