// Sharing to KW through the web share, end to end: the promoter application signed in through its
// login screen against fieldlark-backend, driven by taps on the virtual clock. With the open
// platform's web-view switch on, the share page opens in the library's own window over the
// application; with KW absent, it opens in the KW browser. What travels is checked on every side:
// the page as the phone shows it, the upload the open platform received, what it stored, and the
// answer the library handed the application.

#include "tests/modules/promoter/RetailerPagesPhone.h"

#include <algorithm>
#include <string_view>

#include "counterparts/kwbrowser/KWBrowserApplication.h"
#include "modules/promoter/web/LinkTableVC.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageRepresentation.h"
#include "src/KWApi/KWApiInterface.h"
#include "src/KWApi/KWWebViewKit.h"
#include "src/ZodoruzOpenApi_IOS/Common/ConfigManager.h"
#include "src/ZodoruzOpenApi_IOS/TCWebViewController.h"
#include "tests/support/ApplicationHands.h"
#include "tests/support/KWOnPhone.h"
#include "tests/support/KWTestPhone.h"

namespace {

using fieldlark::test::KWWindowHands;

constexpr char kLinksTitle[] = "注册栖槐账号，畅享正品网购生活";
constexpr char kLinksDescription[] = "网购上栖槐，省钱又轻松，正品行货，品质保证！";
constexpr long kFriendTile = 4;
// The path the upload test passes to logged() to find the share page's picture upload among the
// requests the back-end recorded.
constexpr char kUploadPath[] = "/cgi-bin/qconn_share/upload_share_image";

class KWWebShareFromLinksTest : public fieldlark::test::RetailerPagesTest {
protected:
    void SetUp() override
    {
        RetailerPagesTest::SetUp();
        if (HasFatalFailure())
            return;
        fieldlark::test::mapKWLibraryHosts(ports_.kwOpen);
        // The observer goes in before any tile is tapped, so every library call of the share is
        // logged into `calls`.
        observeCalls();
    }

    void TearDown() override
    {
        links.reset();
        RetailerPagesTest::TearDown();
    }

    // The library's calls, observed in the application's current process.
    void observeCalls()
    {
        inApp([log = calls] {
            KWApiInterface::setCallObserverForTesting([log](std::string_view call) { log->emplace_back(call); });
        });
    }
    // Counts rather than tests for presence, so a test can require that an answer came exactly
    // once, or a second time after a second share.
    long heardCalls(const std::string& call) const { return std::count(calls->begin(), calls->end(), call); }
    // Counts every onResp whatever its codes, so a stray second answer of any kind is caught, not
    // only a repeat of the expected one.
    long heardResponses() const
    {
        return std::count_if(calls->begin(), calls->end(),
            [](const std::string& call) { return call.starts_with("onResp"); });
    }

    // The open platform's web-view switch goes on, and the application starts again to read it
    // (it asks at launch), the promoter logging in again.
    void relaunchWithWebShare()
    {
        // Subcode 0 is what the application later reads back as verdict 1; the sharing tests below
        // show that with 1 the friend tile opens the library's share window instead of KW.
        ASSERT_TRUE(control("POST", "/control/kw/config", { { "subcode", 0 } }).value("ok", false));
        // Terminating ends the process, and its call observer and windows go with it.
        phone->terminateApplication(FieldlarkApplication::bundleIdentifier);
        launch();
        ASSERT_TRUE(app);
        // The new process needs its own observer; `calls` is the same shared vector, so entries
        // logged before the relaunch stay in it.
        observeCalls();
        // Waits until the launch-time configuration has reached ConfigManager; a tap made before
        // that would not open the web share.
        ASSERT_TRUE(runUntil(
            [&] { return inApp([] { return ConfigManager::GetInstance()->getServerSDKWebKWShare(); }) == 1; }));
        // `screen` and `driver` are replaced because the old ones belong to the terminated
        // process's window; the relaunched application starts on the login screen.
        screen = std::dynamic_pointer_cast<LoginVC>(app->loginNav()->topViewController());
        ASSERT_TRUE(screen);
        driver = std::make_unique<platform::UIDriver>(app->window());
        logInAs("demo_promoter", "fieldlark123");
        // home() stays empty until the signed-in home screen exists; three finished requests is
        // the bar this test sets before it settles and opens the links screen.
        ASSERT_TRUE(runUntil([&] { return home() && fieldlark::test::finishedRequests(*home()) >= 3; }));
        driver->settle();
    }

    void openLinksScreen()
    {
        links = openLinks();
        ASSERT_TRUE(links);
        link = links->phoneLinkLab()->text();
        ASSERT_FALSE(link.empty());
    }

    void tapFriendTile() { ASSERT_TRUE(driver->tap(tile(links, true, kFriendTile))) << driver->lastError(); }

