// The Natter library's exchange with Natter without a phone: the query parser, the version test,
// the record's writers and readers, the two transports, the facade's handling of what Natter
// leaves (hostile answers included), and the returns that carry their values in the address.

#include "tests/natter/NatterExchangeSupport.h"

#include "natter/NTApi.h"
#include "natter/media/NTAppExtendObject.h"
#include "natter/media/NTMediaMessage.h"
#include "natter/media/NTMusicObject.h"
#include "natter/media/NTWebpageObject.h"
#include "natter/record/AppCommunicateData.h"
#include "natter/requests/AddCardToNTCardPackageResp.h"
#include "natter/requests/NTCardItem.h"
#include "natter/requests/PayResp.h"
#include "natter/requests/SendAuthResp.h"
#include "natter/requests/SendMessageToNTReq.h"
#include "natter/requests/SendMessageToNTResp.h"
#include "natter/requests/ShowMessageFromNTReq.h"
#include "natter/transport/AppCommunicate.h"
#include "natter/transport/NatterApiUtil.h"

using namespace fieldlark::test;

namespace {

std::shared_ptr<SendMessageToNTReq> exchangeWebpageRequest(int scene)
{
    auto page = NTWebpageObject::object();
    page->setWebpageUrl(std::string("http://m.fieldlark.test/reg?tgId=7"));
    auto message = NTMediaMessage::message();
    message->setTitle(std::string("注册"));
    message->setDescription(std::string("网购"));
    message->setMediaObject(page);
    auto req = SendMessageToNTReq::create();
    req->setMessage(message);
    req->setScene(scene);
    return req;
}

// A complete answer record in the form the writer produces, with every value a string.
// HostileAnswersAreRefusedOrReadSafely changes one key of it per case, and its result "0" is
// expected to reach the delegate as errCode 0.
const nlohmann::json exchangeGoodAnswer
    = { { "command", "2020" }, { "returnFromApp", "1" }, { "result", "0" }, { "sdkver", "1.5" } };

// Lets the cases be written as plain strings; the address goes to handleOpenURL as it stands.
std::shared_ptr<platform::NSURL> exchangeURL(const std::string& text) { return platform::NSURL::URLWithString(text); }

} // namespace

TEST(NatterExchangeTest, TheQueryParserKeepsTheLastValueAndSkipsComponentsWithoutEquals)
{
    // Trace: "a=1" is overwritten by "a=4", so the last value wins. "b=2=3" keeps only "2", the
    // part before the second equals sign. "c" has no equals sign and is dropped. "%20" is kept
    // undecoded.
    const auto params = NTApi::parseURLParams(std::string("a=1&b=2=3&a=4&c&d=%20"));
    EXPECT_EQ(params, (std::map<std::string, std::string> { { "a", "4" }, { "b", "2" }, { "d", "%20" } }));
    // A missing query gives an empty map rather than a failure.
    EXPECT_TRUE(NTApi::parseURLParams(std::nullopt).empty());
    // An equals sign with nothing after it still yields the key, with an empty value.
    EXPECT_EQ(NTApi::parseURLParams(std::string("code=")), (std::map<std::string, std::string> { { "code", "" } }));
}

