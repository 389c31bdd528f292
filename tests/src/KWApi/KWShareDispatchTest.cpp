// The KW share side on a phone with a stand-in KW: the dispatch step by step under each KW
// profile, every builder's URL as KW reads it, the raw values that must arrive intact, the plug-in
// record on the registry board, and the answers KW sends back, hostile ones included.

#include <gtest/gtest.h>

#include <functional>

#include "platform/device/NSPropertyListSerialization.h"
#include "platform/device/UIPasteboard.h"
#include "src/KWApi/KWApi.h"
#include "src/KWApi/KWApiCommonContentObject.h"
#include "src/KWApi/KWApiDatastore.h"
#include "src/KWApi/KWApiExtendObject.h"
#include "src/KWApi/KWApiInterface.h"
#include "src/KWApi/KWApiInterfaceDelegate.h"
#include "src/KWApi/KWApiMessage.h"
#include "src/KWApi/KWApiMessageAndUrlConverter.h"
#include "src/KWApi/KWApiNewsObject.h"
#include "src/KWApi/KWBaseResp.h"
#include "src/KWApi/KWPluginMetadata.h"
#include "src/KWApi/SendMessageToKWReq.h"
#include "tests/src/KWApi/KWSharePhone.h"

using namespace fieldlark::test;

namespace KWShareDispatchTesting {

// The link every news share carries; the friend-share test expects KW to read it back,
// Base64-decoded, as the `url` text.
const std::string kLink = "http://m.fieldlark.test/reg?tgId=7";

// Builds a news object with fixed title and description texts. The preview defaults to a non-empty
// byte string so that a share always has large data to pass on; a test that passes its own preview
// can check that those exact bytes arrive.
std::shared_ptr<KWApiNewsObject> news(std::optional<std::string> preview = std::string("\x89PNG fake"))
{
    return KWApiNewsObject::objectWithURL(platform::NSURL::URLWithString(kLink), std::string("注册栖槐账号"),
        std::string("网购上栖槐，省钱又轻松"), std::move(preview));
}

// Keeps every request and response that handleOpenURL hands over, in arrival order, so a row can
// count each kind and inspect the first.
class KWRecordingDelegate : public KWApiInterfaceDelegate {
public:
    void onReq(const std::shared_ptr<KWBaseReq>& req) override { requests.push_back(req); }
    void onResp(const std::shared_ptr<KWBaseResp>& resp) override { responses.push_back(resp); }
    std::vector<std::shared_ptr<KWBaseReq>> requests;
    std::vector<std::shared_ptr<KWBaseResp>> responses;
};

// An application's own request class, which the exact-class test refuses.
class OwnShareReq : public SendMessageToKWReq {
public:
    // Sets type 1 and the message itself. In the row that uses it, the dispatch still answers -1,
    // so only the request's dynamic class separates it from a share request built by
    // reqWithContent.
    static std::shared_ptr<OwnShareReq> make(std::shared_ptr<KWApiObject> object)
    {
        std::shared_ptr<OwnShareReq> req(new OwnShareReq());
        req->setType(1);
        req->setMessage(std::move(object));
        return req;
    }
};

// Wraps an object in the library's share request; a null object is allowed and is what the "no
// object" row sends. The result is returned as the base request type so that a row can change its
// type before sending.
std::shared_ptr<KWBaseReq> share(std::shared_ptr<KWApiObject> object)
{
    return SendMessageToKWReq::reqWithContent(std::move(object));
}

} // namespace KWShareDispatchTesting

using namespace KWShareDispatchTesting;