    std::shared_ptr<platform::UIWindow> shareWindow() const
    {
        // Null when the library has no web-view kit, which is how awaitShareWindowClosed tells
        // that the window is gone.
        return inApp([] {
            const auto& kit = KWWebViewKit::instance()->webViewKit();
            return kit ? kit->window() : nullptr;
        });
    }
    bool shareWindowShows(const std::string& text) const
    {
        return inApp([&] { return KWWindowHands::showsText(shareWindow(), text); });
    }
    bool tapInShareWindow(const std::string& text) const
    {
        return inApp([&] { return KWWindowHands::tap(shareWindow(), text); });
    }
    std::shared_ptr<platform::UIWebView> shareWebView() const
    {
        return inApp([] {
            const auto& kit = KWWebViewKit::instance()->webViewKit();
            const auto& controller = kit ? kit->webViewController() : nullptr;
            return controller ? controller->webview() : nullptr;
        });
    }
    // Waits until the share window has slid out.
    bool awaitShareWindowClosed()
    {
        // KWWindowHands gets two probes: the end condition, the window being gone, and whether the
        // kit is still closing.
        return KWWindowHands::waitSliding([&] { return shareWindow() == nullptr; },
            [&] { return inApp([] { return KWWebViewKit::instance()->webViewKit()->isClosing(); }); });
    }
    // Waits for the share window with its page.
    void awaitSharePage()
    {
        ASSERT_TRUE(runUntil([&] { return shareWindowShows(kLinksTitle); }));
        // Settling after the title appears lets taps land on a page that has stopped moving.
        ASSERT_TRUE(inApp([&] { return KWWindowHands::settle(shareWindow()); }));
    }
    nlohmann::json storedShares() const { return control("GET", "/control/kw/shares")["shares"]; }

    std::shared_ptr<LinkTableVC> links;
    std::string link;
    std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
};

} // namespace

TEST_F(KWWebShareFromLinksTest, TheSdkSharePageSlidesInAndSendAnswersTheApplicationOnce)
{
    relaunchWithWebShare();
    openLinksScreen();
    tapFriendTile();
    awaitSharePage();
    for (const auto& text : { std::string("分享"), std::string("关闭"), std::string(kLinksTitle),
             std::string(kLinksDescription), link, std::string("发送"), std::string("上传图片") })
        EXPECT_TRUE(shareWindowShows(text)) << text;
    // The library's window is the key window, so the page sits over the application rather than in
    // another app.
    EXPECT_EQ(inApp([] { return platform::UIApplication::sharedApplication()->keyWindow(); }), shareWindow());
    // KW's record of the addresses it was asked to open stays empty: the web share never switches
    // apps.
    EXPECT_TRUE(kw->describe()["opened"].empty()) << "KW does not open";

    ASSERT_TRUE(tapInShareWindow("发送"));
    ASSERT_TRUE(runUntil([&] { return heardCalls("onResp: 2 0") == 1; }));
    // The wait for the window to close comes after the answer, and the wait for quiet after that;
    // the final count then shows that no second answer arrived once the window was gone.
    ASSERT_TRUE(awaitShareWindowClosed());
    fieldlark::test::runUntilQuiet();
    EXPECT_EQ(heardResponses(), 1);
    const auto shares = storedShares();
    ASSERT_EQ(shares.size(), 1u) << shares.dump();
    // "sdkweb" marks a share sent from the library's window; the browser test expects "browser"
    // for the same share.
    EXPECT_EQ(shares[0]["route"], "sdkweb");
    EXPECT_EQ(shares[0]["title"], kLinksTitle);
    EXPECT_EQ(shares[0]["url"], link);
    EXPECT_TRUE(kw->describe()["opened"].empty());
    EXPECT_EQ(phone->frontApplicationIdentifier(), std::optional<std::string>(FieldlarkApplication::bundleIdentifier));
    EXPECT_TRUE(driver->findViewByText("推广链接") || driver->findViewByText(link));
}

TEST_F(KWWebShareFromLinksTest, ClosingTheShareWindowAnswersOneCancelAndSwitchingOffSendsTheNextShareToKW)
{
    relaunchWithWebShare();
    openLinksScreen();
    tapFriendTile();
    awaitSharePage();
    ASSERT_TRUE(tapInShareWindow("关闭"));
    // Closing is answered as a cancel, error -4, and nothing is stored.
    ASSERT_TRUE(runUntil([&] { return heardCalls("onResp: 2 -4") == 1; }));
    ASSERT_TRUE(awaitShareWindowClosed());
    fieldlark::test::runUntilQuiet();
    EXPECT_EQ(heardResponses(), 1);
    EXPECT_TRUE(storedShares().empty());

    // The page's "不再使用网页分享": the stored verdict changes, and the next share goes to KW.
    driver->settle();
    tapFriendTile();
    awaitSharePage();
    ASSERT_TRUE(tapInShareWindow("不再使用网页分享"));
    // The switch turns verdict 1 into 2 without a relaunch; the page itself stays open.
    ASSERT_TRUE(
        runUntil([&] { return inApp([] { return ConfigManager::GetInstance()->getServerSDKWebKWShare(); }) == 2; }));
    EXPECT_TRUE(shareWindowShows(kLinksTitle)) << "the page stays";
    ASSERT_TRUE(tapInShareWindow("关闭"));
    // The count is 2 because the first cancel is still in `calls`.
    ASSERT_TRUE(runUntil([&] { return heardCalls("onResp: 2 -4") == 2; }));
    ASSERT_TRUE(awaitShareWindowClosed());
    driver->settle();
    tapFriendTile();
    // With verdict 2 the same tile goes to KW as a friend share, so KW's recipient list shows.
    ASSERT_TRUE(runUntil([&] { return kw->isInFront() && kw->showsText("李春花"); })) << kw->shownTexts();
    EXPECT_EQ(kw->describe()["opened"].size(), 1u);
    EXPECT_EQ(shareWindow(), nullptr);
}

