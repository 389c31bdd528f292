// The facade's social dialogs on a test application of the simulated phone: what each sends on
// its two roads (the library's web window with "local.html", or a command to Orchard), the checks
// of its arguments at their limits, and the return of a web dialog, hostile addresses included.

#include <filesystem>

#include <gtest/gtest.h>

#include "base/Artwork.h"
#include "platform/device/NSKeyedUnarchiver.h"
#include "platform/device/UIPasteboard.h"
#include "platform/foundation/NSDate.h"
#include "platform/uikit/UIAlertView.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"
#include "src/ZodoruzOpenApi_IOS/Common/URLExtend.h"
#include "src/ZodoruzOpenApi_IOS/TCUiKit.h"
#include "src/ZodoruzOpenApi_IOS/ZDWebViewKit.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"
#include "tests/src/ZodoruzOpenApi_IOS/KWLoginPhone.h"
#include "tests/src/ZodoruzOpenApi_IOS/KWScreensPhone.h"

namespace fieldlark::test {
namespace {

// Tests drive the four dialog calls of a signed-in facade and read what comes out of them. On the
// web road they read the dialog kit's request address, its parsed query and the page the web view
// shows. On the command road they read the address the Orchard recorder application was opened
// with and the keyed archive left on the general pasteboard. SetUp signs the facade in, and each
// test installs Orchard under the schemes that pick the road before it calls a dialog. Helpers
// reach the open dialog through the facade's UI kit, follow links in its page and wait for its
// window to close; looping cases close the window before the next call.
constexpr char kOrchardStandIn[] = "test.orchard.dialogs.standin";
// The scheme a web dialog's return must carry to be caught. Prefixed by "com.zodoruz." it also
// names the pasteboard type a command is left under, and it is the first path segment of a command
// address.
const std::string kCallbackScheme = std::string("zodoruz") + kKWScreensAppId;

using DialogCall = std::function<bool(ZodoruzOAuth&)>;

// The description has leading blanks and a trailing line end, so the cases expect "来玩" to show
// that both roads trim it.
bool invitation(ZodoruzOAuth& oauth)
{
    return oauth.sendAppInvitationWithDescription(std::string("  来玩\n"), std::string("http://p/1.png"),
        std::string("src"));
}
// A "pk" challenge whose message has blanks on both sides; both roads expect the message trimmed.
bool challenge(ZodoruzOAuth& oauth)
{
    return oauth.sendChallenge(std::string("FRIEND"), std::string("pk"), std::string("http://p/2.png"),
        std::string(" 比一比 "), std::string("src"));
}
// The cases expect "EX" as exclude, the two absent values as an empty specified list and an empty
// image, the true flag as only "1", and the padded message trimmed.
bool gift(ZodoruzOAuth& oauth)
{
    return oauth.sendGiftRequest(std::string("FRIEND"), std::string("EX"), std::nullopt, true, std::string("freegift"),
        std::string("礼物"), std::string(" 送你 "), std::nullopt, std::string("src"));
}
// The smallest story that is accepted, a title and no receivers, used where only whether a dialog
// opens matters.
bool story(ZodoruzOAuth& oauth)
{
    nlohmann::json values = { { "title", "故事" } };
    return oauth.sendStory(values, {});
}

// Fixture on the screens phone with a facade for kKWScreensAppId, signed in before each test, with
// its own Orchard log and recording session delegate.
class KWDialogsTest : public KWScreensPhoneTest {
protected:
    void SetUp() override
    {
        KWScreensPhoneTest::SetUp();
        // An assertion that fails inside the base SetUp returns only from that function, so the
        // phone may be missing here; stop before using it.
        if (HasFatalFailure())
            return;
        // Alerts left by an earlier test would otherwise show as visibleAlert in this one.
        platform::UIAlertView::resetForTesting();
        // sessionDelegate was already built by its member initializer, so the facade gets the
        // recording delegate that answers only the general selector.
        oauth = ZodoruzOAuth::initWithAppId(std::string(kKWScreensAppId), sessionDelegate);
        // The id must be kept as given, because the web queries and command values below expect it
        // as oauth_consumer_key and appid.
        ASSERT_EQ(oauth->appId(), std::optional<std::string>(kKWScreensAppId));
        signIn();
    }

