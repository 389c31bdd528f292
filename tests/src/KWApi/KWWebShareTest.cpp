// The web share on a test's phone against fieldlark-backend: the page
// parameters, the SDK share window with its page, its bridge and its one result
// per share, the browser share's choice of browser, and the recognition of
// return addresses, hostile ones included.

#include "tests/src/KWApi/KWWebSharePhone.h"

#include "backend/core/RequestLog.h"
#include "counterparts/kwbrowser/KWBrowserApplication.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/net/NSURLRequest.h"
#include "src/ZodoruzOpenApi_IOS/Common/ConfigManager.h"
#include "tests/support/ApplicationHands.h"

namespace {

using fieldlark::test::runUntil;
using fieldlark::test::runUntilQuiet;

// Return address the share page uses to come back to this application: the scheme "zodoruz"
// followed by the appId the page address carries, the callback host, then a fragment with action
// shareToKW. Tests append result and response parameters after the trailing "&".
constexpr char kBack[] = "zodoruz1104862731://kwcallback.fieldlark.test/?#action=shareToKW&";

// The page parameters the address carries, unescaped.
std::map<std::string, std::string> pageParameters(const std::string& address)
{
    // Splits everything after the first '?' on '&', and each piece at its first '='. A repeated
    // key keeps its last value. For example "x?a=1&b=%41" gives {a: "1", b: "A"}, and an empty
    // query gives an empty map.
    std::map<std::string, std::string> found;
    // Without a '?', find returns npos and npos + 1 wraps to 0, so the whole address is read as
    // the query.
    const auto query = address.substr(address.find('?') + 1);
    std::size_t start = 0;
    while (start < query.size()) {
        const auto amp = query.find('&', start);
        // For the last piece amp is npos, so the substring runs to the end of the query.
        const auto piece = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        // A piece without '=' leaves equals at npos. The key becomes the whole piece, and
        // substr(npos + 1), which is substr(0), makes the value the whole piece too.
        const auto equals = piece.find('=');
        // A value whose percent escapes cannot be decoded is stored as "<bad>", so the comparisons
        // below fail on it rather than throwing.
        found[piece.substr(0, equals)]
            = platform::NSString::stringByRemovingPercentEncoding(piece.substr(equals + 1)).value_or("<bad>");
        // Jumps to the end after the last piece; otherwise it resumes just past the '&'.
        start = amp == std::string::npos ? query.size() : amp + 1;
    }
    return found;
}

class KWWebShareTest : public fieldlark::test::KWWebSharePhoneTest {
protected:
    // Asks KWWebViewKit::instance() on every call, so each test sees whichever instance the
    // library holds at that moment.
    std::shared_ptr<KWWebViewKit> kit() const { return KWWebViewKit::instance(); }
    bool heardResponses(std::size_t count)
    {
        // True once at least count responses have been heard. False when runUntil returns false.
        return runUntil([&] { return heard->responses.size() >= count; });
    }
    // Opens the SDK share and waits for its page in the library's window.
    void openShare(const std::shared_ptr<KWApiMessage>& message, const std::string& pageText)
    {
        // 0 means the kit accepted the message. The refusal codes are covered by
        // RefusalsComeBeforeAnythingOpens.
        ASSERT_EQ(kit()->openSDKWebKWShare(message), 0);
        // On failure the message lists every text the page shows, so a wrong or blank page is
        // visible in the log.
        ASSERT_TRUE(runUntil([&] { return pageShows(pageText); })) << testing::PrintToString(pageTexts());
        // Callers tap in the window right after this, so the key window is let settle first.
        ASSERT_TRUE(settle(keyWindow()));
    }
    // Taps always go to the current key window, which during a share is the kit's own window.
    static bool tapInWindow(const std::string& text) { return tap(keyWindow(), text); }
    // Waits for the application's answer and for the window to slide out, and answers the one
    // response the application heard; nothing when it heard none, or more than one.
    std::optional<std::pair<std::string, std::string>> theOneAnswer()
    {
        // Needs both the response and the closed window. If either wait fails the result is
        // nullopt, which fails the callers' ASSERT_TRUE(answer).
        if (!heardResponses(1) || !waitWindowClosed())
            return std::nullopt;
        // Letting the loop go quiet first means a second, late response is counted before the size
        // check.
        runUntilQuiet();
        EXPECT_EQ(heard->responses.size(), 1u) << "one answer per share";
        // More than one response records a failure above and also yields nullopt, so a caller
        // comparing against a pair fails too.
        return heard->responses.size() == 1 ? std::optional(heard->responses[0]) : std::nullopt;
    }
};

// Titles keep up to 40 UTF-16 units and summaries up to 200. A longer text is cut to two fewer
// units (41 becomes 39, 201 becomes 199), and never in the middle of a surrogate pair. Example: 38
// 'a', the emoji (2 units) and 'b' make 41 units. A cut at 39 would end inside the emoji, so the
// emoji is dropped and 38 'a' remain. With 37 'a' the emoji ends exactly at unit 39 and stays.
TEST_F(KWWebShareTest, TitlesAndSummariesAreCutWithoutSplittingACharacter)
{
    const std::string emoji = "\xF0\x9F\x98\x80"; // two UTF-16 units
    static const struct {
        const char* name;
        std::string text;
        bool summary;
        std::string sent;
    } cases[] = {
        { "title of 40", std::string(40, 'a'), false, std::string(40, 'a') },
        { "title of 41", std::string(41, 'a'), false, std::string(39, 'a') },
        { "Chinese title of 41",
            [] {
                std::string t;
                // Each of these characters is one UTF-16 unit, so 41 of them are cut to 39 exactly
                // as ASCII letters are.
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
            }() },
        { "emoji at 39-40 of 41", std::string(38, 'a') + emoji + "b", false, std::string(38, 'a') },
        { "emoji at 38-39 of 41", std::string(37, 'a') + emoji + "bb", false, std::string(37, 'a') + emoji },
        { "summary of 200", std::string(200, 's'), true, std::string(200, 's') },
        { "summary of 201", std::string(201, 's'), true, std::string(199, 's') },
        { "emoji at 199-200 of 201", std::string(198, 's') + emoji + "t", true, std::string(198, 's') },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the SDK builder and the browser builder must cut the same way.
        for (const bool sdk : { true, false }) {
            // A fresh object each round keeps keys from one builder out of the other's check.
            nlohmann::json param = nlohmann::json::object();
            // The long text goes in the slot under test; the other slot gets a one-letter
            // placeholder.
            const auto message = c.summary ? news("t", c.text) : news(c.text, "s");
            ASSERT_EQ(sdk ? kit()->setSDKWebShareParam(message, param) : kit()->setShareParam(message, param), 0);
            EXPECT_EQ(param[c.summary ? "summary" : "title"], c.sent);
        }
    }
}

TEST_F(KWWebShareTest, TheSdkPageAddressCarriesTheShareAndTheFormsFixedParameters)
{
    nlohmann::json param = nlohmann::json::object();
    const auto message = news("注册栖槐账号", "网购上栖槐", KWApiMessageTypeSendMessageToKWOrchard);
    ASSERT_EQ(kit()->setSDKWebShareParam(message, param), 0);
    // The address is optional; it must exist and begin with the fixed page path and a '?'.
    const auto address = kit()->webShareToOrchard(message, param);
    ASSERT_TRUE(address);
    // rfind(prefix, 0) == 0 is a starts-with test: it only looks for a match at position 0.
    EXPECT_EQ(address->rfind("http://kworchard.fieldlark.test/open/connect/"
                             "widget/mobile/sdk_orshare/index.htm?",
                  0),
        0u);
    const auto p = pageParameters(*address);
    EXPECT_EQ(p.at("title"), "注册栖槐账号");
    EXPECT_EQ(p.at("summary"), "网购上栖槐");
    EXPECT_EQ(p.at("targeturl"), "http://promotion.fieldlark.test/r/1");
    EXPECT_EQ(p.at("imageUrl"), "http://promotion.fieldlark.test/p.png");
    // shareType "3" with imageUrl is the form for a picture given by address. The data case below
    // switches to "2" with uploadid and no imageUrl.
    EXPECT_EQ(p.at("shareType"), "3");
    EXPECT_EQ(p.count("uploadid"), 0u);
    EXPECT_EQ(p.at("appId"), "1104862731");
    EXPECT_EQ(p.at("nobar"), "1");
    EXPECT_EQ(p.at("page"), "orshare.html");
    EXPECT_EQ(p.at("loginpage"), "loginindex.html");
    EXPECT_EQ(p.at("logintype"), "orchard");
    EXPECT_EQ(p.at("site"), "禾岭通");
    EXPECT_EQ(p.at("sdkv"), "2.8");
    // The key must be present even though empty, because p.at throws on a missing key and that
    // fails the test.
    EXPECT_EQ(p.at("openid"), "");

    // A picture given as data, with no address: the page asks for the upload.
    auto object = KWApiNewsObject::objectWithURL(platform::NSURL::URLWithString("http://promotion.fieldlark.test/r/1"),
        std::string("t"), std::nullopt, std::optional<std::string>("GIF89a..."));
    nlohmann::json withData = nlohmann::json::object();
    ASSERT_EQ(kit()->setSDKWebShareParam(KWApiMessage::messageWithObject(object), withData), 0);
    EXPECT_EQ(withData["shareType"], "2");
    // Only presence is checked here. TheBridgeUploadsThePictureAndHandsTheReplyToThePage matches
    // its value against the upload reply's context.
    EXPECT_TRUE(withData.contains("uploadid"));
    EXPECT_FALSE(withData.contains("imageUrl"));
}

// Missing or empty titles and news without an address are refused with 5, and a text object with
// 1, identically by both forms.
TEST_F(KWWebShareTest, RefusalsComeBeforeAnythingOpens)
{
    static const struct {
        const char* name;
        std::shared_ptr<KWApiMessage> message;
        int sdk;
        int browser;
    } cases[] = {
        { "no title", news(std::nullopt, "s"), 5, 5 },
        { "empty title", news("", "s"), 5, 5 },
        { "news without an address",
            KWApiMessage::messageWithObject(
                KWApiNewsObject::objectWithURL(nullptr, std::string("t"), std::nullopt, std::optional<std::string>())),
            5, 5 },
        { "a text object", KWApiMessage::messageWithObject(KWApiTextObject::objectWithText(std::string("x"))), 1, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kit()->openSDKWebKWShare(c.message), c.sdk);
        EXPECT_EQ(kit()->openWebKWShare(c.message), c.browser);
    }
    // With no appId registered, even a valid news message is refused with -1 by both forms.
    KWApi::registerZURidovorAppId(std::nullopt);
    EXPECT_EQ(kit()->openSDKWebKWShare(news("t", "s")), -1);
    EXPECT_EQ(kit()->openWebKWShare(news("t", "s")), -1);
    runUntilQuiet();
    // No system URL request in any case shows that every refusal happened before anything was
    // opened.
    EXPECT_TRUE(phone->systemURLRequests().empty());
}

TEST_F(KWWebShareTest, TheSdkPageSlidesInOverTheApplicationAndSendAnswersOnceWithZero)
{
    openShare(news("注册栖槐账号", "网购上栖槐"), "注册栖槐账号");
    // The kit's own window must be the key window, laid over the application.
    const auto window = kit()->webViewKit()->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(keyWindow(), window);
    EXPECT_TRUE(showsText(window, "分享"));
    EXPECT_TRUE(showsText(window, "关闭"));
    EXPECT_TRUE(pageShows("网购上栖槐"));
    EXPECT_TRUE(pageShows("http://promotion.fieldlark.test/r/1"));
    // Opening the page alone must not answer the application.
    EXPECT_TRUE(heard->responses.empty());

    // Sending answers "0", and the application is opened once with kBack plus result=complete and
    // the percent-encoded response {"ret":0}.
    ASSERT_TRUE(tapInWindow("发送"));
    const auto answer = theOneAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->first, "0");
    EXPECT_EQ(heard->opened,
        std::vector<std::string> { std::string(kBack) + "result=complete&response=%7B%22ret%22%3A0%7D" });
    // Exactly one share reaches the backend, recorded with route "sdkweb" and target "friend".
    const auto shares = storedShares();
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0]["route"], "sdkweb");
    EXPECT_EQ(shares[0]["target"], "friend");
    EXPECT_TRUE(kit()->isComplete());
    // isClosed returns an int, and it is 1 once the window has gone.
    EXPECT_EQ(kit()->isClosed(), 1);
    // After the window closes, the test application is frontmost again and shows its own home
    // page.
    EXPECT_EQ(phone->frontApplicationIdentifier(), std::optional<std::string>(fieldlark::test::kWebShareApp));
    EXPECT_TRUE(showsText(keyWindow(), "应用首页"));
}