// Each row installs KW under its profile, sets the registration, builds a fresh request and sends
// it through the entry point its `to` names. The row then checks the returned code and whether
// exactly one URL reached KW, with the expected callback scheme and shareType.
TEST_F(KWSharePhoneTest, TheDispatchAnswersEachProfileAndObjectAsDesigned)
{
    // Picks the send entry point and the shareType KW must see: Friend uses sendReq and "0",
    // Orchard uses SendReqToOrchard and "1", GroupTribe uses SendReqToKWGroupTribe and "2".
    enum class To { Friend, Orchard, GroupTribe };
    struct Case {
        const char* name;
        const char* profile;
        bool registered;
        To to;
        std::function<std::shared_ptr<KWBaseReq>()> req;
        int answer;
        bool reachesKW;
    };
    // These builders are lambdas rather than values so that every row that shares one still gets a
    // request built from new objects.
    const auto text = [] { return share(KWApiTextObject::objectWithText(std::string("你好"))); };
    const auto image = [] {
        return share(
            KWApiImageObject::objectWithData(std::string("img"), std::nullopt, std::string("t"), std::nullopt));
    };
    const auto file = [] {
        return share(KWApiFileObject::objectWithData(std::string("f"), std::nullopt, std::string("t"), std::nullopt));
    };
    // Under the basic profile, cflag 8 and cflag 16 each answer 8 and never reach KW, while cflag
    // 24 answers 0 and is sent. That profile has no mkwopensdkdataline scheme, which is the data
    // line the row names refer to.
    const auto withFlag = [](uint64_t flag) {
        auto object = news();
        object->setCflag(flag);
        return share(object);
    };
    // For a friend share, a 129-character title or an empty title answers 5. For a group tribe
    // share, a 4-character title passes and a 3-character one answers 5, and the 9-character
    // description "ninechars" answers 5 while "description" passes.
    const auto tribeNews = [](std::string title, std::string description) {
        auto object = news();
        object->setTitle(title);
        object->setDescription(description);
        return share(object);
    };
    // Codes as the rows expect them: 1 when the news falls back to the web share, 2 when the
    // profile lacks the object's scheme, 0 when sent, 4 with no object, 5 for bad title or
    // description lengths, 6 when unregistered, -1 for a foreign request class or type, and 10000
    // or 10001 for Orchard text or image.
    const Case cases[] = {
        { "not installed: news goes to the web share", "none", true, To::Friend, [] { return share(news()); }, 1,
            false },
        { "not installed: text", "none", true, To::Friend, text, 1, false },
        { "old: news goes to the web share", "old", true, To::Friend, [] { return share(news()); }, 1, false },
        { "old: text lacks the capability", "old", true, To::Friend, text, 2, false },
        { "basic: friend news", "basic", true, To::Friend, [] { return share(news()); }, 0, true },
        { "basic: Orchard news goes to the web share", "basic", true, To::Orchard, [] { return share(news()); }, 1,
            false },
        { "basic: cflag 8 without the data line", "basic", true, To::Friend, [&] { return withFlag(8); }, 8, false },
        { "basic: cflag 16 without the data line", "basic", true, To::Friend, [&] { return withFlag(16); }, 8, false },
        { "basic: cflag 24 is not looked at", "basic", true, To::Friend, [&] { return withFlag(24); }, 0, true },
        { "full: friend news", "full", true, To::Friend, [] { return share(news()); }, 0, true },
        { "full: Orchard news", "full", true, To::Orchard, [] { return share(news()); }, 0, true },
        { "full: Orchard text", "full", true, To::Orchard, text, 10000, false },
        { "full: Orchard image", "full", true, To::Orchard, image, 10001, false },
        { "full: Orchard file", "full", true, To::Orchard, file, 2, false },
        { "full: unregistered", "full", false, To::Friend, [] { return share(news()); }, 6, false },
        { "full: no object", "full", true, To::Friend, [] { return share(nullptr); }, 4, false },
        { "full: a subclass of the request", "full", true, To::Friend, [] { return OwnShareReq::make(news()); }, -1,
            false },
        { "full: a request of another type", "full", true, To::Friend,
            [] {
                // The request from share() is changed to type 2; the dispatch refuses it with -1
                // even though the object is valid.
                auto req = share(news());
                req->setType(2);
                return req;
            },
            -1, false },
        { "full: title of 129", "full", true, To::Friend, [&] { return tribeNews(std::string(129, 't'), "d"); }, 5,
            false },
        { "full: empty title", "full", true, To::Friend, [&] { return tribeNews("", "d"); }, 5, false },
        { "full: empty title with cflag 8", "full", true, To::Friend,
            [&] {
                // Unlike the empty-title row without a flag, which answers 5, cflag 8 under the
                // full profile lets the empty title through, so the share answers 0 and reaches
                // KW.
                auto object = news();
                object->setTitle(std::string());
                object->setCflag(8);
                return share(object);
            },
            0, true },
        { "full: group tribe title of 4", "full", true, To::GroupTribe,
            [&] { return tribeNews("四个字符", "description"); }, 0, true },
        { "full: group tribe title of 3", "full", true, To::GroupTribe,
            [&] { return tribeNews("三个字", "description"); }, 5, false },
        { "full: group tribe description of 9", "full", true, To::GroupTribe,
            [&] { return tribeNews("四个字符", "ninechars"); }, 5, false },
        { "full: text", "full", true, To::Friend, text, 0, true },
        { "full: image", "full", true, To::Friend, image, 0, true },
    };
    // The datastore singleton and the received log outlive each row, so every row must set its own
    // registration state and measure the log against its own starting size.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reinstalls KW with the schemes of this profile; "none" deletes it, so canOpen checks
        // fail for every KW scheme.
        installKW(c.profile);
        auto store = KWApiDatastore::instance();
        // The datastore keeps the scheme from earlier rows, so an unregistered row has to clear it
        // explicitly; with no scheme the dispatch answers 6.
        if (c.registered)
            registerApplication();
        else
            store->setScheme(std::nullopt);
        // The log counts URLs from all earlier rows, so the checks below compare against this
        // starting count.
        const std::size_t before = received->size();
        const auto req = c.req();
        // The nested conditional chooses among the three send entry points of To.
        const int answer = c.to == To::Orchard ? KWApiInterface::SendReqToOrchard(req)
            : c.to == To::GroupTribe           ? KWApiInterface::SendReqToKWGroupTribe(req)
                                               : KWApiInterface::sendReq(req);
        EXPECT_EQ(answer, c.answer);
        if (c.reachesKW) {
            // Waits for the KW application to log the URL, because opening it runs through the
            // phone's run loop rather than synchronously.
            ASSERT_TRUE(kwReceived(before + 1));
            // callback_name carries the sharing application's own scheme, so KW knows where to
            // answer.
            EXPECT_EQ(received->back().raw("callback_name"), kSharingScheme);
            EXPECT_EQ(received->back().raw("shareType"),
                c.to == To::Orchard          ? "1"
                    : c.to == To::GroupTribe ? "2"
                                             : "0");
        }
        // Drains pending work before counting, so that a URL delivered late by a row expected not
        // to reach KW still shows up in the size check below.
        ASSERT_TRUE(runUntilQuiet());
        EXPECT_EQ(received->size(), before + (c.reachesKW ? 1 : 0));
        // Back to the application for the next row.
        phone->launchApplication(kSharingApp);
    }
}