    void TearDown() override
    {
        // Closes a dialog window a test left open, without animation, before the facade is
        // released and the base tears the phone down.
        if (oauth && oauth->tcUiKit() && oauth->tcUiKit()->webViewKit())
            oauth->tcUiKit()->webViewKit()->doCloseWithNotAnimation();
        oauth.reset();
        platform::UIAlertView::resetForTesting();
        KWScreensPhoneTest::TearDown();
    }

    // The library's resource bundle lies in the artwork folder.
    std::filesystem::path bundlePath() const override { return base::artworkDirectory(); }

    // Builds a session from a token, an open id and an expiry an hour ahead.
    // NothingOpensWithoutASession calls this again to restore all three before it removes one.
    void signIn()
    {
        oauth->setAccessToken(std::string("TOKEN"));
        oauth->setOpenId(std::string("OPENID"));
        oauth->setExpirationDate(platform::NSDate::dateWithTimeIntervalSinceNow(3600));
    }

    // Orchard answering `schemes`; none removes it.
    void installOrchard(const std::vector<std::string>& schemes)
    {
        (void)phone->deleteApplication(kOrchardStandIn);
        // An empty list only deletes the application, leaving Orchard uninstalled.
        if (schemes.empty())
            return;
        platform::PhoneApplication app;
        app.bundleIdentifier = kOrchardStandIn;
        app.displayName = kOrchardStandIn;
        app.urlSchemes = schemes;
        // The lambda keeps its own pointer to the shared log, so every delegate the phone makes
        // records into the vector the tests read, even one made after this call returns.
        const auto log = orchardOpened;
        app.makeDelegate = [log] { return std::make_shared<OpenedRecorder>(log); };
        ASSERT_TRUE(phone->installApplication(app).hasValue());
    }

    // Null when the facade is gone or has no UI kit; a kit can outlive its closed window.
    std::shared_ptr<ZDWebViewKit> dialogKit() const
    {
        return oauth && oauth->tcUiKit() ? oauth->tcUiKit()->webViewKit() : nullptr;
    }
    bool dialogShown() const
    {
        const auto kit = dialogKit();
        // A dialog counts as shown only while its kit has a window.
        return kit && kit->window();
    }
    bool dialogCloses()
    {
        const auto kit = dialogKit();
        // True at once when there is no kit. Otherwise it is whatever waitSliding reports for the
        // window becoming null, with the kit's closing flag given as its second test.
        return !kit || waitSliding([&] { return kit->window() == nullptr; }, [&] { return kit->isClosing(); });
    }
    // The query the open dialog's address carries.
    nlohmann::json dialogQuery() const
    {
        const auto kit = dialogKit();
        // Returns a null json value when there is no dialog address, which makes expectContains
        // fail on its is_object check.
        if (!kit || !kit->requestUrl())
            return nullptr;
        // Only the part after "?" is parsed into key-value pairs.
        return URLExtend::dictionaryByParseUrlFromSeparator(*kit->requestUrl(), "?");
    }
    // The dialog's page follows `address` as a tapped link would; whether it was loaded.
    bool follow(const std::string& address)
    {
        const auto kit = dialogKit();
        const auto page = kit && kit->webViewController() ? kit->webViewController()->webview() : nullptr;
        if (!page)
            return false;
        page->followLinkForTesting(address);
        // EXPECT rather than ASSERT, so a load that never ends is recorded and the address check
        // below still runs.
        EXPECT_TRUE(runUntil([&] { return !page->isLoading(); }));
        // True only when the page's current address equals `address` exactly. An address the
        // dialog intercepts, such as a callback return, is never loaded and gives false.
        return page->request() && page->request()->URL() && page->request()->URL()->absoluteString() == address;
    }

    static void expectContains(const nlohmann::json& values, const nlohmann::json& expected)
    {
        // ASSERT here returns only from this helper; the calling test goes on after the failure is
        // recorded.
        ASSERT_TRUE(values.is_object()) << values.dump();
        // Only the expected keys are checked and extra keys pass, so the common set and the
        // per-case set can be checked separately.
        for (const auto& [key, value] : expected.items()) {
            ASSERT_TRUE(values.contains(key)) << key << " missing from " << values.dump();
            EXPECT_EQ(values[key], value) << key;
        }
    }

