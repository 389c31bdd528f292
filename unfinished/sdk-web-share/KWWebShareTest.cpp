// The web share on a test's phone against fieldlark-backend: the page
// parameters, the SDK share window with its page, its bridge and its one result
// per share, the browser share's choice of browser, and the recognition of
// return addresses, hostile ones included.

#include "tests/src/KWApi/KWWebSharePhone.h"

#include "counterparts/kwbrowser/KWBrowserApplication.h"
#include "platform/foundation/NSStringEscaping.h"
#include "src/ZodoruzOpenApi_IOS/Common/ConfigManager.h"

namespace {

using fieldlark::test::runUntil;
using fieldlark::test::runUntilQuiet;

// Return address the page opens after a share. Tests append "result=…" and, for a completed share,
// a percent-encoded "response=…".
constexpr char kBack[] =
    "zodoruz1104862731://kwcallback.fieldlark.test/?#action=shareToKW&";

// The page parameters the address carries, unescaped.
std::map<std::string, std::string> pageParameters(const std::string &address) {
  // Reads everything after the first '?'. Without a '?', find gives npos and npos + 1 wraps to 0,
  // so the whole address is read. Pieces are split on '&', the key runs up to the first '=', and
  // the value is percent-decoded, with "<bad>" when decoding fails. A later duplicate key
  // overwrites an earlier one. Example: "a?x=1&y=%41" gives {x: "1", y: "A"}.
  std::map<std::string, std::string> found;
  const auto query = address.substr(address.find('?') + 1);
  std::size_t start = 0;
  while (start < query.size()) {
    const auto amp = query.find('&', start);
    const auto piece = query.substr(
        start, amp == std::string::npos ? std::string::npos : amp - start);
    const auto equals = piece.find('=');
    found[piece.substr(0, equals)] =
        platform::NSString::stringByRemovingPercentEncoding(
            piece.substr(equals + 1))
            .value_or("<bad>");
    start = amp == std::string::npos ? query.size() : amp + 1;
  }
  return found;
}

class KWWebShareTest : public fieldlark::test::KWWebSharePhoneTest {
protected:
  // The kit is the library's singleton, so state such as isComplete carries between calls in one
  // test.
  std::shared_ptr<KWWebViewKit> kit() const { return KWWebViewKit::instance(); }
  // Opens the SDK share and waits for its page.
  void openShare(const std::shared_ptr<KWApiMessage> &message,
                 const std::string &pageText) {
    // Opening must return 0 before the page is awaited. On a timeout, the texts the page does show
    // are printed.
    ASSERT_EQ(kit()->openSDKWebKWShare(message), 0);
    ASSERT_TRUE(runUntil([&] { return pageShows(pageText); }))
        << testing::PrintToString(pageTexts());
    ASSERT_TRUE(settled());
  }
  bool heardResponses(std::size_t count) {
    // Waits for at least count answers; tests recount exactly after runUntilQuiet.
    return runUntil([&] { return heard->responses.size() >= count; });
  }
};

TEST_F(KWWebShareTest, TitlesAndSummariesAreCutWithoutSplittingACharacter) {
  // Four UTF-8 bytes.
  const std::string emoji = "\xF0\x9F\x98\x80"; // two UTF-16 units
  // Titles are cut above 40 UTF-16 units, summaries above 200, to limit - 1 units. A cut never
  // ends inside the emoji. In "emoji at 39-40 of 41", keeping 39 units would split the pair, so
  // only 38 remain. In "emoji at 38-39 of 41", the pair fits within 39 and is kept.
  static const struct {
    const char *name;
    std::string text;
    bool summary;
    std::string sent;
  } cases[] = {
      {"title of 40", std::string(40, 'a'), false, std::string(40, 'a')},
      {"title of 41", std::string(41, 'a'), false, std::string(39, 'a')},
      {"Chinese title of 41",
       [] {
         std::string t;
         for (int i = 0; i < 41; ++i)
           t += "栖";
         return t;
       }(),
       false,
       [] {
         std::string t;
         for (int i = 0; i < 39; ++i)
           t += "栖";
         return t;
       }()},
      {"emoji at 39-40 of 41", std::string(38, 'a') + emoji + "b", false,
       std::string(38, 'a')},
      {"emoji at 38-39 of 41", std::string(37, 'a') + emoji + "bb", false,
       std::string(37, 'a') + emoji},
      {"summary of 200", std::string(200, 's'), true, std::string(200, 's')},
      {"summary of 201", std::string(201, 's'), true, std::string(199, 's')},
      {"emoji at 199-200 of 201", std::string(198, 's') + emoji + "t", true,
       std::string(198, 's')},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The SDK page's builder and the browser's builder must cut the same way.
    for (const bool sdk : {true, false}) {
      nlohmann::json param = nlohmann::json::object();
      // The text under test goes in its own field, and the other field gets a short fixed value.
      const auto message = c.summary ? news("t", c.text) : news(c.text, "s");
      ASSERT_EQ(sdk ? kit()->setSDKWebShareParam(message, param)
                    : kit()->setShareParam(message, param),
                0);
      EXPECT_EQ(param[c.summary ? "summary" : "title"], c.sent);
    }
  }
}

TEST_F(KWWebShareTest,
       TheSdkPageAddressCarriesTheShareAndTheFormsFixedParameters) {
  nlohmann::json param = nlohmann::json::object();
  const auto message = news("注册栖槐账号", "网购上栖槐",
                            KWApiMessageTypeSendMessageToKWOrchard);
  ASSERT_EQ(kit()->setSDKWebShareParam(message, param), 0);
  const auto address = kit()->webShareToOrchard(message, param);
  ASSERT_TRUE(address);
  EXPECT_EQ(address->rfind("http://kworchard.fieldlark.test/open/connect/"
                           "widget/mobile/sdk_orshare/index.htm?",
                           0),
            0u);
  // at() throws on a missing key, so each parameter checked this way must be present.
  const auto p = pageParameters(*address);
  EXPECT_EQ(p.at("title"), "注册栖槐账号");
  EXPECT_EQ(p.at("summary"), "网购上栖槐");
  EXPECT_EQ(p.at("targeturl"), "http://promotion.fieldlark.test/r/1");
  EXPECT_EQ(p.at("imageUrl"), "http://promotion.fieldlark.test/p.png");
  EXPECT_EQ(p.at("shareType"), "3");
  EXPECT_EQ(p.count("uploadid"), 0u);
  EXPECT_EQ(p.at("appId"), "1104862731");
  EXPECT_EQ(p.at("nobar"), "1");
  EXPECT_EQ(p.at("page"), "orshare.html");
  EXPECT_EQ(p.at("loginpage"), "loginindex.html");
  EXPECT_EQ(p.at("logintype"), "orchard");
  EXPECT_EQ(p.at("site"), "禾岭通");
  EXPECT_EQ(p.at("sdkv"), "2.8");
  // No KW login has taken place, so the open id is empty.
  EXPECT_EQ(p.at("openid"), "");

  // A picture given as data, with no address: the page asks for the upload.
  auto object = KWApiNewsObject::objectWithURL(
      platform::NSURL::URLWithString("http://promotion.fieldlark.test/r/1"),
      std::string("t"), std::nullopt, std::optional<std::string>("GIF89a..."));
  nlohmann::json withData = nlohmann::json::object();
  // Picture data with no picture address switches the share type from 3 to 2 and asks for an
  // upload id instead of imageUrl.
  ASSERT_EQ(kit()->setSDKWebShareParam(KWApiMessage::messageWithObject(object),
                                       withData),
            0);
  EXPECT_EQ(withData["shareType"], "2");
  EXPECT_TRUE(withData.contains("uploadid"));
  EXPECT_FALSE(withData.contains("imageUrl"));
}

TEST_F(KWWebShareTest, RefusalsComeBeforeAnythingOpens) {
  static const struct {
    const char *name;
    std::shared_ptr<KWApiMessage> message;
    int sdk;
    int browser;
  } cases[] = {
      {"no title", news(std::nullopt, "s"), 5, 5},
      {"empty title", news("", "s"), 5, 5},
      {"news without an address",
       KWApiMessage::messageWithObject(KWApiNewsObject::objectWithURL(
           nullptr, std::string("t"), std::nullopt,
           std::optional<std::string>())),
       5, 5},
      {"a text object",
       KWApiMessage::messageWithObject(
           KWApiTextObject::objectWithText(std::string("x"))),
       1, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kit()->openSDKWebKWShare(c.message), c.sdk);
    EXPECT_EQ(kit()->openWebKWShare(c.message), c.browser);
  }
  // Clearing the registered id comes after the loop, since it affects every later open; both forms
  // then return -1.
  KWApi::registerZURidovorAppId(std::nullopt);
  EXPECT_EQ(kit()->openSDKWebKWShare(news("t", "s")), -1);
  EXPECT_EQ(kit()->openWebKWShare(news("t", "s")), -1);
  // No window opened and no address went to the system.
  runUntilQuiet();
  EXPECT_TRUE(windowClosed());
  EXPECT_TRUE(phone->systemURLRequests().empty());
}

TEST_F(KWWebShareTest, SendOnTheSdkPageClosesTheWindowAndAnswersOnceWithZero) {
  openShare(news("注册栖槐账号", "网购上栖槐"), "注册栖槐账号");
  EXPECT_TRUE(pageShows("网购上栖槐"));
  EXPECT_TRUE(pageShows("http://promotion.fieldlark.test/r/1"));
  ASSERT_TRUE(tap("发送"));
  ASSERT_TRUE(heardResponses(1));
  ASSERT_TRUE(runUntil([&] { return windowClosed(); }));
  runUntilQuiet();
  ASSERT_EQ(heard->responses.size(), 1u);
  EXPECT_EQ(heard->responses[0].first, "0");
  // The page's answer goes out through the return address, with {"ret":0} percent-encoded.
  EXPECT_EQ(heard->opened, std::vector<std::string>{
                               std::string(kBack) +
                               "result=complete&response=%7B%22ret%22%3A0%7D"});
  const auto shares = storedShares();
  ASSERT_EQ(shares.size(), 1u);
  EXPECT_EQ(shares[0]["route"], "sdkweb");
  EXPECT_EQ(shares[0]["target"], "friend");
  // After a sent share the kit reports complete and closed (1).
  EXPECT_TRUE(kit()->isComplete());
  EXPECT_EQ(kit()->isClosed(), 1);
}

TEST_F(KWWebShareTest, ClosingOrCancellingTheWindowAnswersExactlyOneCancel) {
  for (const char *button : {"关闭", "取消"}) {
    SCOPED_TRACE(button);
    // Answers are cleared for each button, so each button has to produce its own single cancel.
    heard->responses.clear();
    openShare(news("注册栖槐账号", "网购上栖槐"), "注册栖槐账号");
    ASSERT_TRUE(tap(button));
    ASSERT_TRUE(heardResponses(1));
    ASSERT_TRUE(runUntil([&] { return windowClosed(); }));
    runUntilQuiet();
    ASSERT_EQ(heard->responses.size(), 1u);
    EXPECT_EQ(
        heard->responses[0],
        std::make_pair(std::string("-4"),
                       std::string("the user give up the current operation")));
  }
  // Neither button stored a share.
  EXPECT_TRUE(storedShares().empty());
}

TEST_F(KWWebShareTest, TheBridgeUploadsThePictureAndHandsTheReplyToThePage) {
  auto object = KWApiNewsObject::objectWithURL(
      platform::NSURL::URLWithString("http://promotion.fieldlark.test/r/1"),
      std::string("商品"), std::string("好货"),
      std::optional<std::string>("GIF89a-goods-picture"));
  // Picture data without an address makes the page request an upload.
  openShare(KWApiMessage::messageWithObject(object), "商品");
  ASSERT_TRUE(tap("上传图片"));
  const auto web = shareWebView();
  ASSERT_TRUE(web);
  ASSERT_TRUE(runUntil([&] {
    const auto &scripts = web->evaluatedScripts();
    return std::any_of(scripts.begin(), scripts.end(),
                       [](const std::string &s) {
                         return s.starts_with("uploadImageCallback(");
                       });
  }));
  std::string script;
  // The last matching script is used. The same 20 and size - 21 cut as above strips
  // "uploadImageCallback(" and ")".
  for (const auto &s : web->evaluatedScripts())
    if (s.starts_with("uploadImageCallback("))
      script = s;
  const auto argument = nlohmann::json::parse(
      script.substr(20, script.size() - 21), nullptr, false);
  ASSERT_TRUE(argument.is_object()) << script;
  EXPECT_EQ(argument["data"]["retcode"], 0) << script;
  const std::string address = argument["data"].value("url", "");
  EXPECT_FALSE(address.empty());
  // The reply's context is the upload id the page address carried.
  EXPECT_EQ(
      argument["context"],
      pageParameters(web->request()->URL()->absoluteString()).at("uploadid"));

  // The page shows the uploaded picture, and "发送" shares it.
  ASSERT_TRUE(tap("刷新"));
  ASSERT_TRUE(runUntil([&] {
    return web->loadedHTMLString().find(address) != std::string::npos;
  }));
  ASSERT_TRUE(tap("发送"));
  ASSERT_TRUE(heardResponses(1));
  const auto shares = storedShares();
  ASSERT_EQ(shares.size(), 1u);
  EXPECT_EQ(shares[0]["previewUrl"], address);
}

TEST_F(KWWebShareTest, TheBridgeSwitchesTheWebShareOffOnlyForThisApplication) {
  const auto config = ConfigManager::GetInstance();
  // The verdict starts at 1, and the cases run in order on the same stored value. Only this
  // application's id with sdkWebShare=0 sets 2, and the next case's =1 sets it back to 1, which
  // the remaining case then keeps.
  config->updateServerSDKWebKWShare(1);
  static const struct {
    const char *name;
    const char *query;
    int stored;
  } cases[] = {
      {"another application", "appid=999&sdkWebShare=0", 1},
      {"empty value", "appid=1104862731&sdkWebShare=", 1},
      {"no value", "appid=1104862731", 1},
      {"this application, off", "appid=1104862731&sdkWebShare=0", 2},
      {"this application, on", "appid=1104862731&sdkWebShare=1", 1},
      {"a value that is neither", "appid=1104862731&sdkWebShare=7", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    kit()->handleOpenJSBridge(
        platform::NSURLRequest::requestWithURL(platform::NSURL::URLWithString(
            std::string("openjsbridge://updateSDKWebShare?") + c.query)));
    EXPECT_EQ(config->getServerSDKWebKWShare(), c.stored);
  }
}

TEST_F(KWWebShareTest, ReturnAddressesAreParsedNotSearchedFor) {
  static const struct {
    const char *name;
    std::string address;
    bool recognised;
    std::optional<std::pair<std::string, std::string>> answer;
  } cases[] = {
      {"complete",
       std::string(kBack) + "result=complete&response=%7B%22ret%22%3A0%7D",
       true, std::make_pair("0", "(none)")},
      {"complete with a message",
       std::string(kBack) +
           "result=complete&response=%7B%22ret%22%3A3%2C%22msg%22%3A%22x%22%7D",
       true, std::make_pair("3", "x")},
      {"cancel", std::string(kBack) + "result=cancel", true,
       std::make_pair("-4", "the user give up the current operation")},
      {"the action share",
       "zodoruz1104862731://kwcallback.fieldlark.test/"
       "?#action=share&result=cancel",
       true, std::make_pair("-4", "the user give up the current operation")},
      {"scheme in another case",
       "ZODORUZ1104862731://KWCALLBACK.fieldlark.test/"
       "?#action=share&result=cancel",
       true, std::make_pair("-4", "the user give up the current operation")},
      {"the registered scheme",
       "kw41dade0b://kwcallback.fieldlark.test/?#action=share&result=cancel",
       true, std::make_pair("-4", "the user give up the current operation")},
      {"result x", std::string(kBack) + "result=x", true,
       std::make_pair("-5", "unknown error")},
      {"response not JSON",
       std::string(kBack) + "result=complete&response=nope", true,
       std::make_pair("-5", "unknown error")},
      {"ret abc",
       std::string(kBack) +
           "result=complete&response=%7B%22ret%22%3A%22abc%22%7D",
       true, std::make_pair("-5", "unknown error")},
      {"1 MiB",
       std::string(kBack) +
           "result=complete&response=" + std::string(1 << 20, 'x'),
       true, std::make_pair("-5", "unknown error")},
      {"no action",
       "zodoruz1104862731://kwcallback.fieldlark.test/?#result=cancel", true,
       std::nullopt},
      {"another application's id",
       "zodoruz999://kwcallback.fieldlark.test/?#action=share&result=cancel",
       false, std::nullopt},
      {"an id that merely starts the same",
       "zodoruz11048627310://kwcallback.fieldlark.test/?#action=share", false,
       std::nullopt},
      {"another host", "zodoruz1104862731://evil/?#action=share", false,
       std::nullopt},
      {"the pieces elsewhere",
       "http://evil.test/zodoruz1104862731/"
       "kwcallback.fieldlark.test?#action=share",
       false, std::nullopt},
      {"the host as a user",
       "zodoruz1104862731://kwcallback.fieldlark.test@evil/?#action=share",
       false, std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto url = platform::NSURL::URLWithString(c.address);
    ASSERT_TRUE(url);
    EXPECT_EQ(KWWebViewKit::canHanleOpenUrlFromSafari(url), c.recognised);
    const auto message = KWWebViewKit::messageWithSafariUrl(url);
    ASSERT_EQ(message != nullptr, c.answer.has_value());
    if (!message)
      continue;
    // A recognised answer is always a response from KW carrying a result object.
    EXPECT_EQ(message->type(), KWApiMessageTypeResponseFromKW);
    const auto result =
        std::dynamic_pointer_cast<KWApiResultObject>(message->object());
    ASSERT_TRUE(result);
    // value_or("(none)") turns a missing code or description into text the cases can compare.
    EXPECT_EQ(std::make_pair(result->error().value_or("(none)"),
                             result->errorDescription().value_or("(none)")),
              *c.answer);
  }
  // A null address is not recognised.
  EXPECT_FALSE(KWWebViewKit::canHanleOpenUrlFromSafari(nullptr));
}

TEST_F(KWWebShareTest, HostileAddressesOnThePageLeaveOneAnswerAndACleanClose) {
  openShare(news("注册栖槐账号", "网购上栖槐"), "注册栖槐账号");
  const auto web = shareWebView();
  ASSERT_TRUE(web);
  // Each address below must leave the page where it was and the window open.
  const std::string page = web->request()->URL()->absoluteString();
  for (const char *address :
       {"ZDWebViewKit://noSuchOperation-/x",
        "ZDWebViewKit://setNavigationTitle-/a/b/c/d/e",
        "ZDWebViewKit://setNavigationTitle-/%ZZ", "ZDWebViewKit://closeWindow",
        "openjsbridge://noSuchCall?x=1",
        "openjsbridge://"
        "uploadImage?quality=2&timeout=-1&url=file%3A%2F%2F%2Fetc%2Fpasswd",
        "zodoruz1104862731://evil/?#action=share",
        "zodoruz999://kwcallback.fieldlark.test/?#action=share"}) {
    SCOPED_TRACE(address);
    web->followLinkForTesting(address);
    runUntilQuiet();
    EXPECT_EQ(web->request()->URL()->absoluteString(), page) << "not loaded";
    EXPECT_FALSE(windowClosed());
  }
  // The picture-less upload answered the page with -8001.
  const auto &scripts = web->evaluatedScripts();
  EXPECT_TRUE(
      std::any_of(scripts.begin(), scripts.end(), [](const std::string &s) {
        return s.find("\"-8001\"") != std::string::npos;
      }));
  // None of those addresses produced an answer to the application.
  EXPECT_TRUE(heard->responses.empty());

  // Only the first return address is answered, with -5 for a non-numeric ret. The cancel that
  // follows adds nothing.
  web->followLinkForTesting(
      std::string(kBack) +
      "result=complete&response=%7B%22ret%22%3A%22abc%22%7D");
  web->followLinkForTesting(std::string(kBack) + "result=cancel");
  ASSERT_TRUE(heardResponses(1));
  ASSERT_TRUE(runUntil([&] { return windowClosed(); }));
  runUntilQuiet();
  ASSERT_EQ(heard->responses.size(), 1u) << "one answer per share";
  EXPECT_EQ(heard->responses[0].first, "-5");
}

TEST_F(KWWebShareTest, WithoutTheCallbackSchemeNeitherFormOpensAnything) {
  // The application's Info registers only the KW answer scheme.
  ASSERT_TRUE(phone
                  ->installApplication([&] {
                    platform::PhoneApplication application;
                    application.bundleIdentifier = kWebShareApp;
                    application.urlSchemes = {fieldlark::test::kWebShareScheme};
                    application.bundlePath = folder.path() / "bundle";
                    return application;
                  }())
                  .hasValue());
  auto browser = counterparts::kwBrowserCounterpart("new");
  ASSERT_TRUE(browser.install(*phone).hasValue());
  // Both forms return 1 and open nothing, even with the KW browser installed.
  EXPECT_EQ(kit()->openSDKWebKWShare(news("t", "s")), 1);
  EXPECT_EQ(kit()->openWebKWShare(news("t", "s")), 1);
  runUntilQuiet();
  EXPECT_TRUE(windowClosed());
  EXPECT_TRUE(browser.describe(true)["opened"].empty());
  EXPECT_TRUE(phone->systemURLRequests().empty());
}

TEST_F(KWWebShareTest, TheBrowserShareOpensOneBrowserOrTheSystemOne) {
  static const struct {
    const char *name;
    std::optional<std::string> profile;
    const char *opened;
  } cases[] = {
      {"new browser", "new",
       "mkwbrowser://url=http://kwopenapi.fieldlark.test/api/check?"},
      {"both browsers", "both",
       "mkwbrowser://url=http://kwopenapi.fieldlark.test/api/check?"},
      {"old browser", "old",
       "mtbbrowser://url=http://kwopenapi.fieldlark.test/api/check?"},
      {"no browser", std::nullopt,
       "http://kwopenapi.fieldlark.test/api/check?"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto log = std::make_shared<counterparts::KWBrowserLog>();
    auto browser =
        counterparts::kwBrowserCounterpart(c.profile.value_or("new"), log);
    if (c.profile) {
      ASSERT_TRUE(browser.install(*phone).hasValue());
    }
    // System requests are counted before each case, since earlier cases' requests stay in the
    // list.
    const auto before = phone->systemURLRequests().size();
    EXPECT_EQ(kit()->openWebKWShare(news("t", "s")), 0);
    if (c.profile) {
      ASSERT_TRUE(runUntil([&] { return log->opened.size() == 1; }));
      EXPECT_EQ(log->opened[0]["url"].get<std::string>().rfind(c.opened, 0), 0u)
          << log->opened.dump();
      EXPECT_EQ(phone->systemURLRequests().size(), before);
      // Each installed browser is deleted and the share app is launched again, so the next case
      // starts without a browser and with the app in front.
      ASSERT_TRUE(
          phone->deleteApplication(counterparts::KWBrowserBundleIdentifier)
              .hasValue());
      ASSERT_TRUE(phone->launchApplication(fieldlark::test::kWebShareApp));
    } else {
      const auto requests = phone->systemURLRequests();
      ASSERT_EQ(requests.size(), before + 1);
      EXPECT_EQ(requests.back().URL.rfind(c.opened, 0), 0u)
          << requests.back().URL;
    }
  }
}

} // namespace