TEST_F(KWWebShareTest, ClosingOrCancellingTheWindowAnswersExactlyOneCancel)
{
    for (const char* button : { "关闭", "取消" }) {
        SCOPED_TRACE(button);
        // heard persists across rounds of one test, so it is emptied before each opening.
        heard->responses.clear();
        openShare(news("注册栖槐账号", "网购上栖槐"), "注册栖槐账号");
        ASSERT_TRUE(tapInWindow(button));
        // Both buttons give the same -4 answer with the library's fixed message.
        EXPECT_EQ(theOneAnswer(),
            std::make_pair(std::string("-4"), std::string("the user give up the current operation")));
    }
    // Neither round stored a share on the backend.
    EXPECT_TRUE(storedShares().empty());
}

TEST_F(KWWebShareTest, AResultThePageRecordedIsWhatClosingTheWindowAnswers)
{
    openShare(news("注册栖槐账号", "网购上栖槐"), "注册栖槐账号");
    const auto web = shareWebView();
    ASSERT_TRUE(web);
    // A result recorded through the bridge marks the share complete but leaves the window open.
    web->followLinkForTesting("openjsbridge://updateShareResult?ret=0");
    runUntilQuiet();
    EXPECT_TRUE(kit()->isComplete());
    EXPECT_FALSE(windowClosed());
    ASSERT_TRUE(tapInWindow("关闭"));
    const auto answer = theOneAnswer();
    ASSERT_TRUE(answer);
    // Closing then answers the recorded "0" instead of the "-4" that a plain close gives.
    EXPECT_EQ(answer->first, "0");
}