    // Built at construction, before SetUp hands it to the facade. It answers only the general
    // selector, and AWebDialogsReturnClosesTheWindowAndAnswers replaces the answers for each case.
    std::shared_ptr<RecordingSessionDelegate> sessionDelegate = [] {
        auto delegate = std::make_shared<RecordingSessionDelegate>();
        delegate->answers = { "responseDidReceived:forMessage:" };
        return delegate;
    }();
    // Shared with every Orchard application installOrchard makes; the command test clears it for
    // each case.
    std::shared_ptr<std::vector<std::string>> orchardOpened = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ZodoruzOAuth> oauth;
};

// Each web dialog opens the bundled page through a file address with its values in the query. The
// web view then shows that page under the Orchard static-page host with the same query.
TEST_F(KWDialogsTest, WebDialogsOpenTheBundledPageWithTheirValues)
{
    // Orchard too old for commands: every dialog takes the web road.
    installOrchard({ "morchard", "morchardopensdk" });
    // Read once; invitation, challenge and gift expect it as encrytoken, while brag and gift
    // request do not check it.
    const auto token = oauth->localEncrytedToken();
    // Keys every web dialog's query carries, besides the per-case values.
    const nlohmann::json common = { { "platform", "iosor" }, { "oauth_consumer_key", kKWScreensAppId },
        { "openid", "OPENID" }, { "access_token", "TOKEN" } };
    const struct {
        const char* name;
        DialogCall call;
        std::string title;
        nlohmann::json values;
    } cases[] = {
        { "invitation", invitation, "应用邀请",
            { { "iface", "AppInvitation" }, { "encrytoken", token }, { "desc", "来玩" }, { "picurl", "http://p/1.png" },
                { "source", "src" } } },
        { "challenge", challenge, "发送挑战",
            { { "iface", "AppChallenge" }, { "encrytoken", token }, { "receiver", "FRIEND" }, { "type", "pk" },
                { "img", "http://p/2.png" }, { "msg", "比一比" }, { "source", "src" } } },
        { "brag",
            [](ZodoruzOAuth& oauth) {
                // A brag with no image, message or source; the query carries img and msg as empty
                // strings.
                return oauth.sendChallenge(std::string("FRIEND"), std::string("brag"), std::nullopt, std::nullopt,
                    std::nullopt);
            },
            "向TA炫耀", { { "iface", "AppChallenge" }, { "type", "brag" }, { "img", "" }, { "msg", "" } } },
        { "gift", gift, "赠送礼物",
            { { "iface", "AppGiftRequest" }, { "encrytoken", token }, { "receiver", "FRIEND" }, { "type", "freegift" },
                { "title", "礼物" }, { "img", "" }, { "msg", "送你" }, { "source", "src" }, { "exclude", "EX" },
                { "specified", "" }, { "only", "1" } } },
        { "gift request",
            [](ZodoruzOAuth& oauth) {
                // Only the type "request" and a false flag are given, so the query expects
                // receiver "" and only "0".
                return oauth.sendGiftRequest(std::nullopt, std::nullopt, std::nullopt, false, std::string("request"),
                    std::nullopt, std::nullopt, std::nullopt, std::nullopt);
            },
            "请求礼物", { { "iface", "AppGiftRequest" }, { "receiver", "" }, { "type", "request" }, { "only", "0" } } },
    };
    // The page the library loads sits in its bundle under the artwork folder, which is this
    // fixture's bundlePath.
    const auto page = base::artworkDirectory() / "ZodoruzOpenApi_IOS_Bundle.bundle" / "local.html";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.call(*oauth));
        // The window must be open right after the call returns, without turning the run loop.
        ASSERT_TRUE(dialogShown());
        const auto kit = dialogKit();
        EXPECT_EQ(kit->webTitle(), std::optional<std::string>(c.title));
        EXPECT_EQ(kit->requestUrl()->rfind("file://localhost" + page.string() + "?", 0), 0u) << *kit->requestUrl();
        expectContains(dialogQuery(), common);
        expectContains(dialogQuery(), c.values);
        // The page shows as if it came from the Orchard static-page host, with the dialog's query.
        const auto web = kit->webViewController()->webview();
        // The web view loads asynchronously, so wait until it has a request and has stopped
        // loading.
        ASSERT_TRUE(runUntil([&] { return web->request() != nullptr && !web->isLoading(); }));
        const auto shown = web->request()->URL()->absoluteString();
        // The same prefix test as above, this time against the host the page is shown under.
        EXPECT_EQ(shown.rfind("http://kworchard.fieldlark.test/?", 0), 0u) << shown;
        // The shown query must equal the dialog's query as a whole, not merely contain the checked
        // keys.
        EXPECT_EQ(URLExtend::dictionaryByParseUrlFromSeparator(shown, "?"), dialogQuery());
        // Closing between cases keeps the next dialogShown and dialogQuery about the next call's
        // window.
        kit->doCloseWithNotAnimation();
    }
    // The web road never opens Orchard, even with Orchard installed.
    EXPECT_TRUE(orchardOpened->empty());
}

