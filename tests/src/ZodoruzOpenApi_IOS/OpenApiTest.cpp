// The login registry and transport of the login through KW: the version probes, the login request
// as KW receives it, the answers KW and Orchard give back (expiry, routing, pasteboards), and the
// answers that must not be trusted.

#include "src/ZodoruzOpenApi_IOS/OpenApi.h"

#include <gtest/gtest.h>

#include "platform/device/NSKeyedUnarchiver.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NotificationNames.h"
#include "tests/src/ZodoruzOpenApi_IOS/KWLoginPhone.h"

namespace fieldlark::test {
namespace {

using KWLoginRegistryTest = KWLoginPhoneTest;

// 30 × 86400 = 2592000 seconds: the expiry given to a login answer that has no expires_in.
constexpr double kThirtyDays = 2592000;

// Versions come only from the installed URL schemes. For example, KW with just "mkwwpa" reads as
// version 4 and supports single sign-on on both system versions, while Orchard with just
// "morchardopensdkapi19" also reads as version 4 yet does not count as installed.
TEST_F(KWLoginRegistryTest, VersionProbesFollowTheSchemesEachProfileRegisters)
{
    const struct {
        const char* name;
        std::vector<std::string> kw;
        std::vector<std::string> orchard;
        int kwVersion;
        bool ssoOnEight;
        bool ssoOnSix;
        int orchardVersion;
        bool orchardInstalled;
        bool orchardSsoOnEight;
        bool orchardSsoOnSix;
    } cases[] = {
        { "nothing installed", {}, {}, 0, false, false, 0, false, false, false },
        { "KW full, Orchard full", kwFull(),
            { "morchard", "morchardopensdk", "morchardopensdkapi", "morchardopensdkapiV2" }, 6, true, true, 5, true,
            true, true },
        { "KW basic, Orchard old", kwBasic(), { "morchard", "morchardopensdk" }, 2, false, true, 2, true, false,
            false },
        { "KW old", { "mkw" }, { "morchard" }, 1, false, false, 1, false, false, false },
        { "KW with the group scheme only", { "mkwwpa" }, { "morchardopensdkapi19" }, 4, true, true, 4, false, false,
            true },
        { "KW with the V2 pasteboard only", { "mkwopensdkapiV2" }, { "morchardopensdkapi" }, 3, true, true, 3, true,
            false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        installKW(c.kw);
        installOrchard(c.orchard);
        EXPECT_EQ(OpenApi::kwVersion(), c.kwVersion);
        // The facade's static probes must agree with the registry, and "installed" on the facade
        // means only a nonzero version.
        EXPECT_EQ(ZodoruzOAuth::iphoneKWVersion(), c.kwVersion);
        EXPECT_EQ(ZodoruzOAuth::iphoneKWInstalled(), c.kwVersion != 0);
        EXPECT_EQ(OpenApi::orchardVersion(), c.orchardVersion);
        // isOrchardInstalled is stricter than a nonzero version: the "KW old" case has Orchard at
        // version 1 and the "mkwwpa" case has it at version 4, but neither counts as installed.
        EXPECT_EQ(OpenApi::isOrchardInstalled(), c.orchardInstalled);
        EXPECT_EQ(ZodoruzOAuth::iphoneOrchardInstalled(), c.orchardVersion != 0);
        // The system version is set before each pair of sign-on probes because the answers depend
        // on it. For example, kwBasic (version 2) supports sign-on on 6.1.3 but not on 8.1.2, and
        // Orchard with "morchardopensdkapi" does the same.
        setSystemVersion("8.1.2");
        EXPECT_EQ(ZodoruzOAuth::iphoneKWSupportSSOLogin(), c.ssoOnEight);
        EXPECT_EQ(ZodoruzOAuth::iphoneOrchardSupportSSOLogin(), c.orchardSsoOnEight);
        setSystemVersion("6.1.3");
        EXPECT_EQ(ZodoruzOAuth::iphoneKWSupportSSOLogin(), c.ssoOnSix);
        EXPECT_EQ(ZodoruzOAuth::iphoneOrchardSupportSSOLogin(), c.orchardSsoOnSix);
    }
}

// With full KW, authorize sets the authorize state to 1 and opens KW's sign-on URL with the app's
// scheme, the pasteboard type "com.zodoruz.zodoruz123" and generalpastboard=1. The request itself
// is a keyed archive left on the general pasteboard under that type.
TEST_F(KWLoginRegistryTest, TheLoginRequestReachesKWOnTheGeneralPasteboard)
{
    installKW(kwFull());
    makeFacade();
    ASSERT_TRUE(oauth->authorize({ "get_user_info", "add_share" }));
    EXPECT_EQ(ZodoruzOAuth::authorizeState(), 1);
    // KW is opened asynchronously, so the loop runs until KW's list of opened URLs is no longer
    // empty.
    ASSERT_TRUE(runUntil([&] { return !kwOpened->empty(); }));
    EXPECT_EQ(kwOpened->front(), "mkwOpensdkSSoLogin://SSoLogin/zodoruz123/com.zodoruz.zodoruz123?generalpastboard=1");
    const auto bytes = platform::UIPasteboard::generalPasteboard()->dataForPasteboardType("com.zodoruz.zodoruz123");
    ASSERT_TRUE(bytes);
    // The archive is decoded with a cap of 1 << 20 = 1048576 bytes and must hold a dictionary.
    const auto request = platform::NSKeyedUnarchiver::unarchivedPropertyList(*bytes, 1 << 20);
    ASSERT_TRUE(request && request->is_object());
    // The permissions are joined with commas in the order given, and both app_id and client_id
    // carry 123.
    EXPECT_EQ(request->value("scope", ""), "get_user_info,add_share");
    EXPECT_EQ(request->value("app_id", ""), "123");
    EXPECT_EQ(request->value("client_id", ""), "123");
    EXPECT_EQ(request->value("app_name", ""), kLoginAppName);
    EXPECT_EQ(request->value("response_type", ""), "token");
    EXPECT_EQ(request->value("sdkv", ""), "2.8");

    // Coming back to the front without an answer ends the wait, with no callback.
    platform::NSNotificationCenter::defaultCenter()->postNotificationName(
        platform::UIApplicationDidBecomeActiveNotification);
    // The did-become-active notification resets the state to 0 without calling the delegate, so
    // returning without an answer is not reported as a refusal.
    EXPECT_EQ(ZodoruzOAuth::authorizeState(), 0);
    EXPECT_TRUE(delegate->calls.empty());
}

// With kwBasic, authorizing is refused on 8.1.2 and nothing opens. On 6.1.3 the request travels on
// a newly named pasteboard: its name takes the place of the general type in the URL, with
// generalpastboard=0, and the data sits under "orappDataType".
TEST_F(KWLoginRegistryTest, BelowSevenALoginWithoutTheGeneralPasteboardTravelsOnANamedBoard)
{
    installKW(kwBasic());
    makeFacade();
    setSystemVersion("8.1.2");
    EXPECT_FALSE(OpenApi::authorizeWithPermission({ "get_user_info" }, delegate, 1));
    EXPECT_TRUE(kwOpened->empty());

    setSystemVersion("6.1.3");
    ASSERT_TRUE(OpenApi::authorizeWithPermission({ "get_user_info" }, delegate, 1));
    ASSERT_TRUE(runUntil([&] { return !kwOpened->empty(); }));
    // The board's name is generated, so the test reads it back from lastPasteboardName.
    const auto board = OpenApi::lastPasteboardName();
    ASSERT_TRUE(board);
    EXPECT_EQ(kwOpened->front(), "mkwOpensdkSSoLogin://SSoLogin/zodoruz123/" + *board + "?generalpastboard=0");
    EXPECT_TRUE(platform::UIPasteboard::pasteboardWithName(*board, false)->dataForPasteboardType("orappDataType"));
    // A second call is never a first call.
    EXPECT_FALSE(OpenApi::authorizeWithPermission({ "get_user_info" }, delegate, 0));
}

// An absent expires_in gives 30 days. A zero or non-numeric value gives distantFuture. A number or
// numeric text gives now plus that many seconds, so "-5" lands 5 seconds in the past, and 1e30 is
// capped at distantFuture. Every case still logs in.
TEST_F(KWLoginRegistryTest, TheLoginAnswersExpiry)
{
    makeFacade();
    const double now = platform::NSDate::date().timeIntervalSince1970();
    const double farFuture = platform::NSDate::distantFuture().timeIntervalSince1970();
    const struct {
        const char* name;
        nlohmann::json expiresIn; // null: absent
        double expiry;
    } cases[] = {
        { "absent", nullptr, now + kThirtyDays },
        { "zero as text", "0", farFuture },
        { "zero as number", 0, farFuture },
        { "not a number", "abc", farFuture },
        { "an hour as text", "3600", now + 3600 },
        { "an hour as number", 3600, now + 3600 },
        { "ninety days", 7776000, now + 7776000 },
        { "in the past", "-5", now - 5 },
        { "beyond the far future", 1e30, farFuture },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->calls.clear();
        nlohmann::json answer = { { "openid", "OPEN1" }, { "access_token", "TOKEN1" } };
        // A null expiresIn leaves the key out altogether rather than storing a JSON null, which is
        // what separates the "absent" case from the others.
        if (!c.expiresIn.is_null())
            answer["expires_in"] = c.expiresIn;
        // A nullopt board name pairs with generalpastboard=1 in the URL below; the final path
        // component 0 makes this a login answer.
        leaveAnswerBytes(archivedValue(answer), std::nullopt);
        ASSERT_TRUE(open("zodoruz123://orapp/com.zodoruz.zodoruz123/0?generalpastboard=1"));
        ASSERT_TRUE(oauth->expirationDate());
        EXPECT_DOUBLE_EQ(oauth->expirationDate()->timeIntervalSince1970(), c.expiry);
        EXPECT_EQ(delegate->calls, std::vector<std::string> { "zodoruzDidLogin" });
        EXPECT_EQ(oauth->openId(), "OPEN1");
        EXPECT_EQ(oauth->accessToken(), "TOKEN1");
    }
}

// A login answer gives the session, resets the authorize state from 1 to 0, and keeps in passData
// only the keys the facade does not use itself: pay_token and extra stay, while openid,
// access_token, expires_in and encrytoken are taken.
TEST_F(KWLoginRegistryTest, ALoginAnswerGivesTheFacadeItsSessionAndIsReadOnce)
{
    makeFacade();
    leaveAnswerBytes(archivedValue({ { "openid", "OPEN1" }, { "access_token", "TOKEN1" }, { "expires_in", "0" },
                         { "encrytoken", "ENC1" }, { "pay_token", "PAY1" }, { "extra", "kept" } }),
        std::nullopt);
    // The state is raised to 1 first so that the reset to 0 can be seen.
    OpenApi::setZodoruzAuthorizeState(1);
    ASSERT_TRUE(open("zodoruz123://orapp/x/0?generalpastboard=1"));
    EXPECT_EQ(ZodoruzOAuth::authorizeState(), 0);
    EXPECT_EQ(delegate->calls, std::vector<std::string> { "zodoruzDidLogin" });
    EXPECT_TRUE(oauth->isSessionValid());
    EXPECT_EQ(oauth->encryToken(), "ENC1");
    // What the facade does not take for itself stays with the session.
    EXPECT_EQ(oauth->passData(), (nlohmann::json { { "pay_token", "PAY1" }, { "extra", "kept" } }));
    // The item is gone: the same URL again finds nothing and ends silently.
    const auto left = platform::UIPasteboard::generalPasteboard()->dataForPasteboardType("com.zodoruz.zodoruz123");
    // Reading the answer clears the item, which may then be gone or left as empty data.
    EXPECT_TRUE(!left || left->empty());
    delegate->calls.clear();
    ASSERT_TRUE(open("zodoruz123://orapp/x/0?generalpastboard=1"));
    // The second open still returns true, but it calls no delegate method and keeps the open id
    // from the first answer.
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_EQ(oauth->openId(), "OPEN1");
}

// saveDictionary creates a named board, and the answer is left on it. The URL names the board with
// generalpastboard=0, and once the answer is read, pasteboardWithName with create set to false
// returns null.
TEST_F(KWLoginRegistryTest, ALoginAnswerOnANamedBoardIsRemovedOnceRead)
{
    makeFacade();
    const auto board = OpenApi::saveDictionary({ { "scope", "x" } }, nullptr);
    ASSERT_TRUE(board);
    leaveAnswerBytes(archivedValue({ { "openid", "OPEN2" }, { "access_token", "TOKEN2" } }), *board);
    ASSERT_TRUE(open("zodoruz123://orapp/" + *board + "/0?generalpastboard=0"));
    EXPECT_EQ(delegate->calls, std::vector<std::string> { "zodoruzDidLogin" });
    EXPECT_EQ(oauth->accessToken(), "TOKEN2");
    // The token does not stay on the board for any application to read.
    EXPECT_EQ(platform::UIPasteboard::pasteboardWithName(*board, false), nullptr);

    // A board that is gone reads as the user's refusal.
    delegate->calls.clear();
    // The same URL again finds no board and reports zodoruzDidNotLogin with YES, as a user cancel
    // would, while the token from the first answer stays.
    ASSERT_TRUE(open("zodoruz123://orapp/" + *board + "/0?generalpastboard=0"));
    EXPECT_EQ(delegate->calls, std::vector<std::string> { "zodoruzDidNotLogin: YES" });
    EXPECT_EQ(oauth->accessToken(), "TOKEN2");
}

// The last path component chooses the handler. Login answers report DidNotLogin: YES on a cancel
// and NO when the open id is missing. Number 1 goes to sendStoryResponse: if the delegate has it,
// otherwise to the general selector as SendStory, otherwise nowhere. Number 99 goes nowhere. A
// named command prefers its own selector and falls back to the general one. A URL without exactly
// three path components, or with another scheme or host, is not handled.
TEST_F(KWLoginRegistryTest, AnswersAreRoutedByTheirCommand)
{
    makeFacade();
    // The command answer carries an archived APIResponse as JSON binary under response_data; its
    // detailRetCode of 7 lets the loop recognise it after decoding.
    auto response = APIResponse::create();
    response->retCode = 0;
    response->detailRetCode = 7;
    response->errorMsg = std::string("ok");
    const auto archived = response->archivedData();
    ASSERT_TRUE(archived);
    // response_data that is plain text, or an archive other than an APIResponse, is dropped
    // without a call, though the URL still counts as handled.
    const nlohmann::json commandAnswer = { { "response_data",
        nlohmann::json::binary(std::vector<std::uint8_t>(archived->begin(), archived->end())) } };
    const struct {
        const char* name;
        std::string url;
        std::vector<std::string> answers;
        nlohmann::json onBoard;
        bool handled;
        std::vector<std::string> calls;
    } cases[] = {
        { "cancelled login", "zodoruz123://orapp/x/0?generalpastboard=1", {}, { { "user_cancelled", "YES" } }, true,
            { "zodoruzDidNotLogin: YES" } },
        { "login without an open id", "zodoruz123://orapp/x/0?generalpastboard=1", {},
            { { "access_token", "T" }, { "expires_in", 60 } }, true, { "zodoruzDidNotLogin: NO" } },
        { "story to its operation", "zodoruz123://orapp/x/1?generalpastboard=1", { "sendStoryResponse:" },
            commandAnswer, true, { "sendStoryResponse:" } },
        { "story to the general answer", "zodoruz123://orapp/x/1?generalpastboard=1",
            { "responseDidReceived:forMessage:" }, commandAnswer, true,
            { "responseDidReceived:forMessage: SendStory" } },
        { "story to nobody", "zodoruz123://orapp/x/1?generalpastboard=1", {}, commandAnswer, true, {} },
        { "another number", "zodoruz123://orapp/x/99?generalpastboard=1", { "responseDidReceived:forMessage:" },
            commandAnswer, true, {} },
        { "a command the delegate has", "zodoruz123://orapp/x/AppChallenge?generalpastboard=1",
            { "appChallengeResponse:", "responseDidReceived:forMessage:" }, commandAnswer, true,
            { "appChallengeResponse:" } },
        { "a command the delegate lacks", "zodoruz123://orapp/x/AppChallenge?generalpastboard=1",
            { "responseDidReceived:forMessage:" }, commandAnswer, true,
            { "responseDidReceived:forMessage: AppChallenge" } },
        { "a protocol operation by command", "zodoruz123://orapp/x/SendStory?generalpastboard=1",
            { "sendStoryResponse:" }, commandAnswer, true, { "sendStoryResponse:" } },
        { "a command answer that is text", "zodoruz123://orapp/x/AppInvitation?generalpastboard=1",
            { "responseDidReceived:forMessage:" }, { { "response_data", "garbage" } }, true, {} },
        { "a command answer that is another archive", "zodoruz123://orapp/x/AppInvitation?generalpastboard=1",
            { "responseDidReceived:forMessage:" }, { { "response_data", nlohmann::json::binary({ 1, 2, 3 }) } }, true,
            {} },
        { "two path components", "zodoruz123://orapp/0?generalpastboard=1", {}, { { "user_cancelled", "YES" } }, false,
            {} },
        { "four path components", "zodoruz123://orapp/x/y/0?generalpastboard=1", {}, { { "user_cancelled", "YES" } },
            false, {} },
        { "another scheme", "zodoruz124://orapp/x/0?generalpastboard=1", {}, { { "user_cancelled", "YES" } }, false,
            {} },
        { "another host", "zodoruz123://elsewhere/x/0?generalpastboard=1", {}, { { "user_cancelled", "YES" } }, false,
            {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->calls.clear();
        delegate->responses.clear();
        delegate->answers = c.answers;
        leaveAnswerBytes(archivedValue(c.onBoard), std::nullopt);
        EXPECT_EQ(open(c.url), c.handled);
        EXPECT_EQ(delegate->calls, c.calls);
        for (const auto& received : delegate->responses) {
            ASSERT_TRUE(received);
            // Every delivered response must be the decoded original, identified by its
            // detailRetCode of 7.
            EXPECT_EQ(received->detailRetCode, 7);
        }
        // None of these answers, the login ones included, leaves a token behind.
        EXPECT_FALSE(oauth->accessToken());
    }
    // canHandleOpenURL accepts the orapp host even without a query and refuses any other host.
    EXPECT_TRUE(OpenApi::canHandleOpenURL(platform::NSURL::URLWithString("zodoruz123://orapp/x/0")));
    EXPECT_FALSE(OpenApi::canHandleOpenURL(platform::NSURL::URLWithString("zodoruz123://other/x/0")));
}

// Every malformed answer on the general pasteboard is swallowed: open returns true, no delegate
// method runs, and no token, open id or session appears. Malformed means bytes that are not an
// archive, an archived list, a class object, a dictionary whose openid is a list, an archive past
// 16 MiB, an empty item, or a login payload under a word or an unknown number.
TEST_F(KWLoginRegistryTest, HostileLoginAnswersChangeNothing)
{
    makeFacade();
    auto object = APIResponse::create();
    const auto objectArchive = object->archivedData();
    ASSERT_TRUE(objectArchive);
    // The blob is 20 << 20 = 20971520 bytes of 7s, which takes the archive past the 16 MiB named
    // in its case.
    const std::string huge = archivedValue({ { "openid", "O" }, { "access_token", "T" },
        { "blob", nlohmann::json::binary(std::vector<std::uint8_t>(20u << 20, 7)) } });
    const struct {
        const char* name;
        std::string bytes;
        std::string command;
    } cases[] = {
        { "not an archive", "not an archive at all", "0" },
        { "a list", archivedValue(nlohmann::json::array({ "openid", "O" })), "0" },
        { "an object of a class", *objectArchive, "0" },
        { "a dictionary holding a list", archivedValue({ { "openid", nlohmann::json::array({ "O" }) } }), "0" },
        { "past 16 MiB", huge, "0" },
        { "empty item", "", "0" },
        { "a word for a command", archivedValue({ { "openid", "O" }, { "access_token", "T" } }), "abc" },
        { "a number past the commands", archivedValue({ { "openid", "O" }, { "access_token", "T" } }), "99" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->calls.clear();
        leaveAnswerBytes(c.bytes, std::nullopt);
        EXPECT_TRUE(open("zodoruz123://orapp/x/" + c.command + "?generalpastboard=1"));
        EXPECT_TRUE(delegate->calls.empty());
        EXPECT_FALSE(oauth->accessToken());
        EXPECT_FALSE(oauth->openId());
        EXPECT_FALSE(oauth->isSessionValid());
    }
    // The same refused items on a named board read as a refusal by the user.
    const auto board = OpenApi::saveDictionary({ { "scope", "x" } }, nullptr);
    ASSERT_TRUE(board);
    for (const auto& c : cases) {
        // Only the cases under command 0 are replayed here; the two command cases go by another
        // route.
        if (c.command != "0")
            continue;
        SCOPED_TRACE(std::string("named: ") + c.name);
        delegate->calls.clear();
        leaveAnswerBytes(c.bytes, *board);
        EXPECT_TRUE(open("zodoruz123://orapp/" + *board + "/0?generalpastboard=0"));
        // On a named board the same items are reported as a refusal by the user, unlike the
        // general pasteboard, where they pass silently.
        EXPECT_EQ(delegate->calls, std::vector<std::string> { "zodoruzDidNotLogin: YES" });
        EXPECT_FALSE(oauth->accessToken());
    }
}

// Each input goes to two parsers: the registry's, which gets the whole text and a separator, and
// the facade's, which gets only the query. In the first case, the registry drops "b" and "=2",
// while the facade keeps "=2" under an empty key.
TEST_F(KWLoginRegistryTest, TheQueryParsers)
{
    const struct {
        const char* name;
        std::optional<std::string> text;
        std::string separator;
        nlohmann::json registry;
        std::string query; // for the facade's parser: the text after "?"
        nlohmann::json facade;
    } cases[] = {
        { "the design's example", "u?a=1&b&=2&c=x%20y", "?", { { "a", "1" }, { "c", "x y" } }, "a=1&b&=2&c=x%20y",
            { { "a", "1" }, { "", "2" }, { "c", "x y" } } },
        { "no separator", "a=1", "?", nlohmann::json::object(), "", nlohmann::json::object() },
        { "nil", std::nullopt, "?", nlohmann::json::object(), "", nlohmann::json::object() },
        { "later wins", "u?a=1&a=2", "?", { { "a", "2" } }, "a=1&a=2", { { "a", "2" } } },
        { "three parts", "u?a=1=2&b=3", "?", { { "b", "3" } }, "a=1=2&b=3", { { "a", "1" }, { "b", "3" } } },
        { "escaped key", "u?%61b=%E4%B8%AD", "?", { { "ab", "中" } }, "%61b=%E4%B8%AD", { { "%61b", "中" } } },
        { "broken escape skipped", "u?a=%zz&b=2", "?", { { "b", "2" } }, "a=%zz&b=2", { { "b", "2" } } },
        { "first separator only", "u?a=1?b=2", "?", nlohmann::json::object(), "a=1?b=2", { { "a", "1?b" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The registry parser drops any pair that does not split into exactly a key and a value
        // ("a=1=2"), decodes escapes in keys, and returns nothing when the separator appears
        // twice.
        EXPECT_EQ(OpenApi::dictionaryByParseUrlFromSeparator(c.text, c.separator), c.registry);
        // The facade parser keeps the first two parts of a split ("a=1=2" gives a = "1" and
        // "a=1?b=2" gives a = "1?b"), decodes escapes only in values, and drops a pair whose
        // escape is broken; in both parsers a later duplicate wins.
        EXPECT_EQ(ZodoruzOAuth::parseURLParams(c.query), c.facade);
    }
}

// After logout, the registry refuses to authorize, and the facade's authorize returns true but
// opens nothing and leaves the state off 1. Setting the session delegate again restores the route,
// and the next authorize opens KW.
TEST_F(KWLoginRegistryTest, AfterLogoutTheKWRouteStaysClosedUntilTheNextRegistration)
{
    installKW(kwFull());
    makeFacade();
    delegate->answers = { "zodoruzDidLogout" };
    oauth->logout(nullptr);
    EXPECT_EQ(delegate->calls, std::vector<std::string> { "zodoruzDidLogout" });
    EXPECT_FALSE(OpenApi::authorizeWithPermission({ "get_user_info" }, delegate, 1));
    EXPECT_TRUE(oauth->authorize({ "get_user_info" }));
    runUntilQuiet();
    EXPECT_TRUE(kwOpened->empty());
    EXPECT_NE(ZodoruzOAuth::authorizeState(), 1);

    // The next authorize opens KW only after this call, which ties the facade back to the
    // registry.
    oauth->setSessionDelegate(delegate);
    EXPECT_TRUE(oauth->authorize({ "get_user_info" }));
    EXPECT_EQ(ZodoruzOAuth::authorizeState(), 1);
    ASSERT_TRUE(runUntil([&] { return !kwOpened->empty(); }));
}

// The fixture's delegate is not given zodoruzDidLogout here, so the notice goes to the argument
// instead; the session ends either way.
TEST_F(KWLoginRegistryTest, LogoutFallsBackToTheArgumentWhenTheDelegateLacksIt)
{
    makeFacade();
    auto fallback = std::make_shared<RecordingSessionDelegate>();
    fallback->answers = { "zodoruzDidLogout" };
    oauth->setAccessToken(std::string("T"));
    oauth->setExpirationDate(platform::NSDate::distantFuture());
    oauth->logout(fallback);
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_EQ(fallback->calls, std::vector<std::string> { "zodoruzDidLogout" });
    EXPECT_FALSE(oauth->isSessionValid());
    // After logout the registry holds no facade, which is the state that keeps the KW route closed
    // in the previous test.
    EXPECT_EQ(OpenApi::registeredFacade(), nullptr);
}

// incrAuthWithPermissions refuses an empty list. With add_topic it opens KW, and the login answer
// arrives as zodoruzDidUpdate: carrying the new token even though only the facade holds the
// delegate. A cancelled reauthorisation reports zodoruzFailedUpdate: with 2 exactly once.
TEST_F(KWLoginRegistryTest, AnIncrementalAuthorisationIsKeptUntilItReports)
{
    installKW(kwFull());
    makeFacade();
    oauth->setAccessToken(std::string("T0"));
    EXPECT_FALSE(oauth->incrAuthWithPermissions({}));
    ASSERT_TRUE(oauth->incrAuthWithPermissions({ "add_topic" }));
    ASSERT_TRUE(runUntil([&] { return !kwOpened->empty(); }));
    // Nobody but the facade holds the login delegate now; the answer still reaches the facade.
    leaveAnswerBytes(archivedValue({ { "openid", "O" }, { "access_token", "T1" } }), std::nullopt);
    ASSERT_TRUE(open("zodoruz123://orapp/x/0?generalpastboard=1"));
    EXPECT_EQ(delegate->calls, std::vector<std::string> { "zodoruzDidUpdate:" });
    EXPECT_EQ(oauth->accessToken(), "T1");

    // A refused one reports the reason once.
    delegate->calls.clear();
    kwOpened->clear();
    ASSERT_TRUE(oauth->reauthorizeWithPermissions({ "get_user_info" }));
    ASSERT_TRUE(runUntil([&] { return !kwOpened->empty(); }));
    leaveAnswerBytes(archivedValue({ { "user_cancelled", "YES" } }), std::nullopt);
    ASSERT_TRUE(open("zodoruz123://orapp/x/0?generalpastboard=1"));
    EXPECT_EQ(delegate->calls, std::vector<std::string> { "zodoruzFailedUpdate: 2" });
    // The permissions stay at the requested list even though the update failed.
    EXPECT_EQ(oauth->permissions(), std::vector<std::string> { "get_user_info" });
}

// openOrchard fails while Orchard is absent. Once "morchard" and "morchardopensdk" are installed,
// it opens the morchardopensdk URL for the app's scheme with an empty last component. The install
// URL comes back empty.
TEST_F(KWLoginRegistryTest, OrchardIsOpenedAtItsStartPageOnlyWhenInstalled)
{
    makeFacade();
    EXPECT_FALSE(OpenApi::openOrchard());
    installOrchard({ "morchard", "morchardopensdk" });
    ASSERT_TRUE(OpenApi::openOrchard());
    ASSERT_TRUE(runUntil([&] { return !orchardOpened->empty(); }));
    EXPECT_EQ(orchardOpened->front(), "morchardopensdk://orapp/zodoruz123/");
    EXPECT_EQ(OpenApi::getApiVersion(), "1.1");
    EXPECT_EQ(OpenApi::getSupportingMaxApiVersion(), "10.0");
    EXPECT_EQ(OpenApi::getOrchardInstallUrl(), "");
}

// Orchard with only the old schemes (version 2 in the probe test) refuses the command. With
// "morchardopensdkapi" (version 3) the command travels on a named board, with its name as the last
// component and generalpastboard=0. Once the V2 scheme is added, sharing uses the general
// pasteboard type with command 1 and generalpastboard=1.
TEST_F(KWLoginRegistryTest, ACommandGoesToOrchardOnTheBoardItsVersionReads)
{
    makeFacade();
    installOrchard({ "morchard", "morchardopensdk" });
    EXPECT_FALSE(OpenApi::sendCommandToOrchard("AppInvitation", { { "a", "1" } }));
    installOrchard({ "morchardopensdkapi" });
    ASSERT_TRUE(OpenApi::sendCommandToOrchard("AppInvitation", { { "a", "1" } }));
    // Each successful call appends one URL, so waiting for a given count tells one call's open
    // from the next.
    ASSERT_TRUE(runUntil([&] { return orchardOpened->size() == 1; }));
    const auto board = OpenApi::lastPasteboardName();
    ASSERT_TRUE(board);
    EXPECT_EQ(orchardOpened->back(),
        "morchardopensdkapi://orapp/zodoruz123/" + *board + "/AppInvitation?generalpastboard=0");
    installOrchard({ "morchardopensdkapi", "morchardopensdkapiV2" });
    ASSERT_TRUE(OpenApi::shareWithOrchardWithData({ { "a", "1" } }));
    ASSERT_TRUE(runUntil([&] { return orchardOpened->size() == 2; }));
    EXPECT_EQ(orchardOpened->back(),
        "morchardopensdkapi://orapp/zodoruz123/com.zodoruz.zodoruz123/1?generalpastboard=1");
}

} // namespace
} // namespace fieldlark::test