// Under the full profile, a friend share puts its large data on the general pasteboard. The test
// checks the URL's route, its plain keys, its Base64 texts and the single large-data entry, and
// confirms that the link copied earlier is gone.
TEST_F(KWSharePhoneTest, AFriendShareReachesKWWithTheKeysAndTheLargeDataAlone)
{
    installKW("full");
    registerApplication();
    // A link the person copied: while KW reads the general pasteboard the large data replaces it.
    platform::UIPasteboard::generalPasteboard()->setString("http://copied.test/");
    // Passes its own preview bytes, so the large-data check below can match them exactly.
    ASSERT_EQ(KWApiInterface::sendReq(share(news(std::string("\x89PNG preview")))), 0);
    ASSERT_TRUE(kwReceived(1));
    const auto& kw = received->back();
    EXPECT_EQ(kw.scheme, "mkwapi");
    EXPECT_EQ(kw.host, "share");
    EXPECT_EQ(kw.path, "/to_fri");
    // These values are compared unescaped but not Base64-decoded; the key generalpastboard is
    // spelled as the URL carries it. Its value "1" is what makes KW read the general pasteboard
    // instead of the named board.
    const std::map<std::string, std::string> plain = { { "src_type", "app" }, { "version", "1" },
        { "file_type", "news" }, { "callback_type", "scheme" }, { "callback_name", "KW41DADE0B" },
        { "objectlocation", "pasteboard" }, { "shareType", "0" }, { "generalpastboard", "1" }, { "cflag", "0" } };
    for (const auto& [key, value] : plain)
        EXPECT_EQ(kw.raw(key), value) << key;
    // title, description, url and thirdAppDisplayName are Base64 values; text() decodes them the
    // way KW does. The display name comes from the application set up by the fixture.
    EXPECT_EQ(kw.text("title"), "注册栖槐账号");
    EXPECT_EQ(kw.text("description"), "网购上栖槐，省钱又轻松");
    EXPECT_EQ(kw.text("url"), kLink);
    EXPECT_EQ(kw.text("thirdAppDisplayName"), "禾岭通");
    // KW unarchives the board as a property list; the record must be a dictionary whose only key
    // is previewimagedata.
    ASSERT_TRUE(kw.largeData);
    ASSERT_TRUE(kw.largeData->is_object());
    EXPECT_EQ(kw.largeData->size(), 1u) << kw.largeData->dump();
    ASSERT_TRUE(kw.largeData->contains("previewimagedata"));
    // The preview arrives as binary, so it is compared byte for byte with what news() was given.
    const auto& preview = (*kw.largeData)["previewimagedata"].get_binary();
    EXPECT_EQ(std::string(preview.begin(), preview.end()), "\x89PNG preview");
    EXPECT_FALSE(platform::UIPasteboard::generalPasteboard()->string()) << "the copied link is gone";
    // The named board does not hold it while KW reads the general one.
    EXPECT_FALSE(KWApiDatastore::instance()->getApiLargeData());
}