// An application whose bundle lies in a folder with a blank and non-ASCII characters in its name.
class KWDialogsFromAnOddFolderTest : public KWDialogsTest {
protected:
    // Runs before the inherited SetUp. Inside this constructor's body the object already has this
    // class's type, so bundlePath() resolves to the override below.
    KWDialogsFromAnOddFolderTest()
    {
        // Copies only local.html into a bundle folder of the same name under the odd path.
        const auto resources = bundlePath() / "ZodoruzOpenApi_IOS_Bundle.bundle";
        std::filesystem::create_directories(resources);
        std::filesystem::copy_file(base::artworkDirectory() / "ZodoruzOpenApi_IOS_Bundle.bundle" / "local.html",
            resources / "local.html");
    }
    // A folder name with a blank, non-ASCII characters and '#', each of which must be
    // percent-encoded in a file address. folder is the base fixture's temporary directory.
    std::filesystem::path bundlePath() const override { return folder.path() / "应用 包#1"; }
};

TEST_F(KWDialogsFromAnOddFolderTest, TheBundledPageStillOpens)
{
    ASSERT_TRUE(invitation(*oauth));
    ASSERT_TRUE(dialogShown());
    const auto kit = dialogKit();
    // The folder name must appear percent-encoded and followed by a slash, so the address still
    // names a file inside that folder.
    EXPECT_NE(kit->requestUrl()->find("%E5%BA%94%E7%94%A8%20%E5%8C%85%231/"), std::string::npos) << *kit->requestUrl();
    expectContains(dialogQuery(), { { "iface", "AppInvitation" } });
    const auto web = kit->webViewController()->webview();
    ASSERT_TRUE(runUntil([&] { return web->request() != nullptr && !web->isLoading(); }));
    // This title is set by the copied page, which shows it was found and loaded from the odd
    // folder.
    EXPECT_EQ(web->documentTitle(), std::optional<std::string>("KW 对话框"));
}

// Even with an Orchard that takes commands, the story opens on the web road, with a query built
// from the caller's values.
TEST_F(KWDialogsTest, TheStoryTakesTheCallersUserDataAndAlwaysOpensTheWebPage)
{
    // Orchard takes commands, yet the story opens in the web window.
    installOrchard({ "morchardopensdkapi", "morchardopensdkapiV2" });
    nlohmann::json values = { { "title", "  故事 " }, { "summary", "\n摘要\t" }, { "description", " 描述 " },
        { "pics", "http://p/3.png" }, { "userData", { { "mine", 1 } } } };
    // The receivers are joined with a comma into "A,B".
    ASSERT_TRUE(oauth->sendStory(values, { "A", "B" }));
    // sendStory takes the values by reference and removes userData from the caller's object;
    // userData is not in the query either.
    EXPECT_FALSE(values.contains("userData")) << values.dump();
    EXPECT_EQ(values["title"], "  故事 ") << "the caller's other values stay as they were";
    ASSERT_TRUE(dialogShown());
    EXPECT_EQ(dialogKit()->webTitle(), std::optional<std::string>("分享"));
    const auto query = dialogQuery();
    // Values are trimmed only in the query. The story fixes source "4" and keytype "21", and
    // unlike the other web dialogs it sends no encrytoken.
    expectContains(query,
        { { "title", "故事" }, { "summary", "摘要" }, { "description", "描述" }, { "pics", "http://p/3.png" },
            { "source", "4" }, { "iface", "SendStory" }, { "platform", "iosor" }, { "access_token", "TOKEN" },
            { "keytype", "21" }, { "openid", "OPENID" }, { "oauth_consumer_key", kKWScreensAppId },
            { "receiver", "A,B" } });
    EXPECT_FALSE(query.contains("userData"));
    EXPECT_FALSE(query.contains("encrytoken"));
    EXPECT_TRUE(orchardOpened->empty());
}

