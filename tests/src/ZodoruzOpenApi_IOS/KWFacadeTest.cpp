// The KW facade's own rules: creation from an id, the session's validity, the JSONP answers of
// the open-id lookup, the raw calls that send nothing, and the network alert of a web login.

#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

#include <gtest/gtest.h>

#include "platform/device/Device.h"
#include "platform/device/NetworkMonitor.h"
#include "platform/foundation/NSDate.h"
#include "platform/uikit/UIAlertView.h"
#include "src/ZodoruzOpenApi_IOS/OpenApi.h"
#include "tests/src/ZodoruzOpenApi_IOS/KWLoginPhone.h"

namespace fieldlark::test {
namespace {

using KWFacadeTest = KWLoginPhoneTest;

// The id is kept only when it converts as a number: "0123" becomes "123". A letter, eleven digits
// or no id leave appId empty, register no facade and keep the callback scheme at a bare "zodoruz".
TEST_F(KWFacadeTest, CreationKeepsOnlyAnIdTheConversionAccepts)
{
    const struct {
        const char* name;
        std::optional<std::string> given;
        std::optional<std::string> kept;
        std::string scheme;
    } cases[] = {
        { "plain", std::string("123"), std::string("123"), "zodoruz123" },
        { "leading zero", std::string("0123"), std::string("123"), "zodoruz123" },
        { "a letter", std::string("12a"), std::nullopt, "" },
        { "eleven digits", std::string("12345678901"), std::nullopt, "" },
        { "nil", std::nullopt, std::nullopt, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case registered, so each case starts with no facade and the
        // bare scheme.
        OpenApi::clearParam();
        OpenApi::registerApp(std::string());
        auto made = ZodoruzOAuth::initWithAppId(c.given, delegate);
        EXPECT_EQ(made->appId(), c.kept);
        EXPECT_EQ(OpenApi::registeredFacade(), c.kept ? made : nullptr);
        if (c.kept)
            EXPECT_EQ(OpenApi::callbackScheme(), c.scheme);
        else
            EXPECT_EQ(OpenApi::callbackScheme(), "zodoruz");
    }
}

TEST_F(KWFacadeTest, SessionValidity)
{
    makeFacade();
    // Read once. The "expiring now" case uses this same instant and counts as expired.
    const double now = platform::NSDate::date().timeIntervalSince1970();
    // A token needs an expiry after now, and a web session needs both skey and uin. An open id
    // alone makes the open id valid without making a session.
    const struct {
        const char* name;
        std::optional<std::string> token;
        std::optional<double> expiry;
        std::optional<std::string> skey;
        std::optional<std::string> uin;
        std::optional<std::string> openId;
        bool session;
        bool openIdValid;
    } cases[] = {
        { "nothing", {}, {}, {}, {}, {}, false, false },
        { "token in the future", "T", now + 1, {}, {}, "O", true, true },
        { "token expiring now", "T", now, {}, {}, {}, false, false },
        { "token without expiry", "T", {}, {}, {}, {}, false, false },
        { "expiry without token", {}, now + 60, {}, {}, {}, false, false },
        { "web session", {}, {}, "@k", "10001", {}, true, true },
        { "key without number", {}, {}, "@k", {}, {}, false, false },
        { "open id alone", {}, {}, {}, {}, "O", false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every field is set in each case, absent ones to nullopt, so nothing carries over from
        // the previous case.
        oauth->setAccessToken(c.token);
        oauth->setExpirationDate(
            c.expiry ? std::optional(platform::NSDate::dateWithTimeIntervalSince1970(*c.expiry)) : std::nullopt);
        oauth->setSkey(c.skey);
        oauth->setUin(c.uin);
        oauth->setOpenId(c.openId);
        EXPECT_EQ(oauth->isSessionValid(), c.session);
        EXPECT_EQ(oauth->isOpenIdValid(), c.openIdValid);
    }
}

// Only the exact word callback is unwrapped, with optional blanks, a closed pair of parentheses
// and an optional semicolon. Plain JSON passes as it is, and anything else gives null.
TEST_F(KWFacadeTest, JsonpAnswersAreUnwrappedOnlyWhenFramed)
{
    const struct {
        const char* name;
        std::optional<std::string> text;
        nlohmann::json decoded;
    } cases[] = {
        { "the word alone", "callback", nullptr },
        { "an open frame", "callback(", nullptr },
        { "an empty object", "callback( {} )", nlohmann::json::object() },
        { "the design's frame", "callback( {\"openid\":\"x\"} );", { { "openid", "x" } } },
        { "without blanks", "callback({\"openid\":\"x\"});", { { "openid", "x" } } },
        { "without the semicolon", "callback({\"openid\":\"x\"})", { { "openid", "x" } } },
        { "plain JSON", "{\"openid\":\"x\"}", { { "openid", "x" } } },
        { "blanks around", "  callback ( {\"a\":1} ) ;\n", { { "a", 1 } } },
        { "a longer word", "callbacks({\"a\":1})", nullptr },
        { "not JSON", "callback(not json)", nullptr },
        { "nil", std::nullopt, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZodoruzOAuth::unwrapJsonAnswer(c.text), c.decoded);
    }
    const std::string large(1 << 20, 'x');
    // A 1 MiB body that is not JSON still gives null.
    EXPECT_TRUE(ZodoruzOAuth::unwrapJsonAnswer("callback(" + large + ")").is_null());
}

// Without a method, both raw request calls return null; the other calls report fixed values, or
// false for this facade.
TEST_F(KWFacadeTest, RawCallsWithoutAMethodSendNothing)
{
    makeFacade();
    nlohmann::json params = { { "a", "1" } };
    EXPECT_EQ(oauth->requestWithParams(params, {}), nullptr);
    EXPECT_EQ(oauth->request(), nullptr);
    EXPECT_EQ(oauth->getOwnBaseUrl(), "zodoruz123://kwhome.fieldlark.test");
    EXPECT_FALSE(oauth->getOpenId(std::string("1001")));
    EXPECT_EQ(ZodoruzOAuth::sdkVerison(), "2.8");
    EXPECT_EQ(ZodoruzOAuth::sdkSubVersion(), "1");
    EXPECT_FALSE(ZodoruzOAuth::getZodoruzAppInstallUrl(std::string("x")));
}

// The watch alerts once when the network is lost, however many ticks the outage lasts, and alerts
// again only after the network has come back.
TEST_F(KWFacadeTest, TheNetworkAlertComesOncePerOutage)
{
    platform::UIAlertView::resetForTesting();
    makeFacade();
    auto& network = phone->device()->network();
    // Starting needs a connected network, as the last check shows.
    network.setState(platform::NetworkState::wifi());
    ASSERT_TRUE(oauth->StartNotifyNetWork());
    ASSERT_TRUE(oauth->timer());
    // Counts only queued alerts titled "网络错误", so other alerts are not counted.
    const auto networkAlerts = [] {
        std::size_t count = 0;
        for (const auto& alert : platform::UIAlertView::queuedAlerts())
            if (alert->title() == std::optional<std::string>("网络错误"))
                ++count;
        return count;
    };

    // The timer notices the outage at its next tick, and keeps ticking while it lasts.
    network.setState(platform::NetworkState::offline());
    // Five ticks within one outage still give one alert.
    for (int tick = 0; tick < 5; ++tick)
        oauth->onTimer();
    EXPECT_EQ(networkAlerts(), 1u);
    EXPECT_EQ(platform::UIAlertView::visibleAlert()->message(), std::optional<std::string>("网络连接不可用。"));

    // Back, then lost again: a new outage, a new alert.
    network.setState(platform::NetworkState::wifi());
    // One online tick ends the outage; the two offline ticks after it add one alert, making 2.
    oauth->onTimer();
    network.setState(platform::NetworkState::offline());
    oauth->onTimer();
    oauth->onTimer();
    EXPECT_EQ(networkAlerts(), 2u);

    oauth->StopNotifyNetWork();
    // The network is still offline from the last tick, so the restart below fails.
    EXPECT_FALSE(oauth->timer());

    // Offline at the start, the watch does not start.
    EXPECT_FALSE(oauth->StartNotifyNetWork());
}

} // namespace
} // namespace fieldlark::test
