// "KW接口" end to end: the simulator with fieldlark-backend, KW and the developer application,
// driven by taps on the virtual clock. KW reads the login request with its own code, asks the
// back-end's KW open platform for a token and answers on the pasteboard; what the library made
// of the answer shows on the developer application's labels, and the library's reports are read
// from the back-end's control port.

#include "tests/sim/KWDemoFixture.h"

#include "counterparts/kw/KWApplication.h"
#include "platform/foundation/NSDate.h"
#include "sim/KWDemoApplication.h"
#include "sim/KWDemoRows.h"
#include "src/KWApi/KWWebViewKit.h"
#include "src/ZodoruzOpenApi_IOS/OpenApi.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"
#include "tests/support/ApplicationHands.h"
#include "tests/support/KWTestPhone.h"

namespace sim::testing {

namespace {

using fieldlark::test::runUntil;

class KWDemoTest : public KWDemoFixture {
protected:
    void SetUp() override
    {
        KWDemoFixture::SetUp();
        // On a fatal failure in the fixture the hands for KW are not made and kw stays null.
        if (HasFatalFailure())
            return;
        kw = std::make_unique<ApplicationHands>(*phone, counterparts::KWBundleIdentifier);
    }

    // The simulator's log of KW: the URLs it was opened with, what it read, and what it answered.
    nlohmann::json kwLog() { return call("GET", "/api/counterparts/kw").json; }
    nlohmann::json lastOpened()
    {
        const auto opened = kwLog()["opened"];
        // A null JSON when KW was never opened, so lookups on it give defaults instead of failing.
        return opened.empty() ? nlohmann::json() : opened.back();
    }
    // The back-end's reports of `kind`, from its control port.
    nlohmann::json reports(const std::string& kind)
    {
        const auto body = control("GET", "/control/kw/reports?kind=" + kind);
        // A missing or malformed body gives an empty array, so anyReport on it is false.
        return body.is_object() && body.contains("reports") ? body["reports"] : nlohmann::json::array();
    }
    static bool anyReport(const nlohmann::json& list, const std::function<bool(const nlohmann::json&)>& accept)
    {
        // Reports without "fields" are skipped; the first accepted one ends the search.
        for (const auto& report : list)
            if (report.contains("fields") && accept(report["fields"]))
                return true;
        return false;
    }

    // The library's state in the developer application's process.
    int authorizeState()
    {
        platform::ApplicationContext::Scope scope(phone->applicationContext(KWDemoBundleIdentifier));
        // In these tests 1 while a KW login is awaited, 0 otherwise.
        return ZodoruzOAuth::authorizeState();
    }
    std::optional<double> secondsToExpiry()
    {
        platform::ApplicationContext::Scope scope(phone->applicationContext(KWDemoBundleIdentifier));
        const auto facade = OpenApi::registeredFacade();
        // No expiry before a login, after a cancel and after logout.
        if (!facade || !facade->expirationDate())
            return std::nullopt;
        return facade->expirationDate()->timeIntervalSinceNow();
    }

    void loginShowsInKW()
    {
        tapRow("KW 登录");
        ASSERT_TRUE(runUntil([&] { return kw->isInFront() && kw->showsText("授权并登录"); }));
        EXPECT_TRUE(kw->showsText("授权登录"));
        EXPECT_TRUE(kw->showsText("KW接口"));
        EXPECT_TRUE(kw->showsText("王建国 (10001)"));
        std::string scopes;
        for (const auto& scope : kwDemoPermissions())
            scopes += (scopes.empty() ? "" : "，") + scope;
        // ASSERT_ above returns only from this helper; the test goes on after it.
        EXPECT_TRUE(kw->showsText("将获得以下权限：" + scopes)) << kw->shownTexts();
        EXPECT_TRUE(kw->showsText("取消"));
    }