// With the schemes that take commands, each dialog opens Orchard with an address naming the
// command and leaves its values as a keyed archive on the general pasteboard; no web window opens.
TEST_F(KWDialogsTest, OrchardTakesTheDialogsAsCommands)
{
    // Version 5: the command goes on the general pasteboard.
    installOrchard({ "morchardopensdkapi", "morchardopensdkapiV2" });
    // Values every command carries, with the token under keystr and keytype "0x80".
    const nlohmann::json common = { { "appid", kKWScreensAppId }, { "hopenid", "OPENID" }, { "keytype", "0x80" },
        { "keystr", "TOKEN" }, { "platform", "iosor" } };
    const struct {
        const char* name;
        DialogCall call;
        std::string command;
        nlohmann::json values;
    } cases[] = {
        { "invitation", invitation, "AppInvitation",
            { { "desc", "来玩" }, { "picurl", "http://p/1.png" }, { "app_custom", "src" } } },
        { "challenge", challenge, "AppChallenge",
            { { "receiver", "FRIEND" }, { "typeid", "53" }, { "picurl", "http://p/2.png" }, { "sendmsg", "比一比" },
                { "app_custom", "src" } } },
        { "brag",
            [](ZodoruzOAuth& oauth) {
                // brag maps to typeid "52", with an empty picture, message and custom value; pk
                // maps to "53".
                return oauth.sendChallenge(std::string("FRIEND"), std::string("brag"), std::nullopt, std::nullopt,
                    std::nullopt);
            },
            "AppChallenge", { { "typeid", "52" }, { "picurl", "" }, { "sendmsg", "" }, { "app_custom", "" } } },
        { "free gift", gift, "AppGiftRequest",
            { { "receiver", "FRIEND" }, { "typeid", "1" }, { "title", "礼物" }, { "picurl", "" }, { "sendmsg", "送你" },
                { "app_custom", "src" }, { "exclude", "EX" }, { "specified", "" }, { "only", "1" } } },
        { "gift request",
            [](ZodoruzOAuth& oauth) {
                // A receiver "F" is given here. Type request gives typeid "50", against "1" for
                // freegift, and the false flag gives only "0".
                return oauth.sendGiftRequest(std::string("F"), std::nullopt, std::nullopt, false,
                    std::string("request"), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
            },
            "AppGiftRequest", { { "typeid", "50" }, { "only", "0" } } },
    };
    // The pasteboard type is "com.zodoruz." followed by the callback scheme; the same name also
    // appears in the command address.
    const std::string board = "com.zodoruz." + kCallbackScheme;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that back() is this dialog's command.
        orchardOpened->clear();
        ASSERT_TRUE(c.call(*oauth));
        // The open goes through the run loop, so wait until Orchard records it.
        ASSERT_TRUE(runUntil([&] { return !orchardOpened->empty(); }));
        EXPECT_EQ(orchardOpened->back(),
            "morchardopensdkapi://orapp/" + kCallbackScheme + "/" + board + "/" + c.command + "?generalpastboard=1");
        const auto bytes = platform::UIPasteboard::generalPasteboard()->dataForPasteboardType(board);
        ASSERT_TRUE(bytes);
        // The limit 16u << 20 is 16,777,216 bytes, far above any command here.
        const auto values = platform::NSKeyedUnarchiver::unarchivedPropertyList(*bytes, 16u << 20);
        ASSERT_TRUE(values);
        expectContains(*values, common);
        expectContains(*values, c.values);
        EXPECT_FALSE(dialogShown());
    }
}

