// The Natter library's addresses without Natter: the URL-text operations, its Base64, the
// application's own addresses, and the builders of the requests that travel as Natter addresses,
// read from what a stand-in for Natter on a phone was opened with.

#include <gtest/gtest.h>

#include "counterparts/mall/RecordingApplicationDelegate.h"
#include "harness/HangGuard.h"
#include "natter/NTApi.h"
#include "natter/requests/AddCardToNTCardPackageReq.h"
#include "natter/requests/JumpToBizProfileReq.h"
#include "natter/requests/JumpToBizWebviewReq.h"
#include "natter/requests/NTCardItem.h"
#include "natter/requests/PayReq.h"
#include "natter/requests/SendAuthReq.h"
#include "natter/requests/SendMessageToNTResp.h"
#include "natter/transport/NTApiNSStringURLArgumentsAdditions.h"
#include "natter/transport/NatterApiUtil.h"
#include "platform/device/NSPropertyListSerialization.h"
#include "platform/device/UIPasteboard.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/DeviceFacts.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/phone/SimulatedPhone.h"
#include "tests/natter/NatterExchangeSupport.h"
#include "tests/support/TemporaryDirectory.h"

using namespace NTApiNSStringURLArgumentsAdditions;
using fieldlark::test::RecordingNTDelegate;

namespace {

// The AppID is both the caller's URL scheme and the path part of every address Natter is opened
// with.
constexpr char kAddressAppID[] = "nt0d5e7a1c3b9f2468";

TEST(NatterAddressTest, TheFourURLTextOperationsOverEveryReservedCharacter)
{
    const std::optional<std::string> none;
    // Columns: full escaping, escaping that keeps most reserved characters, unescaping that reads
    // "+" as a space, and a reading that also turns "\x41"-style escapes into characters. For "+":
    // full escaping gives "%2B", the second form keeps "+", and both readers give a space.
    const struct {
        std::string input;
        std::optional<std::string> escaped, escapedOnly, unescaped, jsonDecoded;
    } cases[] = {
        { "!", "%21", "!", "!", "!" },
        { "*", "%2A", "*", "*", "*" },
        { "'", "%27", "'", "'", "'" },
        { "(", "%28", "(", "(", "(" },
        { ")", "%29", ")", ")", ")" },
        { ";", "%3B", ";", ";", ";" },
        { ":", "%3A", ":", ":", ":" },
        { "@", "%40", "@", "@", "@" },
        { "&", "%26", "&", "&", "&" },
        { "=", "%3D", "=", "=", "=" },
        { "+", "%2B", "+", " ", " " },
        { "$", "%24", "$", "$", "$" },
        { ",", "%2C", ",", ",", "," },
        { "/", "%2F", "/", "/", "/" },
        { "?", "%3F", "?", "?", "?" },
        // A lone "%" is no escape: the readers answer nothing.
        { "%", "%25", "%", none, none },
        { "#", "%23", "%23", "#", "#" },
        { "[", "%5B", "%5B", "[", "[" },
        { "]", "%5D", "%5D", "]", "]" },
        { " ", "%20", "%20", " ", " " },
        { "~", "~", "~", "~", "~" },
        { "中文", "%E4%B8%AD%E6%96%87", "%E4%B8%AD%E6%96%87", "中文", "中文" },
        { "a%41b", "a%2541b", "a%41b", "aAb", "aAb" },
        { "\\x41\\X42+%43", "%5Cx41%5CX42%2B%2543", "%5Cx41%5CX42+%43", "\\x41\\X42 C", "AB C" },
        { "%E4%B8", "%25E4%25B8", "%E4%B8", none, none },
        { std::string("\xFF", 1), none, none, none, none },
    };
    // All four operations run on each input under its own trace.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(ntApi_stringByEscapingForURLArgument(c.input), c.escaped);
        EXPECT_EQ(ntApi_stringByEscapingForURLArgumentOnly(c.input), c.escapedOnly);
        EXPECT_EQ(ntApi_stringByUnescapingFromURLArgument(c.input), c.unescaped);
        EXPECT_EQ(ntApi_stringByEncodeByJsonAndUrlEncode(c.input), c.jsonDecoded);
    }
    // Every escaped text reads back as itself.
    for (const auto& c : cases) {
        // The byte 0xFF is no UTF-8 text, so escaping answers nothing and there is nothing to read
        // back.
        if (c.escaped) {
            EXPECT_EQ(ntApi_stringByUnescapingFromURLArgument(*c.escaped), c.input) << c.input;
        }
    }
}

