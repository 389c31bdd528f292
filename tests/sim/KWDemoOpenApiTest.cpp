// "KW接口"'s open-API rows and the message channel, end to end: the simulator with
// fieldlark-backend, KW, Orchard and the developer application, driven by taps on the virtual
// clock. The answers of the calls show on the developer application's labels and its "结果"
// screen; what went over the wire is read from the back-end's request log on its control port.

#include "tests/sim/KWDemoFixture.h"

#include <future>

#include <httplib.h>

#include "counterparts/kw/KWApplication.h"
#include "counterparts/orchard/OrchardApplication.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UIScrollView.h"
#include "sim/KWDemoApplication.h"
#include "src/ZodoruzOpenApi_IOS/OpenApi.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"
#include "tests/support/ApplicationHands.h"

namespace sim::testing {

namespace {

using fieldlark::test::runUntil;

using KWDemoOpenApiTest = KWDemoFixture;

} // namespace

TEST_F(KWDemoOpenApiTest, UserInfoUndoesTheNicknamesEscapes)
{
    ASSERT_TRUE(control("POST", "/control/kw/users/10001", { { "nickname", "<b>\"小王'" } }).value("ok", false));
    login();
    tapRow("用户信息");
    ASSERT_TRUE(answered("getUserInfoResponse:")) << demo->shownTexts();
    EXPECT_TRUE(showsStatus("answer: retCode 0，detailRetCode 0，errorMsg (nil)")) << demo->shownTexts();
    EXPECT_TRUE(showsStatus("userNick: <b>\"小王'")) << demo->shownTexts();
    // The wire carried the escapes.
    const auto calls = requestsTo("/user/get_simple_userinfo");
    ASSERT_FALSE(calls.empty());
    EXPECT_NE(calls.back().value("responseBody", "").find("&lt;b&gt;&quot;小王&#39;"), std::string::npos);
}

TEST_F(KWDemoOpenApiTest, MissingScopeAsksTheDelegateAndDeliversOnItsYes)
{
    login();
    tapRow("发表说说");
    // The answer says 100030 for "add_topic": the delegate is asked, says YES, and the answer
    // reaches it.
    ASSERT_TRUE(answered("addTopicResponse:")) << demo->shownTexts();
    fieldlark::test::runUntilQuiet();
    ASSERT_TRUE(demo->tap("结果"));
    ASSERT_TRUE(runUntil([&] { return demo->showsText("zodoruzNeedPerformIncrAuth:withPermissions:"); }))
        << demo->shownTexts();
    EXPECT_TRUE(demo->showsText("permissions add_topic"));
    EXPECT_NE(demo->shownTexts().find("100030"), std::string::npos) << demo->shownTexts();
}

TEST_F(KWDemoOpenApiTest, SessionKeyFormGoesOverHttpWithTheCookie)
{
    const auto session = control("POST", "/control/kw/sessions", { { "uin", 10001 } });
    ASSERT_TRUE(session.contains("skey")) << session.dump();
    {
        platform::ApplicationContext::Scope scope(phone->applicationContext(KWDemoBundleIdentifier));
        const auto facade = OpenApi::registeredFacade();
        ASSERT_TRUE(facade);
        facade->setUin(std::string("10001"));
        facade->setSkey(session["skey"].get<std::string>());
    }
    tapRow("VIP");
    ASSERT_TRUE(answered("getVipInfoResponse:")) << demo->shownTexts();
    // The converted answer carries the error fields of the server's "ret" 0: a text, not nil.
    const auto shown = demo->shownTexts();
    EXPECT_NE(shown.find("answer: retCode 0，detailRetCode 0，errorMsg "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("errorMsg (nil)"), std::string::npos) << shown;
    const auto calls = requestsTo("/api/user/get_vip_info");
    ASSERT_EQ(calls.size(), 1u);
    const auto& call = calls[0];
    std::string cookie;
    for (const auto& header : call["headers"])
        if (header.is_array() && header.size() == 2 && header[0] == "Cookie")
            cookie = header[1].get<std::string>();
    EXPECT_NE(cookie.find("skey=" + session["skey"].get<std::string>()), std::string::npos) << call.dump();
    EXPECT_EQ(call.value("service", "").find("tls"), std::string::npos) << call.dump();
}

TEST_F(KWDemoOpenApiTest, OrchardsMessageIsDeclinedAndOrchardShowsMinusOne)
{
    launch(counterparts::OrchardBundleIdentifier);
    ASSERT_TRUE(runUntil([&] { return orchard->isInFront() && orchard->showsText("发消息给应用"); }))
        << orchard->shownTexts();
    fieldlark::test::runUntilQuiet();
    ASSERT_TRUE(orchard->tap("发消息给应用"));
    ASSERT_TRUE(runUntil([&] { return orchard->isInFront() && orchard->showsText("nRetCode: -1"); }))
        << orchard->shownTexts() << demo->shownTexts();
    launch(KWDemoBundleIdentifier);
    ASSERT_TRUE(runUntil([&] { return demo->isInFront() && showsStatus("callback: onZodoruzReq:"); }))
        << demo->shownTexts();
}

} // namespace sim::testing