TEST_F(KWDialogsTest, ArgumentsAreCheckedAtTheirLimits)
{
    const std::string challengeRule
        = "参数错误: (receiver.length > 0 && ([type isEqualToString:@\"pk\"] || [type isEqualToString:@\"brag\"]))";
    const std::string giftRule
        = "参数错误: (([type isEqualToString:@\"request\"] || [type isEqualToString:@\"freegift\"]))";
    // Builds a story call from a title. A null title leaves the key out entirely, and 5 tests a
    // title that is not a string.
    const auto storyTitled = [](nlohmann::json title) {
        return [title](ZodoruzOAuth& oauth) {
            nlohmann::json values = nlohmann::json::object();
            if (!title.is_null())
                values["title"] = title;
            return oauth.sendStory(values, {});
        };
    };
    // Image, message and source are absent, so only the receiver and the type decide.
    const auto challengeOf = [](std::optional<std::string> receiver, std::optional<std::string> type) {
        return [receiver, type](ZodoruzOAuth& oauth) {
            return oauth.sendChallenge(receiver, type, std::nullopt, std::nullopt, std::nullopt);
        };
    };
    // Only the type varies. The accepted "request" case shows that an absent receiver is allowed.
    const auto giftOf = [](std::optional<std::string> type) {
        return [type](ZodoruzOAuth& oauth) {
            return oauth.sendGiftRequest(std::nullopt, std::nullopt, std::nullopt, false, type, std::nullopt,
                std::nullopt, std::nullopt, std::nullopt);
        };
    };
    // Titles are trimmed before the check, so " a " passes while blanks or line ends alone fail.
    // Challenge and gift types match case-sensitively, so "PK" and "Freegift" are refused.
    const struct {
        const char* name;
        DialogCall call;
        bool sent;
        std::vector<std::string> alert; // title, message, button; empty when none shows
    } cases[] = {
        { "story of one character", storyTitled(" a "), true, {} },
        { "story of blanks and line ends", storyTitled(" \n\t "), false, { "分享失败", "标题不能为空", "我知道啦" } },
        { "story with an empty title", storyTitled(""), false, { "分享失败", "标题不能为空", "我知道啦" } },
        { "story without a title", storyTitled(nullptr), false, { "分享失败", "标题不能为空", "我知道啦" } },
        { "story whose title is a number", storyTitled(5), false, { "分享失败", "标题不能为空", "我知道啦" } },
        { "challenge to a one-character receiver", challengeOf("a", "pk"), true, {} },
        { "challenge to nobody", challengeOf("", "pk"), false, { "挑战炫耀", challengeRule, "OK" } },
        { "challenge without a receiver", challengeOf(std::nullopt, "brag"), false,
            { "挑战炫耀", challengeRule, "OK" } },
        { "challenge of type x", challengeOf("a", "x"), false, { "挑战炫耀", challengeRule, "OK" } },
        { "challenge of type PK", challengeOf("a", "PK"), false, { "挑战炫耀", challengeRule, "OK" } },
        { "challenge without a type", challengeOf("a", std::nullopt), false, { "挑战炫耀", challengeRule, "OK" } },
        { "gift request to nobody", giftOf("request"), true, {} },
        { "gift of type x", giftOf("x"), false, { "请求/赠送礼物", giftRule, "OK" } },
        { "gift of an empty type", giftOf(""), false, { "请求/赠送礼物", giftRule, "OK" } },
        { "gift of type Freegift", giftOf("Freegift"), false, { "请求/赠送礼物", giftRule, "OK" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no alert, so a missing alert means this call showed none.
        platform::UIAlertView::resetForTesting();
        // A refused call returns false and opens no window.
        EXPECT_EQ(c.call(*oauth), c.sent);
        EXPECT_EQ(dialogShown(), c.sent);
        const auto alert = platform::UIAlertView::visibleAlert();
        if (c.alert.empty()) {
            EXPECT_FALSE(alert);
        } else {
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title(), std::optional<std::string>(c.alert[0]));
            EXPECT_EQ(alert->message(), std::optional<std::string>(c.alert[1]));
            // The third entry is the title of the cancel button.
            EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), std::optional<std::string>(c.alert[2]));
        }
        // Closes any window an accepted case opened.
        if (const auto kit = dialogKit())
            kit->doCloseWithNotAnimation();
    }
}