TEST(NatterAddressTest, Base64OfTheStandardVectorsAndTheLenientReading)
{
    const struct {
        std::string bytes;
        std::string text;
    } vectors[] = { { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" }, { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" } };
    // Both encoders and both decoders must agree on each vector.
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.bytes);
        EXPECT_EQ(NatterApiUtil::EncodeBase64(v.bytes), v.text);
        EXPECT_EQ(NatterApiUtil::NsDataEncodeBase64(v.bytes), v.text);
        EXPECT_EQ(NatterApiUtil::DecodeWithBase64(v.text), v.bytes);
        EXPECT_EQ(NatterApiUtil::DecodeBase64(v.text), v.bytes);
    }
    const std::optional<std::string> none;
    // The lenient reading drops a tail shorter than four characters, so "Zm9vYg" reads as "foo";
    // characters outside the alphabet read as 0; a result of no bytes is nothing.
    const struct {
        const char* name;
        std::optional<std::string> text;
        std::optional<std::string> bytes;
    } readings[] = {
        { "absent", none, none },
        { "empty", "", none },
        { "a short tail is ignored", "Zm9vYg", "foo" },
        { "only a tail", "Zg", none },
        { "characters outside the alphabet count as 0", "Q*JD",
            std::string("@\x02"
                        "C",
                3) },
        { "only fill", "====", none },
        { "one fill drops one byte", "Zm8=", "fo" },
    };
    for (const auto& r : readings) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(NatterApiUtil::DecodeWithBase64(r.text), r.bytes);
    }
    // An empty input and an absent one both encode to nothing rather than to an empty text.
    EXPECT_EQ(NatterApiUtil::EncodeBase64(std::string()), none);
    EXPECT_EQ(NatterApiUtil::EncodeBase64(none), none);
    // A text is encoded by its UTF-8 bytes.
    EXPECT_EQ(NatterApiUtil::EncodeBase64(std::string("中")), "5Lit");
    // Bytes that are no UTF-8 text are data, not a text.
    EXPECT_EQ(NatterApiUtil::DecodeWithBase64(std::string("/w==")), std::string("\xFF", 1));
    EXPECT_EQ(NatterApiUtil::DecodeBase64(std::string("/w==")), none);
}

TEST(NatterAddressTest, TheApplicationsAddressMarkedAsFromNatter)
{
    // The address is the AppID as scheme followed by "platformId=natter"; extra arguments come
    // after a slash.
    const auto plain = NatterApiUtil::getAppUrlWithPlatformId(std::string(kAddressAppID));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->absoluteString(), "nt0d5e7a1c3b9f2468://platformId=natter");
    const auto withArgs
        = NatterApiUtil::getAppUrlWithPlatformIdWithOtherArgs(std::string(kAddressAppID), std::string("page=2"));
    ASSERT_TRUE(withArgs);
    EXPECT_EQ(withArgs->absoluteString(), "nt0d5e7a1c3b9f2468://platformId=natter/page=2");
    EXPECT_FALSE(NatterApiUtil::getAppUrlWithPlatformId(std::nullopt));
    // A space in the extra arguments makes no valid URL, so nothing is returned.
    EXPECT_FALSE(NatterApiUtil::getAppUrlWithPlatformIdWithOtherArgs(std::string(kAddressAppID), std::string("a b")))
        << "not a valid URL";
}

