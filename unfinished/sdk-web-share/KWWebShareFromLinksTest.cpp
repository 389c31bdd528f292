// Sharing to KW through the web share, end to end: the promoter application
// signed in through its login screen against fieldlark-backend, driven by taps
// on the virtual clock. With the open platform's web-view switch on, the share
// page opens in the library's own window over the application; with KW absent,
// it opens in the KW browser. What travels is checked on every side: the page
// as the phone shows it, the upload the open platform received, what it stored,
// and the answer the library handed the application.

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
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "src/ZodoruzOpenApi_IOS/TCWebViewController.h"
#include "tests/support/KWOnPhone.h"

namespace {

// Title the links screen hands to the share; it is looked for on the share page and in the stored
// share's record. awaitSharePage waits on the same text written out.
constexpr char kLinksTitle[] = "注册栖槐账号，畅享正品网购生活";
constexpr char kLinksDescription[] =
    "网购上栖槐，省钱又轻松，正品行货，品质保证！";
// Tag of the tile inside the phone share area that tapFriendTile taps to start the share.
constexpr long kFriendTile = 4;
// Path under which logged() finds the picture upload the open platform received.
constexpr char kUploadPath[] = "/cgi-bin/qconn_share/upload_share_image";

// To the retailer pages test it adds the library's host mappings, a log of the library's calls,
// and helpers that reach into the application's process to look at the share window.
class KWWebShareFromLinksTest : public fieldlark::test::RetailerPagesTest {
protected:
  // Every library host goes to the open platform counterpart's plain port. The open API host also
  // goes to the TLS port on 443, so both forms of the library's requests reach the local
  // counterpart.
  void SetUp() override {
    RetailerPagesTest::SetUp();
    // A fatal failure in the base setup stops here, before any host is mapped.
    if (HasFatalFailure())
      return;
    for (const char *host : libraryHosts())
      platform::NetworkHostMap::shared().mapHost(host, 80, ports_.kwOpen);
    platform::NetworkHostMap::shared().mapHost(TCOSDKEndpoints::kOpenApiHost,
                                               443, ports_.kwOpenTls);
    fieldlark::test::mapKWAppHost(ports_.kwOpen);
    // The observer belongs to the running process, so relaunchWithWebShare installs it again after
    // its restart.
    observeCalls();
  }

  void TearDown() override {
    // The links screen is dropped first. Then every mapping made in SetUp is undone, including the
    // KW application host mapped by mapKWAppHost, before the base tears down.
    links.reset();
    for (const char *host : libraryHosts())
      platform::NetworkHostMap::shared().unmapHost(host, 80);
    platform::NetworkHostMap::shared().unmapHost(TCOSDKEndpoints::kOpenApiHost,
                                                 443);
    platform::NetworkHostMap::shared().unmapHost(counterparts::KWAppHost, 80);
    RetailerPagesTest::TearDown();
  }

  // One list for SetUp and TearDown, so mapping and unmapping cover the same nine hosts.
  static std::vector<const char *> libraryHosts() {
    return {TCOSDKEndpoints::kOrchardHost, TCOSDKEndpoints::kOpenApiHost,
            TCOSDKEndpoints::kFusionHost,  TCOSDKEndpoints::kConnectHost,
            TCOSDKEndpoints::kReportHost,  TCOSDKEndpoints::kStatsHost,
            TCOSDKEndpoints::kSpeedHost,   TCOSDKEndpoints::kHomeHost,
            TCOSDKEndpoints::kPresenceHost};
  }

  // The library's calls, observed in the application's current process.
  void observeCalls() {
    // The shared pointer is copied into the observer, so each call the library reports lands in
    // this fixture's own vector.
    inApp([log = calls] {
      KWApiInterface::setCallObserverForTesting(
          [log](std::string_view call) { log->emplace_back(call); });
    });
  }
  // Counts exact matches, so "onResp: 2 0" and "onResp: 2 -4" are counted apart. Tests compare the
  // count with 1 or 2 to catch a repeated answer.
  long heardCalls(const std::string &call) const {
    return std::count(calls->begin(), calls->end(), call);
  }