// Each of three broken sessions refuses all four dialogs silently: no window, no Orchard open and
// no alert.
TEST_F(KWDialogsTest, NothingOpensWithoutASession)
{
    installOrchard({ "morchardopensdkapi", "morchardopensdkapiV2" });
    const struct {
        const char* name;
        std::function<void(ZodoruzOAuth&)> session;
    } sessions[] = {
        { "no token", [](ZodoruzOAuth& oauth) { oauth.setAccessToken(std::nullopt); } },
        { "expired",
            [](ZodoruzOAuth& oauth) { oauth.setExpirationDate(platform::NSDate::dateWithTimeIntervalSinceNow(-1)); } },
        { "no open id", [](ZodoruzOAuth& oauth) { oauth.setOpenId(std::nullopt); } },
    };
    const DialogCall dialogs[] = { invitation, challenge, gift, story };
    for (const auto& s : sessions) {
        SCOPED_TRACE(s.name);
        // signIn restores the full session, so each case lacks exactly one piece: the token, a
        // future expiry, or the open id.
        signIn();
        s.session(*oauth);
        for (const auto& dialog : dialogs)
            EXPECT_FALSE(dialog(*oauth));
    }
    // Lets queued work run, so a late Orchard open or window would still be seen.
    runUntilQuiet();
    EXPECT_TRUE(orchardOpened->empty());
    EXPECT_FALSE(dialogShown());
    // Unlike refused arguments, a missing session shows no alert.
    EXPECT_FALSE(platform::UIAlertView::visibleAlert());
}

// The page of an open invitation follows a callback-scheme address. The window closes in every
// case, but the delegate hears of it only for a well-formed operation host and outcome.
TEST_F(KWDialogsTest, AWebDialogsReturnClosesTheWindowAndAnswers)
{
    // The host names the operation and the path names the outcome.
    const std::string base = kCallbackScheme + "://";
    // Outcomes map to retCode and detailRetCode as follows: success gives 0 and 0, cancel gives 1
    // and 2, fail gives 0 and 12. The operation is read from the address, so an invitation's
    // window can deliver AppChallenge.
    const struct {
        const char* name;
        std::string address;
        std::vector<std::string> answers; // what the delegate answers
        std::vector<std::string> calls; // what reaches it
        std::int32_t retCode;
        std::int32_t detailRetCode;
        nlohmann::json values;
    } cases[] = {
        { "sent", base + "AppInvitation/success?desc=%E6%9D%A5%E7%8E%A9&x=1", { "responseDidReceived:forMessage:" },
            { "responseDidReceived:forMessage: AppInvitation" }, 0, 0, { { "desc", "来玩" }, { "x", "1" } } },
        { "cancelled", base + "AppChallenge/cancel?x=1", { "responseDidReceived:forMessage:" },
            { "responseDidReceived:forMessage: AppChallenge" }, 1, 2, { { "x", "1" } } },
        { "failed", base + "AppGiftRequest/fail", { "responseDidReceived:forMessage:" },
            { "responseDidReceived:forMessage: AppGiftRequest" }, 0, 12, nlohmann::json::object() },
        { "story to its own operation", base + "SendStory/success?a=1",
            { "responseDidReceived:forMessage:", "sendStoryResponse:" }, { "sendStoryResponse:" }, 0, 0,
            { { "a", "1" } } },
        { "story without its operation", base + "SendStory/success", { "responseDidReceived:forMessage:" },
            { "responseDidReceived:forMessage: SendStory" }, 0, 0, nlohmann::json::object() },
        // Only pieces of one key and one value count; the key stands as written, and a value that is no
        // UTF-8 text leaves its piece out.
        { "pieces that are no pair", base + "AppInvitation/success?a&b=c=d&=e&k%20=v%20w&f=%FF&g=1",
            { "responseDidReceived:forMessage:" }, { "responseDidReceived:forMessage: AppInvitation" }, 0, 0,
            { { "", "e" }, { "k%20", "v w" }, { "g", "1" } } },
        { "no host", base + "/success?x=1", { "responseDidReceived:forMessage:" }, {}, 0, 0, nullptr },
        { "path /x", base + "AppInvitation/x?x=1", { "responseDidReceived:forMessage:" }, {}, 0, 0, nullptr },
        { "a path below the outcome", base + "AppInvitation/success/x", { "responseDidReceived:forMessage:" }, {}, 0, 0,
            nullptr },
        { "1 MiB", base + "AppInvitation/success?x=" + std::string(1u << 20, 'a'),
            { "responseDidReceived:forMessage:" }, {}, 0, 0, nullptr },
        { "a delegate without the general answer", base + "AppInvitation/success", { "sendStoryResponse:" }, {}, 0, 0,
            nullptr },
    };
    // In the pieces case, "a" and "b=c=d" are dropped, "=e" keeps an empty key, "k%20" stays
    // undecoded while its value becomes "v w", and "f=%FF" is dropped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A story return goes to sendStoryResponse: when the delegate answers that selector, and
        // otherwise to the general answer with message "SendStory". The lists are reset so each
        // case sees only its own calls.
        sessionDelegate->answers = c.answers;
        sessionDelegate->calls.clear();
        sessionDelegate->responses.clear();
        // A fresh invitation is opened for each case, whatever operation the address names.
        ASSERT_TRUE(invitation(*oauth));
        ASSERT_TRUE(dialogShown());
        // Wait for the window to settle before the page follows a link.
        ASSERT_TRUE(settle(dialogKit()->window()));
        EXPECT_FALSE(follow(c.address)) << "the callback scheme is never loaded";
        // The window closes even when the address is rejected or nothing is delivered.
        EXPECT_TRUE(dialogCloses());
        EXPECT_EQ(sessionDelegate->calls, c.calls);
        // Rejected addresses and a delegate without the general answer get no call, so there is no
        // response to check.
        if (c.calls.empty())
            continue;
        // Exactly one response for each delivered return.
        ASSERT_EQ(sessionDelegate->responses.size(), 1u);
        const auto& response = sessionDelegate->responses[0];
        ASSERT_TRUE(response);
        EXPECT_EQ(response->retCode, c.retCode);
        EXPECT_EQ(response->detailRetCode, c.detailRetCode);
        EXPECT_EQ(response->jsonResponse, c.values);
    }
}