TEST(NatterExchangeTest, TheSystemVersionIsReadOnceAsItsLeadingNumber)
{
    // Each case pairs a version string with whether its leading number is 7 or more. "6.9" shows
    // that only the part before the first dot counts, and the empty string reads as below seven.
    const struct {
        const char* version;
        bool iOS7plus;
    } cases[] = { { "6.1.3", false }, { "7.0", true }, { "7.1.2", true }, { "6.9", false }, { "", false },
        { "8.1.2", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // A new NatterDevice per case sets the version before the process's first reading. Its
        // destructor resets the device facts, so the next case reads afresh.
        NatterDevice device(c.version);
        EXPECT_EQ(NatterApiUtil::isiOS7plus(), c.iOS7plus);
        // A change shows only to the next process.
        auto facts = platform::DeviceFacts::current();
        facts.systemVersion = c.iOS7plus ? "6.0" : "9.0";
        platform::DeviceFacts::setCurrent(facts);
        // The empty-version case skips the repeat check, so only non-empty versions are required
        // to keep their first reading.
        if (*c.version) {
            EXPECT_EQ(NatterApiUtil::isiOS7plus(), c.iOS7plus);
        }
    }
}

TEST(NatterExchangeTest, AWebPageRequestWritesExactlyItsKeysAndTheAccountOnlyWhenPending)
{
    NatterDevice device;
    auto data = AppCommunicateData::create();
    // The whole dictionary is compared, so a missing or extra key fails. The header keys come
    // first (returnFromApp "0", result "1"), then scene, objectType "5" for the web page, and the
    // page's fields. "account" is absent because no conversation account was set.
    ASSERT_TRUE(data->ReqToData(exchangeWebpageRequest(1)));
    ASSERT_TRUE(data->propertList());
    EXPECT_EQ(*data->propertList(),
        (nlohmann::json { { "command", "1010" }, { "returnFromApp", "0" }, { "result", "1" }, { "sdkver", "1.5" },
            { "scene", "1" }, { "objectType", "5" }, { "mediaUrl", "http://m.fieldlark.test/reg?tgId=7" },
            { "title", "注册" }, { "description", "网购" } }));

    auto withAccount = AppCommunicateData::create();
    // With a conversation account set on the record, the same request also writes "account".
    withAccount->setConversationAccount(std::string("conv-1"));
    ASSERT_TRUE(withAccount->ReqToData(exchangeWebpageRequest(0)));
    EXPECT_EQ(withAccount->propertList()->value("account", ""), "conv-1");

    auto answer = AppCommunicateData::create();
    // For an answer the caller sets returnFromApp and result on the record before RespToData. The
    // record then writes them as text, "1" and "-2", together with the command "2020".
    answer->setReturnFromApp(true);
    auto resp = SendMessageToNTResp::create();
    resp->setErrCode(-2);
    answer->setResult(resp->errCode());
    ASSERT_TRUE(answer->RespToData(resp));
    EXPECT_EQ(answer->propertList()->value("returnFromApp", ""), "1");
    EXPECT_EQ(answer->propertList()->value("result", ""), "-2");
    EXPECT_EQ(answer->propertList()->value("command", ""), "2020");
}

TEST(NatterExchangeTest, EveryObjectLimitHoldsAtItsEdge)
{
    NatterDevice device;
    // Each case places one media object just inside or just outside a limit; passes is what
    // ReqToData must return for it.
    const struct {
        const char* name;
        std::function<std::shared_ptr<NTMediaObject>()> object;
        bool passes;
    } cases[] = {
        { "music with only low-band addresses",
            [] {
                // Low-band addresses alone are not enough: the case with only musicUrl passes and
                // this one fails.
                auto music = NTMusicObject::object();
                music->setMusicLowBandUrl(std::string("http://a"));
                music->setMusicLowBandDataUrl(std::string("http://b"));
                return music;
            },
            false },
        { "music with its page address",
            [] {
                auto music = NTMusicObject::object();
                music->setMusicUrl(std::string("http://a"));
                return music;
            },
            true },
        { "app extend with 10,485,760 bytes",
            [] {
                auto extend = NTAppExtendObject::object();
                // 10485760 is 10 × 1024 × 1024. Exactly that many file bytes pass, and the next
                // case, with one byte more, fails.
                extend->setFileData(std::string(10485760, 'x'));
                return extend;
            },
            true },
        { "app extend with one byte more",
            [] {
                auto extend = NTAppExtendObject::object();
                extend->setFileData(std::string(10485761, 'x'));
                return extend;
            },
            false },
        { "app extend with extInfo of 2048 only",
            [] {
                auto extend = NTAppExtendObject::object();
                // extInfo is held to 2048 characters: 2048 passes here and 2049 fails in the next
                // case.
                extend->setExtInfo(std::string(2048, 'e'));
                return extend;
            },
            true },
        { "extInfo of 2049",
            [] {
                auto extend = NTAppExtendObject::object();
                extend->setExtInfo(std::string(2049, 'e'));
                return extend;
            },
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh request and a fresh record per case, so no earlier case's object or state
        // carries over.
        auto req = exchangeWebpageRequest(0);
        req->message()->setMediaObject(c.object());
        EXPECT_EQ(AppCommunicateData::create()->ReqToData(req), c.passes);
    }
}

TEST(NatterExchangeTest, ReadingTakesEachValueOnlyOfItsOwnKind)
{
    NatterDevice device;
    // command is 0 when the key is missing or not numeric. errCode is nullopt when DataToResp
    // gives no response, and request says whether DataToReq gives one. Notable expectations: a
    // result held as data reads as 0, like a missing result, and "99999999999" is clamped to
    // 2147483647.
    const struct {
        const char* name;
        nlohmann::json dictionary;
        uint32_t command;
        std::optional<int> errCode; // of DataToResp
        bool request; // DataToReq gives one
    } cases[] = {
        { "no command", { { "result", "0" } }, 0, std::nullopt, false },
        { "2020 without result", { { "command", "2020" } }, 2020, 0, false },
        { "2020 result -2", { { "command", "2020" }, { "result", "-2" } }, 2020, -2, false },
        { "2020 result the number 5", { { "command", "2020" }, { "result", 5 } }, 2020, 5, false },
        { "2020 result as data", { { "command", "2020" }, { "result", exchangeData("0") } }, 2020, 0, false },
        { "command as a number", { { "command", 2030 }, { "result", "3" } }, 2030, 3, false },
        { "command abc", { { "command", "abc" } }, 0, std::nullopt, false },
        { "huge result", { { "command", "2020" }, { "result", "99999999999" } }, 2020, 2147483647, false },
        { "1010 web page", { { "command", "1010" }, { "objectType", "5" }, { "mediaUrl", "http://a" } }, 1010,
            std::nullopt, false },
        { "1010 app extend", { { "command", "1010" }, { "objectType", "7" }, { "mediaUrl", "http://a" } }, 1010,
            std::nullopt, true },
        { "1010 unknown type", { { "command", "1010" }, { "objectType", "9" }, { "mediaUrl", "http://a" } }, 1010,
            std::nullopt, false },
        { "2000", { { "command", "2000" }, { "openID", 7 } }, 2000, std::nullopt, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is built only from the dictionary; no pasteboard is involved.
        const auto data = AppCommunicateData::initWithPropertList(c.dictionary);
        EXPECT_EQ(data->command(), c.command);
        const auto resp = data->DataToResp();
        // A missing response is mapped to nullopt, so a single comparison covers both outcomes.
        EXPECT_EQ(resp ? std::optional<int>(resp->errCode()) : std::nullopt, c.errCode);
        EXPECT_EQ(data->DataToReq() != nullptr, c.request);
    }
    // Kinds: an account that is a number is none; returnFromApp only "1" is YES.
    const auto data = AppCommunicateData::initWithPropertList({ { "command", "2010" }, { "account", 12 },
        { "returnFromApp", "1" }, { "language", "zh" }, { "country", "CN" } });
    EXPECT_EQ(data->conversationAccount(), std::nullopt);
    EXPECT_TRUE(data->returnFromApp());
    // Under command 2010 the "language" key becomes the response's lang.
    const auto localized = std::dynamic_pointer_cast<SendMessageToNTResp>(data->DataToResp());
    ASSERT_TRUE(localized);
    EXPECT_EQ(localized->lang(), "zh");
    const auto plain = std::dynamic_pointer_cast<SendMessageToNTResp>(
        AppCommunicateData::initWithPropertList({ { "command", "2020" }, { "language", "zh" } })->DataToResp());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->lang(), std::nullopt) << "2020 carries no language";
    // For objectType "7" the mediaUrl becomes the app-extend object's url, kept exactly as
    // written.
    const auto show = std::dynamic_pointer_cast<ShowMessageFromNTReq>(AppCommunicateData::initWithPropertList(
        { { "command", "1010" }, { "objectType", "7" },
            { "mediaUrl", "x://y" } })->DataToReq());
    ASSERT_TRUE(show && show->message());
    const auto extend = std::dynamic_pointer_cast<NTAppExtendObject>(show->message()->mediaObject());
    ASSERT_TRUE(extend);
    EXPECT_EQ(extend->url(), "x://y");
}

TEST(NatterExchangeTest, FromSevenTheGeneralPasteboardHoldsOnlyThisRecordAndReadingConsumesIt)
{
    // "7.0" is the lowest version that takes the general-pasteboard path.
    NatterDevice device("7.0");
    // Puts unrelated text on the board first, to show that writing the record removes it.
    platform::UIPasteboard::generalPasteboard()->setString("copied link");
    auto data = AppCommunicateData::create();
    ASSERT_TRUE(data->ReqToData(exchangeWebpageRequest(1)));
    ASSERT_TRUE(AppCommunicate::setAppCommunicateData(data, std::string(kExchangeAppID)));
    EXPECT_EQ(platform::UIPasteboard::generalPasteboard()->string(), std::nullopt) << "the copied link goes";
    // The "content" item decodes to a dictionary keyed by AppID, holding nothing but this
    // application's entry.
    const auto all = NatterApiUtil::propertyListFromData(generalContent());
    ASSERT_TRUE(all && all->is_object());
    EXPECT_EQ(all->size(), 1u);
    EXPECT_TRUE(all->contains(kExchangeAppID));

    // Reading hands back the record and leaves "content" as an empty string rather than absent, so
    // a second read finds no record.
    const auto read = AppCommunicate::appCommunicateDataForAppID(std::string(kExchangeAppID));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->command(), 1010u);
    EXPECT_EQ(generalContent(), std::string());
    EXPECT_FALSE(AppCommunicate::appCommunicateDataForAppID(std::string(kExchangeAppID))) << "read twice";

    // Only an image on the board: no record, and the board is left as it was.
    platform::UIPasteboard::generalPasteboard()->setImage(platform::Bitmap(2, 2, { 1, 2, 3, 255 }));
    // An unchanged change count proves that a read finding no record wrote nothing to the board.
    const long before = platform::UIPasteboard::generalPasteboard()->changeCount();
    EXPECT_FALSE(AppCommunicate::appCommunicateDataForAppID(std::string(kExchangeAppID)));
    EXPECT_EQ(platform::UIPasteboard::generalPasteboard()->changeCount(), before);
}

TEST(NatterExchangeTest, BelowSevenTheNamedBoardsKeepOtherApplicationsAndTheFileTravelsApart)
{
    // Below seven the record goes to the data pasteboard and any file to the file pasteboard, both
    // from AppCommunicate, rather than to the general board.
    NatterDevice device("6.1.3");
    platform::UIPasteboard::generalPasteboard()->setString("copied link");
    // Seeds the data board with another application's entry; writing must merge into it rather
    // than replace it.
    AppCommunicate::getDataPasteboard()->setData(exchangeBytes({ { "ntother", { { "command", "2020" } } } }),
        "content");
    auto req = exchangeWebpageRequest(0);
    auto extend = NTAppExtendObject::object();
    extend->setFileData(std::string("bytes"));
    req->message()->setMediaObject(extend);
    auto data = AppCommunicateData::create();
    ASSERT_TRUE(data->ReqToData(req));
    ASSERT_TRUE(AppCommunicate::setAppCommunicateData(data, std::string(kExchangeAppID)));
    EXPECT_EQ(platform::UIPasteboard::generalPasteboard()->string(), "copied link");
    const auto all
        = NatterApiUtil::propertyListFromData(AppCommunicate::getDataPasteboard()->dataForPasteboardType("content"));
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->contains("ntother"));
    // The file bytes are left out of the record's dictionary and stored whole on the file board.
    EXPECT_FALSE((*all)[kExchangeAppID].contains("fileData")) << "below 7 the data travels apart";
    EXPECT_EQ(AppCommunicate::getFilePasteboard()->dataForPasteboardType("content"), "bytes");

    // Reading puts the file bytes back into the record and empties both named boards.
    const auto read = AppCommunicate::appCommunicateDataForAppID(std::string(kExchangeAppID));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fileData(), "bytes");
    EXPECT_EQ(AppCommunicate::getDataPasteboard()->dataForPasteboardType("content"), std::string());
    EXPECT_EQ(AppCommunicate::getFilePasteboard()->dataForPasteboardType("content"), std::string());
}