// A phone with the calling application (registered with Natter) and a stand-in for Natter that
// records what it is opened with.
class NatterAddressPhone : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RunLoop::main().resetForTesting();
        auto facts = platform::DeviceFacts::current();
        facts.systemVersion = systemVersion();
        platform::DeviceFacts::setCurrent(facts);
        auto made = platform::SimulatedPhone::create(folder.path() / "device");
        ASSERT_TRUE(made.hasValue());
        phone = made.value();
        ASSERT_TRUE(phone->installApplication(application("caller", kAddressAppID, callerLog)).hasValue());
        ASSERT_TRUE(phone->installApplication(application("natter", "natter", natterLog)).hasValue());
        ASSERT_TRUE(phone->launchApplication("caller"));
        scope = std::make_unique<platform::ApplicationContext::Scope>(phone->applicationContext("caller"));
        ASSERT_TRUE(NTApi::registerApp(std::string(kAddressAppID)));
    }

    void TearDown() override
    {
        // The caller's context is released and the main queue drained before the phone goes, so
        // queued work finishes while the phone still exists.
        scope.reset();
        fieldlark::test::runUntil([] { return platform::NSOperationQueue::mainQueue()->operationCount() == 0; });
        phone.reset();
        platform::ApplicationContext::setCurrent(nullptr);
        platform::DeviceFacts::resetForTesting();
        platform::RunLoop::main().resetForTesting();
    }

    // Virtual so that a subclass can give an older version.
    virtual std::string systemVersion() const { return "8.1.2"; }

    static platform::PhoneApplication application(const std::string& identifier, const std::string& scheme,
        const std::shared_ptr<counterparts::ApplicationEventLog>& log)
    {
        platform::PhoneApplication app;
        app.bundleIdentifier = identifier;
        app.displayName = identifier;
        app.urlSchemes = { scheme };
        // Each application's delegate writes to the log given here, which is how Natter's openings
        // reach natterLog.
        app.makeDelegate = [log] { return std::make_shared<counterparts::RecordingApplicationDelegate>(log); };
        return app;
    }

    // What the stand-in was opened with since the last call; nothing when the send answered NO.
    std::optional<std::string> sent(bool answer)
    {
        // A NO must open nothing: the loop runs until quiet and Natter's log stays empty.
        if (!answer) {
            fieldlark::test::runUntilQuiet();
            EXPECT_TRUE(natterLog->openedURLs.empty());
            return std::nullopt;
        }
        // Waits for an opening, returns the last URL and clears the log, so each call sees only
        // what its own send opened.
        EXPECT_TRUE(fieldlark::test::runUntil([&] { return !natterLog->openedURLs.empty(); }));
        if (natterLog->openedURLs.empty())
            return std::nullopt;
        auto url = natterLog->openedURLs.back().URL;
        natterLog->openedURLs.clear();
        return url;
    }

    // Natter leaves a get-message request of the conversation "conv-1" and opens the caller.
    void makeConversationPending()
    {
        // The record is put on the general board under the AppID; handling the caller's own
        // address then reads it and keeps "conv-1" as the pending account.
        const auto bytes
            = fieldlark::test::exchangeBytes({ { kAddressAppID, { { "command", "2000" }, { "account", "conv-1" } } } });
        platform::UIPasteboard::generalPasteboard()->setData(bytes, "content");
        auto delegate = std::make_shared<RecordingNTDelegate>();
        ASSERT_TRUE(
            NTApi::handleOpenURL(platform::NSURL::URLWithString(std::string(kAddressAppID) + "://platformId=natter"),
                delegate));
        ASSERT_EQ(NTApi::pendingConversationAccount(), "conv-1");
    }

    TemporaryDirectory folder;
    std::shared_ptr<platform::SimulatedPhone> phone;
    std::shared_ptr<counterparts::ApplicationEventLog> callerLog
        = std::make_shared<counterparts::ApplicationEventLog>();
    std::shared_ptr<counterparts::ApplicationEventLog> natterLog
        = std::make_shared<counterparts::ApplicationEventLog>();
    std::unique_ptr<platform::ApplicationContext::Scope> scope;
};