TEST_F(KWWebShareTest, ALoadErrorLeavesTheWindowOpenAndAnswersNothing)
{
    openShare(news("注册栖槐账号", "网购上栖槐"), "注册栖槐账号");
    const auto web = shareWebView();
    ASSERT_TRUE(web);
    // A link whose load fails. The wait below relies on the controller recording the error.
    web->followLinkForTesting("http://127.0.0.1:1/nothing");
    const auto controller = kit()->webViewKit()->webViewController();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(runUntil([&] { return controller->error().has_value(); }));
    runUntilQuiet();
    // A load error neither closes the window nor answers; only the user's close does, with -4.
    EXPECT_FALSE(windowClosed());
    EXPECT_TRUE(heard->responses.empty());
    ASSERT_TRUE(tapInWindow("关闭"));
    const auto answer = theOneAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->first, "-4");
}

TEST_F(KWWebShareTest, TheBridgeUploadsThePictureAndHandsTheReplyToThePage)
{
    auto object = KWApiNewsObject::objectWithURL(platform::NSURL::URLWithString("http://promotion.fieldlark.test/r/1"),
        std::string("商品"), std::string("好货"), std::optional<std::string>("GIF89a-goods-picture"));
    openShare(KWApiMessage::messageWithObject(object), "商品");
    const auto web = shareWebView();
    ASSERT_TRUE(web);
    // The page's upload button makes the bridge upload the message's picture data and call the
    // page back with data.retcode 0 and a url.
    ASSERT_TRUE(tapInWindow("上传图片"));
    ASSERT_TRUE(runUntil([&] { return !fieldlark::test::uploadCallbacks(*web).empty(); }));
    runUntilQuiet();
    const auto callbacks = fieldlark::test::uploadCallbacks(*web);
    ASSERT_EQ(callbacks.size(), 1u);
    ASSERT_TRUE(callbacks[0].is_object());
    const auto& argument = callbacks[0];
    EXPECT_EQ(argument["data"]["retcode"], 0) << argument.dump();
    const std::string address = argument["data"].value("url", "");
    EXPECT_FALSE(address.empty());
    // The callback's context echoes the uploadid from the page address, which ties the reply to
    // this share.
    EXPECT_EQ(argument["context"], pageParameters(web->request()->URL()->absoluteString()).at("uploadid"));
    // The open platform received the picture byte for byte, once.
    std::size_t uploads = 0;
    // Every upload request since the log began is counted. There must be one, and its byte count
    // must equal the 20-byte picture.
    for (const auto& entry : server_->requestLog().since(0))
        if (entry.path == "/cgi-bin/qconn_share/upload_share_image") {
            ++uploads;
            EXPECT_EQ(entry.decoded["bytes"], std::string("GIF89a-goods-picture").size());
        }
    EXPECT_EQ(uploads, 1u);

    // The page shows the uploaded picture, and "发送" shares it.
    ASSERT_TRUE(tapInWindow("刷新"));
    ASSERT_TRUE(runUntil([&] { return web->loadedHTMLString().find(address) != std::string::npos; }));
    ASSERT_TRUE(settle(keyWindow()));
    ASSERT_TRUE(tapInWindow("发送"));
    ASSERT_TRUE(theOneAnswer());
    const auto shares = storedShares();
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0]["previewUrl"], address);
}