// What Natter may leave, and what the facade makes of it; a good answer afterwards still works.
TEST(NatterExchangeTest, HostileAnswersAreRefusedOrReadSafely)
{
    NatterDevice device;
    // Registers kExchangeAppID, which every case's address uses as its scheme.
    ASSERT_TRUE(NTApi::registerApp(std::string(kExchangeAppID)));
    // Copies the good answer, removes the key when the value is JSON null (nullptr), otherwise
    // replaces it. The result is wrapped under the AppID and serialized in the binary format.
    auto withKey = [](const char* key, nlohmann::json value) {
        auto record = exchangeGoodAnswer;
        if (value.is_null())
            record.erase(key);
        else
            record[key] = std::move(value);
        return exchangeBytes({ { kExchangeAppID, record } });
    };
    // Kept means the content item must be exactly what the case put there; Emptied means it must
    // have become an empty string.
    enum class Item { Kept, Emptied };
    const struct {
        const char* name;
        std::optional<std::string> content;
        bool handled;
        Item item;
        // Content that is absent or not a property list is refused and left alone. A wrong root, a
        // missing entry or a text entry is refused but still emptied. A bad command is handled but
        // yields no response. A result held as data yields 0 even though the bytes read "1".
        std::optional<int> errCode; // the response handed over, if any
    } cases[] = {
        { "no content item", std::nullopt, false, Item::Kept, std::nullopt },
        { "bytes that are no property list", std::string("not a plist"), false, Item::Kept, std::nullopt },
        { "the good record as XML",
            exchangeBytes({ { kExchangeAppID, exchangeGoodAnswer } }, platform::NSPropertyListXMLFormat_v1_0), true,
            Item::Emptied, 0 },
        { "an array root", exchangeBytes(nlohmann::json::array({ 1, 2 })), false, Item::Emptied, std::nullopt },
        { "no entry for the AppID", exchangeBytes({ { "ntother", exchangeGoodAnswer } }), false, Item::Emptied,
            std::nullopt },
        { "a text entry", exchangeBytes({ { kExchangeAppID, "2020" } }), false, Item::Emptied, std::nullopt },
        { "command abc", withKey("command", "abc"), true, Item::Emptied, std::nullopt },
        { "no command", withKey("command", nullptr), true, Item::Emptied, std::nullopt },
        { "command 1070", withKey("command", "1070"), true, Item::Emptied, std::nullopt },
        { "result -2", withKey("result", "-2"), true, Item::Emptied, -2 },
        { "result the number 5", withKey("result", 5), true, Item::Emptied, 5 },
        { "no result", withKey("result", nullptr), true, Item::Emptied, 0 },
        { "result as data", withKey("result", exchangeData("1")), true, Item::Emptied, 0 },
        { "account a number", withKey("account", 3), true, Item::Emptied, 0 },
        { "thumbData a text", withKey("thumbData", "abc"), true, Item::Emptied, 0 },
        { "thumbData of 10 MiB", withKey("thumbData", exchangeData(std::string(10485760, 't'))), true, Item::Emptied,
            0 },
        { "1010 web page from Natter",
            exchangeBytes(
                { { kExchangeAppID, { { "command", "1010" }, { "objectType", "5" }, { "mediaUrl", "http://a" } } } }),
            false, Item::Emptied, std::nullopt },
        { "1010 unknown type from Natter",
            exchangeBytes(
                { { kExchangeAppID, { { "command", "1010" }, { "objectType", "9" }, { "mediaUrl", "http://a" } } } }),
            false, Item::Emptied, std::nullopt },
    };
    // The part after the scheme, "platformId=natter", sends the address to the record-reading
    // step.
    const auto url = exchangeURL(std::string(kExchangeAppID) + "://platformId=natter");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts fresh text on the board before each case. For the first case, which puts no content
        // after it, the content item is expected to stay absent.
        platform::UIPasteboard::generalPasteboard()->setString("x");
        if (c.content)
            leaveOnGeneral(*c.content);
        auto delegate = std::make_shared<RecordingNTDelegate>();
        EXPECT_EQ(NTApi::handleOpenURL(url, delegate), c.handled);
        if (c.item == Item::Emptied)
            EXPECT_EQ(generalContent(), std::string());
        else
            EXPECT_EQ(generalContent(), c.content);
        // ASSERT stops at a count mismatch, so responses[0] is never read when the vector is
        // empty.
        ASSERT_EQ(delegate->responses.size(), c.errCode ? 1u : 0u);
        if (c.errCode) {
            EXPECT_EQ(delegate->responses[0]->errCode(), *c.errCode);
        }
        // No case yields a request to the application. None leaves an account pending, not even
        // "account a number", whose value is not a string.
        EXPECT_TRUE(delegate->requests.empty());
        EXPECT_EQ(NTApi::pendingConversationAccount(), std::nullopt);
    }
    // After every hostile case, a good record still yields one response with errCode 0, so no
    // earlier case left state that blocks the next.
    leaveOnGeneral(exchangeBytes({ { kExchangeAppID, exchangeGoodAnswer } }));
    auto delegate = std::make_shared<RecordingNTDelegate>();
    EXPECT_TRUE(NTApi::handleOpenURL(url, delegate));
    ASSERT_EQ(delegate->responses.size(), 1u);
    EXPECT_EQ(delegate->responses[0]->errCode(), 0);
}