std::shared_ptr<SendAuthReq> authReq(std::optional<std::string> scope, std::optional<std::string> state)
{
    auto req = SendAuthReq::create();
    req->setScope(std::move(scope));
    req->setState(std::move(state));
    return req;
}

std::shared_ptr<PayReq> payReq(std::optional<std::string> sign)
{
    auto req = PayReq::create();
    req->setNonceStr(std::string("nonce-1"));
    req->setPackage(std::string("pkg=demo-1"));
    req->setPartnerId(std::string("partner-001"));
    req->setPrepayId(std::string("prepay-001"));
    req->setTimeStamp(1700000000);
    req->setSign(std::move(sign));
    return req;
}

std::shared_ptr<JumpToBizProfileReq> profileReq(std::optional<std::string> username, std::optional<std::string> extMsg)
{
    auto req = JumpToBizProfileReq::create();
    req->setUsername(std::move(username));
    req->setExtMsg(std::move(extMsg));
    return req;
}

std::shared_ptr<JumpToBizWebviewReq> webviewReq(int webType, std::optional<std::string> name,
    std::optional<std::string> extMsg)
{
    auto req = JumpToBizWebviewReq::create();
    req->setWebType(webType);
    req->setTousrname(std::move(name));
    req->setExtMsg(std::move(extMsg));
    return req;
}

std::shared_ptr<AddCardToNTCardPackageReq> cardReq(
    std::vector<std::pair<std::string, std::optional<std::string>>> cards)
{
    std::vector<std::shared_ptr<NTCardItem>> items;
    // Each pair gives a card's id and its extMsg; an absent extMsg is set as absent on the item.
    for (auto& [id, ext] : cards) {
        auto item = NTCardItem::create();
        item->setCardId(id);
        item->setExtMsg(ext);
        items.push_back(item);
    }
    auto req = AddCardToNTCardPackageReq::create();
    req->setCardAry(std::move(items));
    return req;
}

} // namespace