  // The open platform's web-view switch goes on, and the application starts
  // again to read it (it asks at launch), the promoter logging in again.
  void relaunchWithWebShare() {
    // The counterpart must acknowledge with "ok"; a reply without it reads as false and fails.
    ASSERT_TRUE(control("POST", "/control/kw/config", {{"subcode", 0}})
                    .value("ok", false));
    // The switch is read only at launch, so the process ends and starts again. The app pointer is
    // replaced, and the call observer goes back into the new process.
    phone->terminateApplication(FieldlarkApplication::bundleIdentifier);
    launch();
    ASSERT_TRUE(app);
    observeCalls();
    // Polls the config manager until it holds 1, the value these tests treat as on. The page's
    // switch-off later turns it into 2.
    ASSERT_TRUE(runUntil([&] {
      return inApp([] {
               return ConfigManager::GetInstance()->getServerSDKWebKWShare();
             }) == 1;
    }));
    // The new process has a new window, so the driver is rebuilt on it after the login screen is
    // found on top of the login navigation.
    screen = std::dynamic_pointer_cast<LoginVC>(
        app->loginNav()->topViewController());
    ASSERT_TRUE(screen);
    driver = std::make_unique<platform::UIDriver>(app->window());
    logInAs("demo_promoter", "fieldlark123");
    // Home counts as ready once three of its requests have finished. Settling afterwards lets the
    // next taps land on a still screen.
    ASSERT_TRUE(runUntil([&] {
      return home() && fieldlark::test::finishedRequests(*home()) >= 3;
    }));
    driver->settle();
  }

  void openLinksScreen() {
    links = openLinks();
    ASSERT_TRUE(links);
    // The link shown on the screen is kept, so it can be compared with the page and with the
    // stored share's url. An empty label fails here rather than later.
    link = links->phoneLinkLab()->text();
    ASSERT_FALSE(link.empty());
  }

  void tapFriendTile() {
    // The area is looked up before scrolling but checked only afterwards. The scroll to the top
    // and the settle come before the tap, so the driver taps the tile where it now is.
    const auto area =
        links->phoneLinkView()->viewWithTag(LinkTableVC::phoneShareAreaTag);
    links->backgroundSV()->setContentOffset({0, 0});
    driver->settle();
    ASSERT_TRUE(area);
    ASSERT_TRUE(driver->tap(area->viewWithTag(kFriendTile)))
        << driver->lastError();
  }

  // The application's key window (the share window while it is open) in a
  // person's hands.
  std::unique_ptr<platform::UIDriver> keyWindowDriver() const {
    // Built inside the application, so it wraps whichever window is key at that moment.
    return inApp([] {
      return std::make_unique<platform::UIDriver>(
          platform::UIApplication::sharedApplication()->keyWindow());
    });
  }
  bool shareWindowShows(const std::string &text) const {
    return inApp([&] {
      const auto &kit = KWWebViewKit::instance()->webViewKit();
      // A missing kit or window gives false rather than a failure, so runUntil can poll this
      // before the window exists.
      if (!kit || !kit->window())
        return false;
      platform::UIDriver driver(kit->window());
      return driver.findViewByText(text) != nullptr;
    });
  }
  bool shareWindowClosed() const {
    return inApp([] {
      const auto &kit = KWWebViewKit::instance()->webViewKit();
      // Closed means either no kit at all or a kit without a window.
      return !kit || !kit->window();
    });
  }
  bool tapInShareWindow(const std::string &text) const {
    return inApp([&] {
      platform::UIDriver driver(
          KWWebViewKit::instance()->webViewKit()->window());
      // Settles before searching so the page's views are laid out. A failure is reported inside
      // the app with the driver's error and also returned for the caller's ASSERT.
      driver.settle();
      const auto view = driver.findViewByText(text);
      const bool tapped = view && driver.tap(view);
      EXPECT_TRUE(tapped) << text << ": " << driver.lastError();
      return tapped;
    });
  }
  std::shared_ptr<platform::UIWebView> shareWebView() const {
    return inApp([] {
      const auto &kit = KWWebViewKit::instance()->webViewKit();
      // A null at any step, whether kit, controller or view, yields a null pointer.
      const auto &controller = kit ? kit->webViewController() : nullptr;
      return controller ? controller->webview() : nullptr;
    });
  }
  // Waits for the share window with its page.
  void awaitSharePage() {
    ASSERT_TRUE(runUntil(
        [&] { return shareWindowShows("注册栖槐账号，畅享正品网购生活"); }));
    // The window must also settle, so the page is still before anything on it is tapped.
    ASSERT_TRUE(inApp([] {
      platform::UIDriver driver(
          KWWebViewKit::instance()->webViewKit()->window());
      return driver.settle();
    }));
  }
  nlohmann::json storedShares() const {
    // What the open platform counterpart stored from the shares it received.
    return control("GET", "/control/kw/shares")["shares"];
  }

  std::shared_ptr<LinkTableVC> links;
  std::string link;
  // Created with the fixture, so the vector exists before SetUp's observeCalls hands it to the
  // library.
  std::shared_ptr<std::vector<std::string>> calls =
      std::make_shared<std::vector<std::string>>();
};

} // namespace