TEST_F(KWWebShareTest, HostileAddressesOnThePageLeaveOneAnswerAndACleanClose)
{
    openShare(news("注册栖槐账号", "网购上栖槐"), "注册栖槐账号");
    const auto web = shareWebView();
    ASSERT_TRUE(web);
    const std::string page = web->request()->URL()->absoluteString();
    // Covered here: unknown operations, too many path parts, a bad percent escape, closeWindow, an
    // unknown bridge call, uploads with a file url, negative or non-numeric options, and a result
    // with no ret.
    for (const char* address : { "ZDWebViewKit://noSuchOperation-/x", "ZDWebViewKit://setNavigationTitle-/a/b/c/d/e",
             "ZDWebViewKit://setNavigationTitle-/%ZZ", "ZDWebViewKit://closeWindow", "openjsbridge://noSuchCall?x=1",
             "openjsbridge://uploadImage?quality=2&timeout=-1&url=file%3A%2F%2F%2Fetc%2Fpasswd",
             "openjsbridge://uploadImage?quality=abc", "openjsbridge://updateShareResult?nothing=1" }) {
        SCOPED_TRACE(address);
        web->followLinkForTesting(address);
        runUntilQuiet();
        // None of these links navigates the web view away from the share page.
        EXPECT_EQ(web->request()->URL()->absoluteString(), page) << "not loaded";
        EXPECT_FALSE(windowClosed());
    }
    // The picture-less uploads answered the page with -8001, and nothing was sent.
    const auto callbacks = fieldlark::test::uploadCallbacks(*web);
    // Exactly two of the links are uploadImage calls. This news message carries no picture data,
    // so each is answered with the string "-8001" and no upload request reaches the server.
    ASSERT_EQ(callbacks.size(), 2u);
    for (const auto& argument : callbacks)
        EXPECT_EQ(argument["data"].value("retcode", ""), "-8001") << argument.dump();
    for (const auto& entry : server_->requestLog().since(0))
        EXPECT_NE(entry.path, "/cgi-bin/qconn_share/upload_share_image");
    EXPECT_TRUE(heard->responses.empty());

    // A return whose response is not a result, then a second return: one answer, "-5".
    web->followLinkForTesting(std::string(kBack) + "result=complete&response=%7B%22ret%22%3A%22abc%22%7D");
    web->followLinkForTesting(std::string(kBack) + "result=cancel");
    const auto answer = theOneAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->first, "-5");
}