TEST(NatterExchangeTest, TheRecordsAccountBecomesPendingBeforeDecodingAndGoesWithTheNextRecord)
{
    NatterDevice device;
    ASSERT_TRUE(NTApi::registerApp(std::string(kExchangeAppID)));
    const auto url = exchangeURL(std::string(kExchangeAppID) + "://platformId=natter");
    // Command "2000" yields one request for the delegate, and the record's account becomes
    // pending.
    leaveOnGeneral(exchangeBytes({ { kExchangeAppID, { { "command", "2000" }, { "account", "conv-1" } } } }));
    auto delegate = std::make_shared<RecordingNTDelegate>();
    EXPECT_TRUE(NTApi::handleOpenURL(url, delegate));
    EXPECT_EQ(delegate->requests.size(), 1u);
    EXPECT_EQ(NTApi::pendingConversationAccount(), "conv-1");
    ASSERT_TRUE(NTApi::packReq(exchangeWebpageRequest(0)));
    const auto written = NatterApiUtil::propertyListFromData(generalContent());
    ASSERT_TRUE(written);
    EXPECT_EQ((*written)[kExchangeAppID].value("account", ""), "conv-1");
    EXPECT_EQ(NTApi::pendingConversationAccount(), std::nullopt);
    ASSERT_TRUE(NTApi::packReq(exchangeWebpageRequest(0)));
    EXPECT_FALSE((*NatterApiUtil::propertyListFromData(generalContent()))[kExchangeAppID].contains("account"));

    // A record it cannot use still names its conversation.
    leaveOnGeneral(exchangeBytes({ { kExchangeAppID, { { "command", "1010" }, { "account", "conv-2" } } } }));
    // The 1010 record without objectType is refused, yet its account is still taken, showing the
    // account is read before the record is decoded.
    EXPECT_FALSE(NTApi::handleOpenURL(url, delegate));
    EXPECT_EQ(NTApi::pendingConversationAccount(), "conv-2");
}