// Addresses other than this application's callback scheme load in the dialog's window and close
// nothing.
TEST_F(KWDialogsTest, OtherAddressesLoadInTheDialogsWindow)
{
    ASSERT_TRUE(invitation(*oauth));
    ASSERT_TRUE(dialogShown());
    ASSERT_TRUE(settle(dialogKit()->window()));
    // Another application's scheme, and the callback scheme of another application id.
    EXPECT_TRUE(follow("about:blank"));
    EXPECT_TRUE(dialogShown());
    // The result is not checked; the test only requires that the window stays open and the
    // delegate hears nothing.
    follow("zodoruz1104862730://AppInvitation/success");
    EXPECT_TRUE(dialogShown());
    EXPECT_TRUE(sessionDelegate->calls.empty());
}

// The facade keeps no strong hold on its session delegate. Once the fixture drops its pointer the
// delegate is gone, and a later return still closes the window.
TEST_F(KWDialogsTest, AReturnAfterTheDelegateWentDeliversNothing)
{
    ASSERT_TRUE(invitation(*oauth));
    ASSERT_TRUE(dialogShown());
    ASSERT_TRUE(settle(dialogKit()->window()));
    std::weak_ptr<RecordingSessionDelegate> gone = sessionDelegate;
    sessionDelegate.reset();
    // Fails if anything besides the fixture kept the delegate alive.
    ASSERT_TRUE(gone.expired());
    EXPECT_FALSE(follow(kCallbackScheme + "://AppInvitation/success?x=1"));
    EXPECT_TRUE(dialogCloses());
}

// Releasing the facade drops its dialog kit, or at least the kit's window, and the application's
// window becomes key again.
TEST_F(KWDialogsTest, TheFacadesEndTakesItsDialogWindowAlong)
{
    ASSERT_TRUE(invitation(*oauth));
    ASSERT_TRUE(dialogShown());
    std::weak_ptr<ZDWebViewKit> kit = dialogKit();
    oauth.reset();
    // Lets queued work from the release run before checking.
    runUntilQuiet();
    EXPECT_TRUE(kit.expired() || !kit.lock()->window());
    EXPECT_EQ(keyWindow(), appWindow());
}

} // namespace
} // namespace fieldlark::test