TEST_F(KWWebShareFromLinksTest,
       TheSdkSharePageSlidesInAndSendAnswersTheApplicationOnce) {
  // KW is on the phone. With the switch on, the share must still stay in the library's window,
  // which the "opened" checks confirm.
  fieldlark::test::KWOnPhone kw(*phone);
  relaunchWithWebShare();
  openLinksScreen();
  tapFriendTile();
  awaitSharePage();
  // The link read from the links screen must also show on the page.
  for (const auto &text :
       {std::string("分享"), std::string("关闭"), std::string(kLinksTitle),
        std::string(kLinksDescription), link, std::string("发送"),
        std::string("上传图片")})
    EXPECT_TRUE(shareWindowShows(text)) << text;
  // The share window lies over the application as its key window.
  EXPECT_TRUE(
      inApp([] {
        return platform::UIApplication::sharedApplication()->keyWindow();
      }) ==
      inApp([] { return KWWebViewKit::instance()->webViewKit()->window(); }));
  EXPECT_TRUE(kw.describe()["opened"].empty()) << "KW does not open";

  // Send must give exactly one success answer and close the window.
  ASSERT_TRUE(tapInShareWindow("发送"));
  ASSERT_TRUE(runUntil(
      [&] { return heardCalls("onResp: 2 0") == 1 && shareWindowClosed(); }));
  // Once the phone is quiet, the answers are counted again, so a late duplicate or a second answer
  // of any kind fails.
  fieldlark::test::runUntilQuiet();
  EXPECT_EQ(heardCalls("onResp: 2 0"), 1);
  EXPECT_EQ(std::count_if(
                calls->begin(), calls->end(),
                [](const std::string &c) { return c.starts_with("onResp"); }),
            1);
  const auto shares = storedShares();
  ASSERT_EQ(shares.size(), 1u) << shares.dump();
  // "sdkweb" is the route the counterpart records for a share sent from the library's window.
  EXPECT_EQ(shares[0]["route"], "sdkweb");
  EXPECT_EQ(shares[0]["title"], kLinksTitle);
  EXPECT_EQ(shares[0]["url"], link);
  EXPECT_TRUE(kw.describe()["opened"].empty());
  // The application stays in front; nothing else was opened.
  EXPECT_EQ(phone->frontApplicationIdentifier(),
            std::optional<std::string>(FieldlarkApplication::bundleIdentifier));
}

TEST_F(
    KWWebShareFromLinksTest,
    ClosingTheShareWindowAnswersOneCancelAndSwitchingOffSendsTheNextShareToKW) {
  fieldlark::test::KWOnPhone kw(*phone);
  relaunchWithWebShare();
  openLinksScreen();
  tapFriendTile();
  awaitSharePage();
  // Closing answers with -4 and stores nothing.
  ASSERT_TRUE(tapInShareWindow("关闭"));
  ASSERT_TRUE(runUntil(
      [&] { return heardCalls("onResp: 2 -4") == 1 && shareWindowClosed(); }));
  fieldlark::test::runUntilQuiet();
  EXPECT_EQ(heardCalls("onResp: 2 -4"), 1);
  EXPECT_TRUE(storedShares().empty());

  // The page's "不再使用网页分享": the stored verdict changes, and the next
  // share goes to KW.
  driver->settle();
  tapFriendTile();
  awaitSharePage();
  // The switch-off only changes the stored verdict. The window stays open and still needs closing,
  // which brings the second -4.
  ASSERT_TRUE(tapInShareWindow("不再使用网页分享"));
  ASSERT_TRUE(runUntil([&] {
    return inApp([] {
             return ConfigManager::GetInstance()->getServerSDKWebKWShare();
           }) == 2;
  }));
  ASSERT_TRUE(tapInShareWindow("关闭"));
  ASSERT_TRUE(runUntil(
      [&] { return heardCalls("onResp: 2 -4") == 2 && shareWindowClosed(); }));
  driver->settle();
  // With the verdict at 2, the same tile now opens KW itself. The test waits for KW in front
  // showing a contact, with KW opened exactly once.
  tapFriendTile();
  ASSERT_TRUE(runUntil([&] {
    return kw.isInFront() && kw.showsText("李春花");
  })) << kw.shownTexts();
  EXPECT_EQ(kw.describe()["opened"].size(), 1u);
}