TEST(NatterExchangeTest, TheReturnsInTheAddressAreHandedOverAndWithoutADelegateNothingIsTaken)
{
    NatterDevice device;
    ASSERT_TRUE(NTApi::registerApp(std::string(kExchangeAppID)));
    const std::string scheme = std::string(kExchangeAppID) + "://";
    // check runs on the single response; a null check means no response is expected.
    const struct {
        const char* name;
        std::string url;
        bool handled;
        std::function<void(const std::shared_ptr<BaseResp>&)> check;
    } cases[] = {
        { "auth refused", scheme + "oauth?code=authdeny&state=s1", true,
            [](const std::shared_ptr<BaseResp>& resp) {
                // code "authdeny" turns into errCode -4 with no code, and state "s1" is passed
                // through.
                const auto auth = std::dynamic_pointer_cast<SendAuthResp>(resp);
                ASSERT_TRUE(auth);
                EXPECT_EQ(auth->errCode(), -4);
                EXPECT_EQ(auth->code(), std::nullopt);
                EXPECT_EQ(auth->state(), "s1");
            } },
        { "auth without a query", scheme + "oauth", true,
            [](const std::shared_ptr<BaseResp>& resp) {
                const auto auth = std::dynamic_pointer_cast<SendAuthResp>(resp);
                ASSERT_TRUE(auth);
                // An oauth address with no query at all gives errCode -1.
                EXPECT_EQ(auth->errCode(), -1);
            } },
        { "auth with a code", scheme + "oauth?code=c0de&lang=zh", true,
            [](const std::shared_ptr<BaseResp>& resp) {
                const auto auth = std::dynamic_pointer_cast<SendAuthResp>(resp);
                ASSERT_TRUE(auth);
                EXPECT_EQ(auth->errCode(), 0);
                EXPECT_EQ(auth->code(), "c0de");
                EXPECT_EQ(auth->lang(), "zh");
            } },
        { "pay", scheme + "pay/?ret=-2&returnKey=k&notifyStr=n", true,
            [](const std::shared_ptr<BaseResp>& resp) {
                // ret becomes errCode and notifyStr becomes errStr.
                const auto pay = std::dynamic_pointer_cast<PayResp>(resp);
                ASSERT_TRUE(pay);
                EXPECT_EQ(pay->errCode(), -2);
                EXPECT_EQ(pay->returnKey(), "k");
                EXPECT_EQ(pay->errStr(), "n");
            } },
        // Ends right after "pay/": the record step has it, and there is no record.
        { "pay without more", scheme + "pay/", false, nullptr },
        { "cards",
            scheme
                + "cardPackage/"
                  "?errCode=0&addCardInfo=%5B%7B%22card_id%22%3A%22c1%22%2C%22card_ext%22%3A%22e%22%2C%22is_succ%22%"
                  "3A1%7D%2C%7B%22card_id%22%3A%22%22%7D%5D",
            true,
            [](const std::shared_ptr<BaseResp>& resp) {
                // The percent-encoded addCardInfo list yields a single card, with id "c1" and
                // cardState 1.
                const auto cards = std::dynamic_pointer_cast<AddCardToNTCardPackageResp>(resp);
                ASSERT_TRUE(cards);
                ASSERT_EQ(cards->cardAry().size(), 1u);
                EXPECT_EQ(cards->cardAry()[0]->cardId(), "c1");
                EXPECT_EQ(cards->cardAry()[0]->cardState(), 1u);
            } },
        { "another application's scheme", "ntother://oauth?code=1", false, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto delegate = std::make_shared<RecordingNTDelegate>();
        // handled must match even where no response is expected.
        EXPECT_EQ(NTApi::handleOpenURL(exchangeURL(c.url), delegate), c.handled);
        ASSERT_EQ(delegate->responses.size(), c.check ? 1u : 0u);
        if (c.check)
            c.check(delegate->responses[0]);
    }
    leaveOnGeneral(exchangeBytes({ { kExchangeAppID, exchangeGoodAnswer } }));
    // Both address kinds return false without a delegate, and the record left on the board is not
    // consumed.
    EXPECT_FALSE(NTApi::handleOpenURL(exchangeURL(scheme + "oauth?code=1"), nullptr));
    EXPECT_FALSE(NTApi::handleOpenURL(exchangeURL(scheme + "platformId=natter"), nullptr));
    EXPECT_NE(generalContent(), std::string()) << "nothing consumed without a delegate";
}