TEST_F(NatterAddressPhone, EachBuilderOpensItsAddressWithItsValuesEscapedOrRefusesItsRequest)
{
    const std::string base = std::string("natter://app/") + kAddressAppID + "/";
    const std::string name1024(1024, 'n');
    const std::string ext2048(2048, 'e');
    const std::optional<std::string> refused;
    // Worked: "a b&c" is escaped to "a%20b%26c"; a missing state still writes "state="; the
    // package "pkg=demo-1" gets "%3D" and signType=SHA1 is added; an empty extMsg leaves extmsg
    // out. Names hold at 1,024 and extMsg at 2,048, and each fails one past.
    const struct {
        const char* name;
        std::shared_ptr<BaseReq> req;
        std::optional<std::string> opened;
    } cases[] = {
        { "login", authReq("user_info", "demo1"), base + "auth/?scope=user_info&state=demo1" },
        { "login without a state", authReq("snsapi_base", std::nullopt), base + "auth/?scope=snsapi_base&state=" },
        { "login with reserved characters", authReq("a&b", "a b&c"), base + "auth/?scope=a%26b&state=a%20b%26c" },
        { "login without a scope", authReq(std::nullopt, "s"), refused },
        { "login with an empty scope", authReq("", "s"), refused },
        { "pay", payReq("a/b+c"),
            base
                + "pay/?nonceStr=nonce-1&package=pkg%3Ddemo-1&partnerId=partner-001&prepayId=prepay-001&timeStamp="
                  "1700000000&sign=a%2Fb%2Bc&signType=SHA1" },
        { "pay with an empty sign", payReq(""), refused },
        { "pay without a sign", payReq(std::nullopt), refused },
        { "profile with a space and no extMsg", profileReq("oa 1", ""),
            base + "openprofile/?username=oa%201&profiletype=0" },
        { "profile with an extMsg", profileReq("oa", "x&y=1#2"),
            base + "openprofile/?username=oa&profiletype=0&extmsg=x%26y%3D1%232" },
        { "profile of 1,024 and 2,048", profileReq(name1024, ext2048),
            base + "openprofile/?username=" + name1024 + "&profiletype=0&extmsg=" + ext2048 },
        { "profile of 1,025", profileReq(name1024 + "n", std::nullopt), refused },
        { "profile with an extMsg of 2,049", profileReq("oa", ext2048 + "e"), refused },
        { "profile without a name", profileReq("", std::nullopt), refused },
        { "official-account page", webviewReq(0, "oa_1", "x&y"),
            base + "jumptobizwebview/?webtype=0&tousername=oa_1&extmsg=x%26y" },
        { "official-account page without extMsg", webviewReq(0, "oa 1", std::nullopt),
            base + "jumptobizwebview/?webtype=0&tousername=oa%201" },
        { "official-account page of another type", webviewReq(1, "oa_1", "x"), refused },
        { "official-account page without a name", webviewReq(0, std::nullopt, "x"), refused },
        { "no cards", cardReq({}), refused },
        { "a card without an id", cardReq({ { "card1", "a" }, { "", "b" } }), refused },
        { "a card id of 1,025", cardReq({ { name1024 + "n", std::nullopt } }), refused },
        { "a card extMsg of 2,049", cardReq({ { "card1", ext2048 + "e" } }), refused },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One send per case, compared with the one address it opened or with nothing.
        EXPECT_EQ(sent(NTApi::sendReq(c.req)), c.opened);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> fortyOne;
    // 41 cards are refused; dropping one leaves 40, which open Natter.
    for (int i = 0; i < 41; ++i)
        fortyOne.emplace_back("card" + std::to_string(i), std::nullopt);
    EXPECT_EQ(sent(NTApi::sendReq(cardReq(fortyOne))), refused);
    fortyOne.pop_back();
    EXPECT_TRUE(sent(NTApi::sendReq(cardReq(fortyOne))));
}

TEST_F(NatterAddressPhone, TheCardsTravelAsEscapedJsonThatReadsBackExactly)
{
    // The ids and extMsgs hold "#", "&", a space and "%", each of which must survive the trip.
    const auto req = cardReq({ { "card#1", "a&b" }, { "card2", std::nullopt }, { "卡 %3", "50%" } });
    const auto opened = sent(NTApi::addCardToNTCardPackageReq(req));
    ASSERT_TRUE(opened);
    const std::string prefix = std::string("natter://app/") + kAddressAppID + "/cardpackage/?";
    ASSERT_EQ(opened->rfind(prefix, 0), 0u) << *opened;
    const std::string query = opened->substr(prefix.size());
    // None of these characters may appear raw, since they would split or end the query.
    EXPECT_EQ(query.find_first_of("&# \n\""), std::string::npos) << query;
    // One percent-unescaping gives back JSON with keys id<n> and ext<n>, numbered by position; an
    // absent extMsg travels as an empty text.
    const auto text = platform::NSString::stringByReplacingPercentEscapesUsingEncoding(query);
    ASSERT_TRUE(text);
    const auto cards = nlohmann::json::parse(*text, nullptr, false);
    EXPECT_EQ(cards,
        (nlohmann::json { { "id0", "card#1" }, { "ext0", "a&b" }, { "id1", "card2" }, { "ext1", "" },
            { "id2", "卡 %3" }, { "ext2", "50%" } }));
    EXPECT_EQ(req->cardAry()[1]->extMsg(), std::string()) << "the caller's item gets an empty extMsg";
}

TEST_F(NatterAddressPhone, LoginAndPayClearThePendingAccountProfileAndOpeningNatterAsTheyShould)
{
    // With "conv-1" pending, the profile and page requests below open Natter and keep it, while
    // the login clears it.
    makeConversationPending();
    ASSERT_TRUE(sent(NTApi::sendReq(profileReq("oa", std::nullopt))));
    ASSERT_TRUE(sent(NTApi::sendReq(webviewReq(0, "oa", std::nullopt))));
    EXPECT_EQ(NTApi::pendingConversationAccount(), "conv-1") << "profile and page requests leave it";
    ASSERT_TRUE(sent(NTApi::sendReq(authReq("user_info", std::nullopt))));
    EXPECT_EQ(NTApi::pendingConversationAccount(), std::nullopt);

    makeConversationPending();
    // The pay request clears it as well.
    ASSERT_TRUE(sent(NTApi::sendReq(payReq("s"))));
    EXPECT_EQ(NTApi::pendingConversationAccount(), std::nullopt);

    makeConversationPending();
    // openNTApp opens the bare address and clears the pending account.
    EXPECT_EQ(sent(NTApi::openNTApp()), std::string("natter://app/") + kAddressAppID + "/");
    EXPECT_EQ(NTApi::pendingConversationAccount(), std::nullopt);

    // A failed check leaves it.
    makeConversationPending();
    // A pay with an empty sign is refused before Natter is opened, so the account stays pending.
    EXPECT_FALSE(sent(NTApi::sendReq(payReq(""))));
    EXPECT_EQ(NTApi::pendingConversationAccount(), "conv-1");
}

TEST_F(NatterAddressPhone, AResponseIsWrittenAsItsRecordAndNatterOpenedForIt)
{
    makeConversationPending();
    // The errCode -2 goes into the record as the text "-2".
    auto resp = SendMessageToNTResp::create();
    resp->setErrCode(-2);
    // The response opens only the sendresp address; its content travels as the record on the
    // general board, together with the pending account.
    EXPECT_EQ(sent(NTApi::sendResp(resp)), std::string("natter://app/") + kAddressAppID + "/sendresp/?");
    const auto written = NatterApiUtil::propertyListFromData(fieldlark::test::generalContent());
    ASSERT_TRUE(written);
    EXPECT_EQ((*written)[kAddressAppID],
        (nlohmann::json { { "command", "2020" }, { "returnFromApp", "1" }, { "result", "-2" }, { "sdkver", "1.5" },
            { "account", "conv-1" } }));
    // A null response answers NO and opens nothing.
    EXPECT_FALSE(sent(NTApi::sendResp(nullptr)));
}

TEST_F(NatterAddressPhone, WithNatterInstalledTheLoginGoesThroughNatter)
{
    auto delegate = std::make_shared<RecordingNTDelegate>();
    // The login goes through Natter at the same auth address that a plain send opens.
    EXPECT_EQ(sent(NTApi::sendAuthReq(authReq("user_info", "s"), nullptr, delegate)),
        std::string("natter://app/") + kAddressAppID + "/auth/?scope=user_info&state=s");
    // A null request is refused.
    EXPECT_FALSE(NTApi::sendAuthReq(nullptr, nullptr, delegate));
}

class NatterAddressPhoneBelowSeven : public NatterAddressPhone {
protected:
    // This version reaches SetUp before the phone is made, which selects the record form of the
    // login.
    std::string systemVersion() const override { return "6.1.3"; }
};

TEST_F(NatterAddressPhoneBelowSeven, TheLoginTravelsAsARecordOnTheNamedBoards)
{
    // Below seven the login opens only the sendreq address and travels as a record on the
    // "natter_data" board.
    EXPECT_EQ(sent(NTApi::sendReq(authReq("user_info", "demo1"))),
        std::string("natter://app/") + kAddressAppID + "/sendreq/?");
    const auto board = platform::UIPasteboard::pasteboardWithName("natter_data", false);
    ASSERT_TRUE(board);
    const auto written = NatterApiUtil::propertyListFromData(board->dataForPasteboardType("content"));
    ASSERT_TRUE(written);
    // The record carries scope and state as fields next to the command, the result and the library
    // version.
    EXPECT_EQ((*written)[kAddressAppID],
        (nlohmann::json { { "command", "1030" }, { "returnFromApp", "0" }, { "result", "1" }, { "sdkver", "1.5" },
            { "scope", "user_info" }, { "state", "demo1" } }));
    // The record form refuses a scope past 1,024 units.
    EXPECT_FALSE(sent(NTApi::sendReq(authReq(std::string(1025, 's'), std::nullopt))));
}