TEST_F(KWWebShareFromLinksTest,
       UploadingThePictureSendsTheLogoAsJpegAndHandsTheReplyToThePage) {
  relaunchWithWebShare();
  openLinksScreen();
  tapFriendTile();
  awaitSharePage();
  // Kept before the tap so the page's evaluated scripts can be read afterwards.
  const auto web = shareWebView();
  ASSERT_TRUE(web);
  ASSERT_TRUE(tapInShareWindow("上传图片"));
  // The bridge answers the page by evaluating a script that calls uploadImageCallback.
  ASSERT_TRUE(runUntil([&] {
    return inApp([&] {
      const auto &scripts = web->evaluatedScripts();
      return std::any_of(scripts.begin(), scripts.end(),
                         [](const std::string &s) {
                           return s.starts_with("uploadImageCallback(");
                         });
    });
  }));
  // Exactly one upload arrived, and its form fields were decoded by the counterpart.
  const auto uploads = logged(kUploadPath);
  ASSERT_EQ(uploads.size(), 1u) << uploads.dump();
  const auto &fields = uploads[0]["decoded"];
  EXPECT_EQ(fields["appid"], "1104862731");
  EXPECT_EQ(fields["sdkv"], "2.8");
  // The open id is the page's (no KW login yet: empty), the number the
  // counter's value.
  const std::string name = fields.value("share_image.filename", "");
  EXPECT_TRUE(name.starts_with("_") && name.ends_with("_image.jpg.jpg"))
      << name;
  // The links screen's picture is the PNG of "share_logo": it goes as JPEG at
  // 0.4.
  const auto logo = platform::UIImage::imageWithData(
      platform::UIImagePNGRepresentation(
          platform::UIImage::imageNamed("share_logo"))
          .value_or(""));
  ASSERT_TRUE(logo);
  const auto expected = platform::UIImageJPEGRepresentation(logo, 0.4);
  ASSERT_TRUE(expected);
  EXPECT_EQ(fields["bytes"], expected->size());

  // The last matching script is taken.
  std::string script;
  inApp([&] {
    for (const auto &s : web->evaluatedScripts())
      if (s.starts_with("uploadImageCallback("))
        script = s;
  });
  // 20 is the length of "uploadImageCallback(", and size - 21 also drops the closing ")". For
  // "uploadImageCallback({})", size 23, this leaves substr(20, 2), which is "{}". Parsing does not
  // throw; bad text gives a non-object and fails the next assert.
  const auto argument = nlohmann::json::parse(
      script.substr(20, script.size() - 21), nullptr, false);
  ASSERT_TRUE(argument.is_object()) << script;
  EXPECT_EQ(argument["data"]["retcode"], 0);
  // The page gets the same picture address the counterpart recorded for the upload.
  EXPECT_EQ(argument["data"]["url"], fields["url"]);
  ASSERT_TRUE(tapInShareWindow("关闭"));
  ASSERT_TRUE(runUntil([&] { return shareWindowClosed(); }));
}

TEST_F(KWWebShareFromLinksTest,
       WithoutKWTheKWBrowserShowsThePageAndSendBringsTheApplicationBack) {
  // KW is absent, and only the KW browser in its "new" form is installed. Its log records the
  // addresses it was opened with and what it handed back.
  auto log = std::make_shared<counterparts::KWBrowserLog>();
  auto browser = counterparts::kwBrowserCounterpart("new", log);
  ASSERT_TRUE(browser.install(*phone).hasValue());
  ApplicationHands hands(*phone, counterparts::KWBrowserBundleIdentifier);
  // There is no relaunch here, so the config call that turns the switch on is never made.
  openLinksScreen();
  tapFriendTile();
  ASSERT_TRUE(runUntil([&] {
    return hands.isInFront() && hands.showsText("发送");
  })) << hands.shownTexts();
  ASSERT_EQ(log->opened.size(), 1u);
  const std::string opened = log->opened[0]["url"];
  // The browser gets its own scheme wrapping the open platform's check address.
  EXPECT_TRUE(opened.starts_with(
      "mkwbrowser://url=http://kwopenapi.fieldlark.test/api/check?"))
      << opened;
  EXPECT_TRUE(hands.showsText(kLinksTitle));
  ASSERT_TRUE(hands.tap("发送"));
  // Send in the browser must bring the application back to the front with one success answer.
  ASSERT_TRUE(runUntil([&] {
    return phone->frontApplicationIdentifier() ==
               std::optional<std::string>(
                   FieldlarkApplication::bundleIdentifier) &&
           heardCalls("onResp: 2 0") == 1;
  }));
  const auto shares = storedShares();
  ASSERT_EQ(shares.size(), 1u);
  // "browser" is the route the counterpart records for this path. The browser handed its result
  // back once.
  EXPECT_EQ(shares[0]["route"], "browser");
  EXPECT_EQ(log->handed.size(), 1u);
}

TEST_F(KWWebShareFromLinksTest,
       WithoutKWOrItsBrowserTheSystemBrowserGetsThePage) {
  // Neither KW nor its browser is installed, so the request goes to the system browser.
  openLinksScreen();
  tapFriendTile();
  ASSERT_TRUE(runUntil([&] {
    return !phone->systemURLRequests(platform::SystemHandler::Browser).empty();
  }));
  const auto requests =
      phone->systemURLRequests(platform::SystemHandler::Browser);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(
      requests[0].URL.starts_with("http://kwopenapi.fieldlark.test/api/check?"))
      << requests[0].URL;
  // The library's sendReq: call was seen on the way.
  EXPECT_TRUE(std::find(calls->begin(), calls->end(), "sendReq:") !=
              calls->end());
}