    std::unique_ptr<ApplicationHands> kw;
};

} // namespace

TEST_F(KWDemoTest, LoginThroughKW)
{
    EXPECT_TRUE(demo->showsText("authorizeState: 0"));
    loginShowsInKW();
    EXPECT_EQ(authorizeState(), 1);
    const auto opened = lastOpened();
    // The library opened KW with a URL carrying the app id and asking for the answer on the
    // general pasteboard.
    EXPECT_EQ(opened.value("url", ""),
        "mkwOpensdkSSoLogin://SSoLogin/zodoruz1104000001/com.zodoruz.zodoruz1104000001?generalpastboard=1");
    ASSERT_TRUE(opened["read"].is_object()) << opened.dump();
    // KW's own reading of the request must give back the demo's app id and a token response type.
    EXPECT_EQ(opened["read"]["values"].value("client_id", ""), KWDemoAppId);
    EXPECT_EQ(opened["read"]["values"].value("response_type", ""), "token");

    ASSERT_TRUE(kw->tap("授权并登录"));
    ASSERT_TRUE(runUntil([&] { return demo->isInFront() && demo->showsText("callback: zodoruzDidLogin"); }))
        << demo->shownTexts();
    // The answer is the last entry because it belongs to the same opening of KW.
    const auto answer = lastOpened()["answer"];
    ASSERT_TRUE(answer.is_object());
    const auto openId = answer["values"].value("openid", "");
    ASSERT_FALSE(openId.empty());
    EXPECT_TRUE(demo->showsText("openId: " + openId)) << demo->shownTexts();
    EXPECT_EQ(answer.value("url", ""), "zodoruz1104000001://orapp/com.zodoruz.zodoruz1104000001/0?generalpastboard=1");
    // The state returns to 0 once the answer is read.
    EXPECT_EQ(authorizeState(), 0);
    EXPECT_TRUE(demo->showsText("authorizeState: 0"));
    const auto expiry = secondsToExpiry();
    ASSERT_TRUE(expiry);
    // Ninety days from when the answer was read, which is the virtual clock's moment or a little before.
    EXPECT_LE(*expiry, 7776000.0);
    EXPECT_GT(*expiry, 7776000.0 - 3600);

    EXPECT_TRUE(anyReport(reports("usage"), [](const nlohmann::json& f) { return f.value("nValue", "") == "10786"; }));
    EXPECT_TRUE(anyReport(reports("login"), [](const nlohmann::json& f) { return f.value("result", "") == "0"; }));
    EXPECT_TRUE(anyReport(reports("speed"),
        [](const nlohmann::json& f) { return f.contains("data") && f["data"].value("cmd", "") == "LOGIN_CHECK_SDK"; }));
}

TEST_F(KWDemoTest, CancellingInKWAndGoingBackWithoutAnAnswer)
{
    loginShowsInKW();
    ASSERT_TRUE(kw->tap("取消"));
    ASSERT_TRUE(runUntil([&] { return demo->isInFront() && demo->showsText("callback: zodoruzDidNotLogin: YES"); }))
        << demo->shownTexts();
    // A cancel answers with the user_cancelled flag as its only value.
    EXPECT_EQ(lastOpened()["answer"]["values"], (nlohmann::json { { "user_cancelled", "YES" } }));
    EXPECT_EQ(authorizeState(), 0);
    EXPECT_FALSE(secondsToExpiry());

    // KW in front, the person comes back by the home screen: the wait ends with no callback.
    loginShowsInKW();
    EXPECT_EQ(authorizeState(), 1);
    // Launching the demo through the API stands for the person going back by the home screen with
    // no answer written.
    ASSERT_EQ(post("/api/app", { { "action", "launch" }, { "bundleIdentifier", KWDemoBundleIdentifier } }).status, 200);
    ASSERT_TRUE(runUntil([&] { return demo->isInFront() && authorizeState() == 0; }));
    fieldlark::test::runUntilQuiet();
    // The callback label still shows the earlier cancel, since this return delivers no new one.
    EXPECT_TRUE(demo->showsText("callback: zodoruzDidNotLogin: YES")) << demo->shownTexts();
    EXPECT_TRUE(demo->showsText("authorizeState: 0")) << demo->shownTexts();
}

TEST_F(KWDemoTest, IncrementalAuthorisationAndLogout)
{
    loginShowsInKW();
    ASSERT_TRUE(kw->tap("授权并登录"));
    ASSERT_TRUE(runUntil([&] { return demo->isInFront() && demo->showsText("callback: zodoruzDidLogin"); }));

    tapRow("增量授权");
    ASSERT_TRUE(runUntil([&] { return kw->isInFront() && kw->showsText("授权并登录"); }));
    // The incremental request asks only for the scope the login lacked.
    EXPECT_TRUE(kw->showsText("将获得以下权限：add_topic")) << kw->shownTexts();
    ASSERT_TRUE(kw->tap("授权并登录"));
    ASSERT_TRUE(runUntil([&] { return demo->isInFront() && demo->showsText("callback: zodoruzDidUpdate:"); }))
        << demo->shownTexts();
    EXPECT_TRUE(anyReport(reports("usage"), [](const nlohmann::json& f) { return f.value("nValue", "") == "10788"; }));

    tapRow("重新授权");
    ASSERT_TRUE(runUntil([&] { return kw->isInFront() && kw->showsText("取消"); }));
    ASSERT_TRUE(kw->tap("取消"));
    // Cancelling a re-authorisation in KW reports the failure with code 2.
    ASSERT_TRUE(runUntil([&] { return demo->isInFront() && demo->showsText("callback: zodoruzFailedUpdate: 2"); }))
        << demo->shownTexts();

    tapRow("退出");
    ASSERT_TRUE(runUntil([&] { return demo->showsText("callback: zodoruzDidLogout"); }));
    // Logout clears the open id and, below, the expiry.
    EXPECT_TRUE(demo->showsText("openId: (nil)"));
    EXPECT_FALSE(secondsToExpiry());
}

// "SDK网页分享": KW's share page in the library's own window over KW接口, as the simulator's page
// shows it; "发送" tapped there stores the share on the open platform and the window slides out.
TEST_F(KWDemoTest, TheShareRowShowsKWsSharePageInTheLibrarysWindowAndSendClosesIt)
{
    using fieldlark::test::KWWindowHands;
    const auto context = phone->applicationContext(KWDemoBundleIdentifier);
    // Each call enters the demo's context, because the kit instance lives in that process.
    const auto kit = [&] {
        platform::ApplicationContext::Scope scope(context);
        return KWWebViewKit::instance()->webViewKit();
    };
    tapRow("SDK网页分享");
    ASSERT_TRUE(runUntil([&] { return KWWindowHands::showsText(kit()->window(), "KW接口网页分享"); }));
    {
        platform::ApplicationContext::Scope scope(context);
        ASSERT_TRUE(KWWindowHands::settle(kit()->window()));
        // The library's share window must be the key window over the application's own.
        EXPECT_EQ(KWWindowHands::keyWindow(), kit()->window());
    }
    const auto shown = screen();
    for (const char* text : { "分享", "关闭", "KW接口网页分享", "上传图片", "发送" })
        EXPECT_TRUE(findText(shown, text)) << text;
    // The send button is found in the screen tree by class and text, then tapped by id through the
    // API as a person's tap.
    const auto* send = findInScreen(shown,
        [](const nlohmann::json& n) { return n.value("class", "") == "UIButton" && n["text"] == "发送"; });
    ASSERT_TRUE(send);
    EXPECT_EQ(post("/api/tap", { { "id", (*send)["id"] } }).status, 200);
    ASSERT_TRUE(
        KWWindowHands::waitSliding([&] { return kit()->window() == nullptr; }, [&] { return kit()->isClosing(); }));
    const auto sent = call("GET", "/api/backend/requests?path=/kwshare/send").json;
    ASSERT_TRUE(sent.contains("requests")) << sent.dump();
    // Exactly one share reached the open platform for one tap.
    ASSERT_EQ(sent["requests"].size(), 1u) << sent.dump();
    const auto& share = sent["requests"][0]["decoded"];
    EXPECT_EQ(share["route"], "sdkweb");
    EXPECT_EQ(share["sender"], KWDemoAppId);
    EXPECT_EQ(share["title"], "KW接口网页分享");
    // After the window closes the application is in front with its rows showing.
    EXPECT_TRUE(demo->isInFront());
    EXPECT_TRUE(demo->showsText("SDK网页分享"));
}

} // namespace sim::testing