TEST_F(KWWebShareFromLinksTest, UploadingThePictureSendsTheLogoAsJpegAndHandsTheReplyToThePage)
{
    relaunchWithWebShare();
    openLinksScreen();
    tapFriendTile();
    awaitSharePage();
    const auto web = shareWebView();
    ASSERT_TRUE(web);
    ASSERT_TRUE(tapInShareWindow("上传图片"));
    // The web view's upload callbacks stay empty until the back-end's reply has been handed to the
    // page.
    ASSERT_TRUE(runUntil([&] { return !fieldlark::test::uploadCallbacks(*web).empty(); }));
    fieldlark::test::runUntilQuiet();
    const auto uploads = logged(kUploadPath);
    ASSERT_EQ(uploads.size(), 1u) << uploads.dump();
    // The whole header is compared, boundary included.
    EXPECT_EQ(header(uploads[0], "Content-Type"), "multipart/form-data; boundary=cC1122iAaB0xlJc");
    const auto& fields = uploads[0]["decoded"];
    EXPECT_EQ(fields["appid"], "1104862731");
    EXPECT_EQ(fields["sdkv"], "2.8");
    // The open id is the page's (no KW login yet: empty), the number the counter's value.
    const std::string name = fields.value("share_image.filename", "");
    EXPECT_TRUE(name.starts_with("_") && name.ends_with("_image.jpg.jpg")) << name;
    // The links screen's picture is the PNG of "share_logo": it goes as JPEG at 0.4.
    const auto logo = platform::UIImage::imageWithData(
        platform::UIImagePNGRepresentation(platform::UIImage::imageNamed("share_logo")).value_or(""));
    ASSERT_TRUE(logo);
    const auto expected = platform::UIImageJPEGRepresentation(logo, 0.4);
    ASSERT_TRUE(expected);
    // Only the byte count is compared, not the bytes.
    EXPECT_EQ(fields["bytes"], expected->size());

    const auto callbacks = fieldlark::test::uploadCallbacks(*web);
    ASSERT_EQ(callbacks.size(), 1u);
    ASSERT_TRUE(callbacks[0].is_object());
    const auto& argument = callbacks[0];
    EXPECT_EQ(argument["data"]["retcode"], 0);
    // The page receives the same address the back-end returned for the upload.
    EXPECT_EQ(argument["data"]["url"], fields["url"]);
    EXPECT_EQ(heardResponses(), 0) << "the upload answers the page only";
    ASSERT_TRUE(tapInShareWindow("关闭"));
    // Closing gets rid of the window so it does not carry over into TearDown.
    ASSERT_TRUE(awaitShareWindowClosed());
}

TEST_F(KWWebShareFromLinksTest, WithoutKWTheKWBrowserShowsThePageAndSendBringsTheApplicationBack)
{
    // With KW deleted, the library falls back to the KW browser installed next.
    ASSERT_TRUE(phone->deleteApplication(counterparts::KWBundleIdentifier).hasValue());
    auto log = std::make_shared<counterparts::KWBrowserLog>();
    auto browser = counterparts::kwBrowserCounterpart("new", log);
    ASSERT_TRUE(browser.install(*phone).hasValue());
    // ApplicationHands drives the browser from outside the application, by its bundle identifier.
    ApplicationHands hands(*phone, counterparts::KWBrowserBundleIdentifier);
    openLinksScreen();
    tapFriendTile();
    ASSERT_TRUE(runUntil([&] { return hands.isInFront() && hands.showsText("发送"); })) << hands.shownTexts();
    ASSERT_EQ(log->opened.size(), 1u);
    const std::string opened = log->opened[0]["url"];
    EXPECT_TRUE(opened.starts_with("mkwbrowser://url=http://kwopenapi.fieldlark.test/api/check?")) << opened;
    EXPECT_TRUE(hands.showsText(kLinksTitle));
    ASSERT_TRUE(hands.settle());
    ASSERT_TRUE(hands.tap("发送"));
    // Both must hold together: the application is back in front and has had one success answer.
    ASSERT_TRUE(runUntil([&] {
        return phone->frontApplicationIdentifier() == std::optional<std::string>(FieldlarkApplication::bundleIdentifier)
            && heardCalls("onResp: 2 0") == 1;
    }));
    fieldlark::test::runUntilQuiet();
    EXPECT_EQ(heardResponses(), 1);
    const auto shares = storedShares();
    ASSERT_EQ(shares.size(), 1u);
    // The stored route names the browser, unlike "sdkweb" for the library's own window.
    EXPECT_EQ(shares[0]["route"], "browser");
    EXPECT_EQ(shares[0]["url"], link);
}