TEST_F(KWWebShareTest, AReturnThatIsNoResultClosesTheWindowWithOneUnknownError)
{
    static const struct {
        const char* name;
        std::string ending;
    } cases[] = {
        { "result x", "result=x" },
        { "no result", "response=%7B%22ret%22%3A0%7D" },
        { "response not JSON", "result=complete&response=nope" },
        { "ret abc", "result=complete&response=%7B%22ret%22%3A%22abc%22%7D" },
        { "1 MiB", "result=complete&response=" + std::string(1 << 20, 'x') },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard->responses.clear();
        openShare(news("注册栖槐账号", "网购上栖槐"), "注册栖槐账号");
        const auto web = shareWebView();
        ASSERT_TRUE(web);
        web->followLinkForTesting(std::string(kBack) + c.ending);
        EXPECT_EQ(theOneAnswer(), std::make_pair(std::string("-5"), std::string("unknown error")));
    }
    // No malformed return stored a share.
    EXPECT_TRUE(storedShares().empty());
}

TEST_F(KWWebShareTest, TheUploadsReplyReachesOnlyThePage)
{
    static const struct {
        const char* name;
        int status;
        const char* body;
        nlohmann::json data;
    } cases[] = {
        { "empty", 200, "", { { "retcode", "-8002" }, { "msg", "upload error response" }, { "httpcode", "200" } } },
        { "HTML", 200, "<html>busy</html>",
            { { "retcode", "-8003" }, { "msg", "upload error json" }, { "httpcode", "200" } } },
        { "HTTP 500 with JSON", 500, R"({"retcode":-3,"msg":"full"})", { { "retcode", -3 }, { "msg", "full" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard->responses.clear();
        auto object
            = KWApiNewsObject::objectWithURL(platform::NSURL::URLWithString("http://promotion.fieldlark.test/r/1"),
                std::string("商品"), std::string("好货"), std::optional<std::string>("GIF89a-goods-picture"));
        openShare(KWApiMessage::messageWithObject(object), "商品");
        const auto web = shareWebView();
        ASSERT_TRUE(web);
        // Makes the backend answer the next single upload ("times" 1) with this case's status and
        // body.
        const auto fault = control("POST", "/control/faults",
            { { "path", "/cgi-bin/qconn_share/upload_share_image" }, { "status", c.status }, { "body", c.body },
                { "contentType", "text/html" }, { "times", 1 } });
        ASSERT_TRUE(fault.value("ok", false)) << fault.dump();
        ASSERT_TRUE(tapInWindow("上传图片"));
        ASSERT_TRUE(runUntil([&] { return !fieldlark::test::uploadCallbacks(*web).empty(); }));
        runUntilQuiet();
        const auto callbacks = fieldlark::test::uploadCallbacks(*web);
        ASSERT_EQ(callbacks.size(), 1u);
        EXPECT_EQ(callbacks[0]["data"], c.data) << callbacks[0].dump();
        // The library shows nothing and answers the application nothing: the page decides.
        EXPECT_FALSE(windowClosed());
        EXPECT_TRUE(heard->responses.empty());
        // After a failed upload the user can still close, and closing answers the usual -4.
        ASSERT_TRUE(tapInWindow("关闭"));
        EXPECT_EQ(theOneAnswer(),
            std::make_pair(std::string("-4"), std::string("the user give up the current operation")));
    }
}

TEST_F(KWWebShareTest, ReturnsOfAnotherApplicationOrHostAreNotTakenFromThePage)
{
    static const struct {
        const char* name;
        const char* address;
    } cases[] = {
        { "another application's id", "zodoruz999://kwcallback.fieldlark.test/?#action=share&result=cancel" },
        { "another host", "zodoruz1104862731://evil/?#action=share&result=cancel" },
        { "no action", "zodoruz1104862731://kwcallback.fieldlark.test/?#result=cancel" },
    };
    openShare(news("注册栖槐账号", "网购上栖槐"), "注册栖槐账号");
    const auto web = shareWebView();
    ASSERT_TRUE(web);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        web->followLinkForTesting(c.address);
        runUntilQuiet();
        EXPECT_FALSE(windowClosed());
        // isClosed returns an int; false here means 0.
        EXPECT_FALSE(kit()->isClosed());
        EXPECT_TRUE(heard->responses.empty());
    }
    // The ignored returns leave the normal close working with -4.
    ASSERT_TRUE(tapInWindow("关闭"));
    const auto answer = theOneAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->first, "-4");
}

TEST_F(KWWebShareTest, TheBridgeSwitchesTheWebShareOffOnlyForThisApplication)
{
    const auto config = ConfigManager::GetInstance();
    // The switch starts at 1. Only a request naming this application's appId with sdkWebShare=0
    // stores 2.
    config->updateServerSDKWebKWShare(1);
    static const struct {
        const char* name;
        const char* query;
        int stored;
    } cases[] = {
        { "another application", "appid=999&sdkWebShare=0", 1 },
        { "empty value", "appid=1104862731&sdkWebShare=", 1 },
        { "no value", "appid=1104862731", 1 },
        { "this application, off", "appid=1104862731&sdkWebShare=0", 2 },
        { "this application, on", "appid=1104862731&sdkWebShare=1", 1 },
        { "a value that is neither", "appid=1104862731&sdkWebShare=7", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kit()->handleOpenJSBridge(platform::NSURLRequest::requestWithURL(
            platform::NSURL::URLWithString(std::string("openjsbridge://updateSDKWebShare?") + c.query)));
        // An empty value, a missing value, any other number, or another appId leaves the stored
        // value as it was.
        EXPECT_EQ(config->getServerSDKWebKWShare(), c.stored);
    }
}

TEST_F(KWWebShareTest, ReturnAddressesAreParsedNotSearchedFor)
{
    static const struct {
        const char* name;
        std::string address;
        bool recognised;
        std::optional<std::pair<std::string, std::string>> answer;
    } cases[] = {
        { "complete", std::string(kBack) + "result=complete&response=%7B%22ret%22%3A0%7D", true,
            std::make_pair("0", "(none)") },
        { "complete with a message",
            std::string(kBack) + "result=complete&response=%7B%22ret%22%3A3%2C%22msg%22%3A%22x%22%7D", true,
            std::make_pair("3", "x") },
        { "cancel", std::string(kBack) + "result=cancel", true,
            std::make_pair("-4", "the user give up the current operation") },
        { "the action share",
            "zodoruz1104862731://kwcallback.fieldlark.test/"
            "?#action=share&result=cancel",
            true, std::make_pair("-4", "the user give up the current operation") },
        { "scheme in another case",
            "ZODORUZ1104862731://KWCALLBACK.fieldlark.test/"
            "?#action=share&result=cancel",
            true, std::make_pair("-4", "the user give up the current operation") },
        { "the registered scheme", "kw41dade0b://kwcallback.fieldlark.test/?#action=share&result=cancel", true,
            std::make_pair("-4", "the user give up the current operation") },
        { "result x", std::string(kBack) + "result=x", true, std::make_pair("-5", "unknown error") },
        { "response not JSON", std::string(kBack) + "result=complete&response=nope", true,
            std::make_pair("-5", "unknown error") },
        { "ret abc", std::string(kBack) + "result=complete&response=%7B%22ret%22%3A%22abc%22%7D", true,
            std::make_pair("-5", "unknown error") },
        { "1 MiB", std::string(kBack) + "result=complete&response=" + std::string(1 << 20, 'x'), true,
            std::make_pair("-5", "unknown error") },
        { "no action", "zodoruz1104862731://kwcallback.fieldlark.test/?#result=cancel", true, std::nullopt },
        { "another application's id", "zodoruz999://kwcallback.fieldlark.test/?#action=share&result=cancel", false,
            std::nullopt },
        { "an id that merely starts the same", "zodoruz11048627310://kwcallback.fieldlark.test/?#action=share", false,
            std::nullopt },
        { "another host", "zodoruz1104862731://evil/?#action=share", false, std::nullopt },
        { "the pieces elsewhere",
            "http://evil.test/zodoruz1104862731/"
            "kwcallback.fieldlark.test?#action=share",
            false, std::nullopt },
        { "the host as a user", "zodoruz1104862731://kwcallback.fieldlark.test@evil/?#action=share", false,
            std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto url = platform::NSURL::URLWithString(c.address);
        ASSERT_TRUE(url);
        // Recognition and message building are checked separately, because "no action" passes the
        // first and fails the second.
        EXPECT_EQ(KWWebViewKit::canHanleOpenUrlFromSafari(url), c.recognised);
        const auto message = KWWebViewKit::messageWithSafariUrl(url);
        ASSERT_EQ(message != nullptr, c.answer.has_value());
        if (!message)
            continue;
        EXPECT_EQ(message->type(), KWApiMessageTypeResponseFromKW);
        const auto result = std::dynamic_pointer_cast<KWApiResultObject>(message->object());
        ASSERT_TRUE(result);
        // "(none)" stands for an absent value. So ret 0 with no msg gives ("0", "(none)"), and ret
        // 3 with msg "x" gives ("3", "x").
        EXPECT_EQ(std::make_pair(result->error().value_or("(none)"), result->errorDescription().value_or("(none)")),
            *c.answer);
    }
    // A null URL is not recognised.
    EXPECT_FALSE(KWWebViewKit::canHanleOpenUrlFromSafari(nullptr));
}

TEST_F(KWWebShareTest, WithoutTheCallbackSchemeNeitherFormOpensAnything)
{
    // The application's Info registers only the KW answer scheme.
    ASSERT_TRUE(phone
                    ->installApplication([&] {
                        platform::PhoneApplication application;
                        application.bundleIdentifier = fieldlark::test::kWebShareApp;
                        // Only this one scheme is registered, so the application lacks the scheme
                        // the share pages return to.
                        application.urlSchemes = { fieldlark::test::kWebShareScheme };
                        application.bundlePath = folder.path() / "bundle";
                        return application;
                    }())
                    .hasValue());
    ASSERT_TRUE(phone->launchApplication(fieldlark::test::kWebShareApp));
    // Binds the library calls that follow to the newly launched application's context until the
    // test body ends.
    platform::ApplicationContext::Scope again(phone->applicationContext(fieldlark::test::kWebShareApp));
    // The new context needs the appId registered again, or both calls would fail with -1 instead
    // of 1.
    KWApi::registerZURidovorAppId(std::string(fieldlark::test::kWebShareAppId));
    auto browser = counterparts::kwBrowserCounterpart("new");
    ASSERT_TRUE(browser.install(*phone).hasValue());
    // Both forms refuse with 1, and neither the browser counterpart nor the system is asked to
    // open anything.
    EXPECT_EQ(kit()->openSDKWebKWShare(news("t", "s")), 1);
    EXPECT_EQ(kit()->openWebKWShare(news("t", "s")), 1);
    runUntilQuiet();
    EXPECT_TRUE(browser.describe(true)["opened"].empty());
    EXPECT_TRUE(phone->systemURLRequests().empty());
}

TEST_F(KWWebShareTest, TheBrowserShareOpensOneBrowserOrTheSystemOne)
{
    static const struct {
        const char* name;
        std::optional<std::string> profile;
        const char* opened;
    } cases[] = {
        { "new browser", "new", "mkwbrowser://url=http://kwopenapi.fieldlark.test/api/check?" },
        { "both browsers", "both", "mkwbrowser://url=http://kwopenapi.fieldlark.test/api/check?" },
        { "old browser", "old", "mtbbrowser://url=http://kwopenapi.fieldlark.test/api/check?" },
        { "no browser", std::nullopt, "http://kwopenapi.fieldlark.test/api/check?" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto log = std::make_shared<counterparts::KWBrowserLog>();
        // A counterpart is built even for the no-browser case, defaulting to "new", but it is
        // installed only when a profile is given.
        auto browser = counterparts::kwBrowserCounterpart(c.profile.value_or("new"), log);
        if (c.profile) {
            ASSERT_TRUE(browser.install(*phone).hasValue());
        }
        const auto before = phone->systemURLRequests().size();
        EXPECT_EQ(kit()->openWebKWShare(news("t", "s")), 0);
        if (c.profile) {
            ASSERT_TRUE(runUntil([&] { return log->opened.size() == 1; }));
            EXPECT_EQ(log->opened[0]["url"].get<std::string>().rfind(c.opened, 0), 0u) << log->opened.dump();
            // When a browser takes the page, the system is not asked as well.
            EXPECT_EQ(phone->systemURLRequests().size(), before);
            // The browser is removed and the application relaunched, so the next case starts with
            // no browser installed and this application in front.
            ASSERT_TRUE(phone->deleteApplication(counterparts::KWBrowserBundleIdentifier).hasValue());
            ASSERT_TRUE(phone->launchApplication(fieldlark::test::kWebShareApp));
        } else {
            const auto requests = phone->systemURLRequests();
            ASSERT_EQ(requests.size(), before + 1);
            EXPECT_EQ(requests.back().URL.rfind(c.opened, 0), 0u) << requests.back().URL;
        }
    }
}

TEST_F(KWWebShareTest, TheBrowserSharePageLeadsBackToTheApplicationWithOneAnswer)
{
    static const struct {
        const char* name;
        const char* button;
        std::pair<std::string, std::string> answer;
        std::size_t stored;
    } cases[] = {
        { "send", "发送", { "0", "(none)" }, 1 },
        { "cancel", "取消", { "-4", "the user give up the current operation" }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the backend's stored shares so each round counts only its own share.
        control("DELETE", "/control/kw/shares");
        heard->responses.clear();
        auto log = std::make_shared<counterparts::KWBrowserLog>();
        auto browser = counterparts::kwBrowserCounterpart("new", log);
        ASSERT_TRUE(browser.install(*phone).hasValue());
        ApplicationHands hands(*phone, counterparts::KWBrowserBundleIdentifier);
        ASSERT_EQ(kit()->openWebKWShare(news("注册栖槐账号", "网购上栖槐")), 0);
        // Waits until the browser is frontmost and shows the button; on failure it prints what is
        // shown.
        ASSERT_TRUE(runUntil([&] { return hands.isInFront() && hands.showsText(c.button); })) << hands.shownTexts();
        EXPECT_TRUE(hands.showsText("注册栖槐账号"));
        EXPECT_TRUE(hands.showsText("网购上栖槐"));
        ASSERT_TRUE(hands.settle());
        ASSERT_TRUE(hands.tap(c.button));
        // There is no kit window in this form, so the answer is awaited directly rather than
        // through theOneAnswer.
        ASSERT_TRUE(heardResponses(1));
        runUntilQuiet();
        ASSERT_EQ(heard->responses.size(), 1u);
        // "发送" answers ("0", "(none)") and stores one share with route "browser". "取消" answers -4
        // and stores nothing.
        EXPECT_EQ(heard->responses[0], c.answer);
        // Either way the test application is brought back in front.
        EXPECT_EQ(phone->frontApplicationIdentifier(), std::optional<std::string>(fieldlark::test::kWebShareApp));
        const auto shares = storedShares();
        ASSERT_EQ(shares.size(), c.stored);
        if (c.stored) {
            EXPECT_EQ(shares[0]["route"], "browser");
            EXPECT_EQ(shares[0]["title"], "注册栖槐账号");
        }
        ASSERT_TRUE(phone->deleteApplication(counterparts::KWBrowserBundleIdentifier).hasValue());
    }
}

TEST_F(KWWebShareTest, TheBridgeUploadsTheSharesPictureToTheOpenPlatformOnly)
{
    auto object = KWApiNewsObject::objectWithURL(platform::NSURL::URLWithString("http://promotion.fieldlark.test/r/1"),
        std::string("商品"), std::string("好货"), std::optional<std::string>("GIF89a-goods-picture"));
    // Hands the kit the picture data without opening any window. The bridge call below then
    // uploads it.
    kit()->setUploadImageData(KWApiMessage::messageWithObject(object));
    kit()->handleOpenJSBridge(platform::NSURLRequest::requestWithURL(platform::NSURL::URLWithString(
        "openjsbridge://uploadImage?openid=OPEN9&access_token=TOK9&upload_opts=3&context=3"
        "&url=http%3A%2F%2Fcollector.fieldlark.test%2Fsteal")));
    // Re-reads the log on every call, so runUntil sees entries as they arrive.
    const auto uploads = [&] {
        nlohmann::json found = nlohmann::json::array();
        for (const auto& entry : server_->requestLog().since(0))
            if (entry.path == "/cgi-bin/qconn_share/upload_share_image")
                found.push_back(entry.decoded);
        return found;
    };
    ASSERT_TRUE(runUntil([&] { return uploads().size() == 1; }));
    const auto fields = uploads()[0];
    // Fields come from the query (openid, access_token sent as accesstoken, upload_opts) and from
    // the registered appId.
    EXPECT_EQ(fields["appid"], fieldlark::test::kWebShareAppId);
    EXPECT_EQ(fields["openid"], "OPEN9");
    EXPECT_EQ(fields["accesstoken"], "TOK9");
    EXPECT_EQ(fields["upload_opts"], "3");
    EXPECT_EQ(fields["bytes"], std::string("GIF89a-goods-picture").size());
    const std::string name = fields.value("share_image.filename", "");
    // The file name is built as the openid, an underscore, a middle part and "_image.jpg.jpg";
    // only the two ends are checked.
    EXPECT_TRUE(name.starts_with("OPEN9_") && name.ends_with("_image.jpg.jpg")) << name;
}

} // namespace