// Builds each object's URL straight from the converter, with no dispatch, and parses it with the
// test's own reader. Each key listed in a row is checked either raw or Base64-decoded; the test
// ends by sending one game share through the dispatch.
TEST_F(KWSharePhoneTest, EveryBuilderWritesAURLThatKWReadsBackWithRawValuesIntact)
{
    installKW("basic"); // no general pasteboard: the large data stays on its named board
    registerApplication();
    // hostile holds &, = and #, which would split the query or start a fragment if left unescaped;
    // spaced holds a space and non-ASCII text.
    const std::string hostile = "a&b=c#d";
    const std::string spaced = "禾 岭";
    struct Case {
        const char* name;
        std::function<std::shared_ptr<KWApiObject>()> object;
        std::string route; // scheme://host/path
        std::map<std::string, std::string> raw; // decoded as values of the query
        std::map<std::string, std::string> texts; // Base64 values
    };
    const Case cases[] = {
        { "text", [] { return KWApiTextObject::objectWithText(std::string("禾 岭 & = #")); }, "mkwapi://share/to_fri",
            { { "file_type", "text" } }, { { "file_data", "禾 岭 & = #" } } },
        { "extend",
            [] {
                // An extend object is sent as file_type localFile with its data on the pasteboard,
                // and its title is a Base64 text.
                return KWApiExtendObject::objectWithData(std::string("data"), std::nullopt, std::string("t"),
                    std::nullopt);
            },
            "mkwapi://share/to_fri", { { "file_type", "localFile" }, { "objectlocation", "pasteboard" } },
            { { "title", "t" } } },
        { "image",
            [] {
                return KWApiImageObject::objectWithData(std::string("img"), std::string("p"), std::nullopt,
                    std::string("描述"));
            },
            "mkwapi://share/to_fri", { { "file_type", "img" } }, { { "description", "描述" } } },
        { "group-tribe image",
            [&] {
                auto object = KWApiGroupTribeImageObject::objectWithData(std::string("img"), std::nullopt,
                    std::string("t"), std::nullopt);
                // The bid and the name are checked as Base64 texts, so the space in spaced must
                // survive both encodings.
                object->setBid(std::string("42"));
                object->setBname(spaced);
                return object;
            },
            "mkwapi://share/to_fri", { { "file_type", "img" } },
            { { "groupTribe_bid", "42" }, { "groupTribe_name", spaced } } },
        { "file",
            [&] {
                auto object
                    = KWApiFileObject::objectWithData(std::string("f"), std::nullopt, std::string("t"), std::nullopt);
                // fileName is a raw query value, so the hostile characters must come back intact
                // after percent-unescaping alone.
                object->setFileName(hostile);
                return object;
            },
            "mkwapi://share/to_fri", { { "file_type", "file" }, { "fileName", hostile } }, {} },
        { "audio",
            [] {
                // Each of the audio object's three URLs travels as a separate Base64 text, the
                // flash URL under the key flashurl.
                auto object = KWApiAudioObject::objectWithURL(platform::NSURL::URLWithString("http://a.test/s"),
                    std::string("t"), std::nullopt, platform::NSURL::URLWithString("http://a.test/p.png"));
                object->setFlashURL(platform::NSURL::URLWithString("http://a.test/f"));
                return object;
            },
            "mkwapi://share/to_fri", { { "file_type", "audio" } },
            { { "url", "http://a.test/s" }, { "previewimageUrl", "http://a.test/p.png" },
                { "flashurl", "http://a.test/f" } } },
        { "URL of type 7",
            [] {
                // A URL object built with type 7 is sent with file_type "unknown".
                return KWApiURLObject::objectWithURL(platform::NSURL::URLWithString("http://a.test/"), std::string("t"),
                    std::nullopt, std::optional<std::string>(), 7);
            },
            "mkwapi://share/to_fri", { { "file_type", "unknown" } }, {} },
        { "common content",
            [] {
                return KWApiCommonContentObject::objectWithLayoutType(1, std::vector<std::string> { "一" },
                    std::nullopt, std::string("p"));
            },
            "mkwapi://share/to_fri", { { "file_type", "common" } }, {} },
        { "pay", [&] { return KWApiPayObject::objectWithOrderNo(hostile, spaced); }, "mkwapiwallet://wallet/pay",
            { { "order_no", hostile }, { "app_info", spaced }, { "callback_name", "KW41DADE0B" } }, {} },
        { "WPA", [&] { return KWApiWPAObject::objectWithUin(hostile); }, "mkwwpa://im/chat",
            { { "chat_type", "wpa" }, { "uin", hostile } }, { { "thirdAppDisplayName", "禾岭通" } } },
        { "add friend",
            [&] {
                // The open ID and the sub ID travel as raw values, while the remark and the
                // display name are Base64 texts.
                auto object = KWApiAddFriendObject::objecWithOpenID(hostile);
                object->setSubID(spaced);
                object->setRemark(spaced);
                return object;
            },
            "mkwopensdkfriend://friend/addfriend",
            { { "addfriend_to_openid", hostile }, { "addfriend_sourceid", spaced } },
            { { "addfriend_remark", spaced }, { "addfriend_displayname", "禾岭通" } } },
        { "game group",
            [&] {
                // Signature, union ID and zone ID are all raw values, and the route uses the
                // mkwgamebindinggroup scheme.
                return KWApiGameConsortiumBindingGroupObject::objectWithGameConsortium(hostile, spaced, hostile,
                    std::nullopt);
            },
            "mkwgamebindinggroup://game/bindinggroup",
            { { "signature", hostile }, { "unionid", spaced }, { "zoneid", hostile } },
            { { "displayName", "禾岭通" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Going through urlWithMessage tests the encoding alone, so the basic install does not
        // restrict which builders can be checked.
        const auto url = KWApiMessageAndUrlConverter::urlWithMessage(KWApiMessage::messageWithObject(c.object()));
        ASSERT_TRUE(url);
        // readKWURL splits on & and = before unescaping each value, so an unescaped & or = in a
        // value would show up as a wrong or missing key.
        const auto kw = readKWURL(url->absoluteString());
        EXPECT_EQ(kw.scheme + "://" + kw.host + kw.path, c.route);
        for (const auto& [key, value] : c.raw)
            EXPECT_EQ(kw.raw(key), value) << key << " in " << kw.url;
        for (const auto& [key, value] : c.texts)
            EXPECT_EQ(kw.text(key), value) << key << " in " << kw.url;
    }
    // A game share reaches KW through the dispatch with the same values.
    installKW("full");
    // The full profile has the mkwgamebindinggroup scheme, so this send answers 0. The log then
    // holds exactly one URL, because the rows above never opened KW.
    ASSERT_EQ(KWApi::sendMessage(KWApiMessage::messageWithObject(
                  KWApiGameConsortiumBindingGroupObject::objectWithGameConsortium(hostile, spaced, hostile,
                      std::nullopt))),
        0);
    ASSERT_TRUE(kwReceived(1));
    EXPECT_EQ(received->back().raw("signature"), hostile);
    EXPECT_EQ(received->back().raw("unionid"), spaced);
}

TEST_F(KWSharePhoneTest, TheRegistryHoldsOneRecordPerApplicationReplacedInPlace)
{
    auto store = KWApiDatastore::instance();
    // A second application's record is registered first so the test can check that registering
    // this application appends after it and leaves it in place.
    auto other = KWPluginMetadata::create();
    other->setBundleIdentifier(std::string("com.other.app"));
    other->setScheme(std::string("KW00000001"));
    ASSERT_EQ(store->registerWithMetadata(other), 0);
    registerApplication();
    // Registering twice still leaves two records: the second registration replaces this
    // application's record at index 1 instead of adding another.
    registerApplication();
    const auto records = store->registeredPlugins();
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0]->bundleIdentifier(), "com.other.app");
    const auto& mine = (*records)[1];
    EXPECT_EQ(mine->scheme(), "KW41DADE0B");
    EXPECT_EQ(mine->displayName(), "禾岭通");
    EXPECT_EQ(mine->bundleIdentifier(), kSharingApp);
    EXPECT_EQ(mine->version(), "100");
    // The icon files come from the CFBundleIconFiles entry the fixture gives the application.
    ASSERT_EQ(mine->iconFiles().size(), 2u);
    EXPECT_TRUE(mine->iconFiles().contains("Icon.png"));
    EXPECT_TRUE(mine->iconFiles().contains("Icon@2x.png"));
    // Registration also sets the datastore's own scheme and application name, which later shares
    // read.
    EXPECT_EQ(store->scheme(), "KW41DADE0B");
    EXPECT_EQ(store->appName(), "禾岭通");

    // Garbage on the registry board: the registration replaces it by a list of one.
    platform::UIPasteboard::pasteboardWithName(kKWRegistryBoardName, true)
        ->setData("not an archive", kKWRegistryBoardName);
    // Unreadable board data is dropped rather than refused: the registration rewrites the board as
    // a list holding only this application's record.
    registerApplication();
    const auto replaced = store->registeredPlugins();
    ASSERT_TRUE(replaced);
    ASSERT_EQ(replaced->size(), 1u);
    EXPECT_EQ((*replaced)[0]->scheme(), "KW41DADE0B");
}

// Each row opens the sharing scheme with one URL. It checks whether the library handles the URL,
// how many responses and requests the delegate gets, and, for a response, its type, result and
// error description.
TEST_F(KWSharePhoneTest, KWsAnswersAreReadAndHostileOnesAreRefused)
{
    // A 1 MiB query checks that the size of a query alone does not stop a response.
    const std::string megabyte(1 << 20, 'x');
    struct Case {
        const char* name;
        std::string url;
        bool handled;
        int responses;
        int requests;
        std::optional<std::string> result;
        std::optional<std::string> description;
    };
    // response_from_kw needs a query with key=value pairs; error becomes the result text and
    // error_description is Base64-decoded, giving no description when it cannot be decoded.
    // request_from_kw hands over a request only for the view and pick paths.
    const Case cases[] = {
        { "done", "KW41DADE0B://response_from_kw?error=0", true, 1, 0, "0", std::nullopt },
        { "cancelled", "KW41DADE0B://response_from_kw?error=-4&error_description=55So5oi35Y+W5raI", true, 1, 0, "-4",
            "用户取消" },
        { "no query", "KW41DADE0B://response_from_kw", false, 0, 0, std::nullopt, std::nullopt },
        { "a key without value", "KW41DADE0B://response_from_kw?error", false, 0, 0, std::nullopt, std::nullopt },
        { "description @@@", "KW41DADE0B://response_from_kw?error=1&error_description=@@@", true, 1, 0, "1",
            std::nullopt },
        // Not a URL the platform makes at all: nothing reaches the library.
        { "description %ZZ", "KW41DADE0B://response_from_kw?error=1&error_description=%ZZ", false, 0, 0, std::nullopt,
            std::nullopt },
        { "a query of 1 MiB", "KW41DADE0B://response_from_kw?error=2&x=" + megabyte, true, 1, 0, "2", std::nullopt },
        { "unknown host", "KW41DADE0B://elsewhere?error=0", false, 0, 0, std::nullopt, std::nullopt },
        { "view without file type", "KW41DADE0B://request_from_kw/view?x=1", true, 0, 1, std::nullopt, std::nullopt },
        { "pick", "KW41DADE0B://request_from_kw/pick?x=1", true, 0, 1, std::nullopt, std::nullopt },
        { "another request", "KW41DADE0B://request_from_kw/other?x=1", false, 0, 0, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new delegate for each row keeps the counts per URL.
        auto delegate = std::make_shared<KWRecordingDelegate>();
        EXPECT_EQ(KWApiInterface::handleOpenURL(platform::NSURL::URLWithString(c.url), delegate), c.handled);
        // This is an assertion rather than an expectation, because indexing responses[0] below is
        // only valid when the count matched.
        ASSERT_EQ(delegate->responses.size(), std::size_t(c.responses));
        EXPECT_EQ(delegate->requests.size(), std::size_t(c.requests));
        if (c.responses) {
            EXPECT_EQ(delegate->responses[0]->type(), 2);
            EXPECT_EQ(delegate->responses[0]->result(), c.result);
            EXPECT_EQ(delegate->responses[0]->errorDescription(), c.description);
        }
    }
}

TEST_F(KWSharePhoneTest, ShownContentIsReadFromTheBoardAndHostileBoardsGiveNoData)
{
    const std::string view = "KW41DADE0B://request_from_kw/view?file_type=news&title=5qCH6aKY&url="
                             "aHR0cDovL2EudGVzdC8=";
    const auto preview = nlohmann::json::binary({ 1, 2, 3 });
    // Yields an empty string when archiving fails, so that a row then tests an empty board value
    // rather than throwing.
    auto archive = [](const nlohmann::json& value) {
        auto bytes = platform::NSKeyedArchiver::archivedDataWithRootObject(value);
        return bytes.hasValue() ? bytes.value() : std::string();
    };
    struct Case {
        const char* name;
        std::optional<std::string> board;
        bool hasPreview;
    };
    // Only a keyed archive of a dictionary holding previewimagedata, within the reader's size
    // limit, yields a preview. An empty board, bytes that are not an archive, an archived list, a
    // disallowed class and 20 MiB of data each give none.
    const Case cases[] = {
        { "a record", archive({ { "previewimagedata", preview } }), true },
        { "nothing", std::nullopt, false },
        { "not an archive", std::string("garbage"), false },
        { "an archive of a list", archive(nlohmann::json::array({ 1, 2 })), false },
        { "a class not allowed",
            [] {
                // Archives a plugin record as NSCoding, a class that the reading of large data
                // refuses.
                auto bytes = platform::NSKeyedArchiver::archivedDataWithRootObject(
                    std::static_pointer_cast<const platform::NSCoding>(KWPluginMetadata::create()));
                return bytes.hasValue() ? bytes.value() : std::string();
            }(),
            false },
        { "20 MiB", archive({ { "previewimagedata", nlohmann::json::binary(std::vector<uint8_t>(20u << 20, 0)) } }),
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Creates the named board if it is missing; rows without data clear its items so that no
        // earlier row's record remains.
        auto board = platform::UIPasteboard::pasteboardWithName(kKWLargeDataBoardName, true);
        if (c.board)
            board->setData(*c.board, kKWLargeDataBoardName);
        else
            board->setItems({});
        auto delegate = std::make_shared<KWRecordingDelegate>();
        // In every row the URL is handled and exactly one request arrives, so the board's contents
        // decide only whether a preview is present, never whether the view is delivered.
        EXPECT_TRUE(KWApiInterface::handleOpenURL(platform::NSURL::URLWithString(view), delegate));
        ASSERT_EQ(delegate->requests.size(), 1u);
        const auto show = std::dynamic_pointer_cast<ShowMessageFromKWReq>(delegate->requests[0]);
        ASSERT_TRUE(show);
        const auto object = std::dynamic_pointer_cast<KWApiNewsObject>(show->message());
        ASSERT_TRUE(object);
        EXPECT_EQ(object->title(), "标题");
        EXPECT_EQ(object->url()->absoluteString(), "http://a.test/");
        EXPECT_EQ(object->previewImageData().has_value(), c.hasPreview);
    }
}
