// "纳特接口" end to end: the simulator with fieldlark-backend, Natter and the developer
// application, both applications driven by taps on the virtual clock. What the library sends is
// read from Natter's log, what comes back from "结果"; the web login runs against the back-end's
// Natter open platform with Natter deleted.

#include "tests/sim/SimulatorFixture.h"

#include "counterparts/natter/NatterApplication.h"
#include "natter/NTApi.h"
#include "natter/WapAuthHandler.h"
#include "natter/requests/SendAuthReq.h"
#include "natter/requests/SendMessageToNTReq.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/net/NSURLRequest.h"
#include "platform/phone/UIWebView.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"
#include "sim/NatterDemoApplication.h"
#include "tests/support/ApplicationHands.h"

namespace sim::testing {

namespace {

using fieldlark::test::runUntil;

// Fixture for the demo and Natter running on one simulated phone, with one ApplicationHands for
// each application. Every test starts with the demo in front, showing its list, which is
// recognised by the row "纳特登录".
class NatterDemoTest : public SimulatorFixture {
protected:
    // Launches the demo through the simulator's HTTP API, not directly on the phone, and waits on
    // the virtual clock until the list shows. A failed assertion here ends the test before its
    // body runs.
    void SetUp() override
    {
        SimulatorFixture::SetUp();
        // A fatal failure in the base set-up leaves no phone to drive, so the rest of the set-up
        // is skipped.
        if (HasFatalFailure())
            return;
        phone = simulator_->phone();
        demo = std::make_unique<ApplicationHands>(*phone, NatterDemoBundleIdentifier);
        natter = std::make_unique<ApplicationHands>(*phone, counterparts::NatterBundleIdentifier);
        // A script brings it to the front as the home screen's icon does.
        ASSERT_EQ(post("/api/app", { { "action", "launch" }, { "bundleIdentifier", NatterDemoBundleIdentifier } })
                      .status,
            200);
        // tapRow and the tests use the same row text as the sign that the list is on screen.
        ASSERT_TRUE(runUntil([&] { return demo->isInFront() && demo->showsText("纳特登录"); }));
    }

    // Natter's record, served by the simulator's API. lastOpened reads its "opened" array and one
    // test reads its "requests" array.
    nlohmann::json natterLog() { return call("GET", "/api/counterparts/natter").json; }
    nlohmann::json lastOpened()
    {
        const auto opened = natterLog()["opened"];
        // If nothing has been opened yet, this returns a null JSON value instead of calling back()
        // on an empty array.
        return opened.empty() ? nlohmann::json() : opened.back();
    }
    // The back-end's record of the web login's steps, from its control port.
    nlohmann::json logins()
    {
        // Asks the back-end's control port directly. The request runs on another thread so the
        // virtual clock keeps advancing in runUntil while the request waits.
        const auto port = simulator_->backend()->ports().control;
        auto answer = std::async(std::launch::async, [port] {
            httplib::Client client("127.0.0.1", port);
            const auto result = client.Get("/control/natter/logins");
            // Parsing without exceptions turns a malformed body into a discarded value. A failed
            // request gives a null value.
            return result ? nlohmann::json::parse(result->body, nullptr, false) : nlohmann::json();
        });
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value. A zero timeout makes each check a poll that does not block.
        EXPECT_TRUE(runUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return answer.get();
    }

    // Taps a row of the list (coming back to the list first).
    void tapRow(const std::string& row)
    {
        // A person waits for the screen to hold still: a touch during a transition (an
        // application coming to the front, a screen closing) is dropped, as on a phone.
        fieldlark::test::runUntilQuiet();
        // If the tap came before the screen settled, it could land during the transition and be
        // lost.
        demo->settle();
        // A result page no longer shows the list's row. The control labelled "纳特接口" leads back,
        // and the test waits for stillness again so the row's tap is not lost during that
        // transition.
        if (!demo->showsText("纳特登录")) {
            ASSERT_TRUE(demo->tap("纳特接口")) << "back to the list";
            ASSERT_TRUE(runUntil([&] { return demo->showsText("纳特登录"); })) << demo->shownTexts();
            fieldlark::test::runUntilQuiet();
        }
        ASSERT_TRUE(demo->tap(row));
    }
    // Taps a button in Natter and waits for the developer application to show `text`.
    void natterAnswers(const std::string& button, const std::string& text)
    {
        // The answer shows only in the demo, so the wait requires both that the demo is in front
        // again and that it shows the text.
        ASSERT_TRUE(natter->tap(button));
        ASSERT_TRUE(runUntil([&] { return demo->isInFront() && demo->showsText(text); })) << text;
    }

    // Whether a person sees the text and can touch it: its label shows, and a touch in its middle
    // reaches the label's own row or page, not a bar over it.
    static bool touchable(const ApplicationHands& hands, const std::string& text)
    {
        // Runs on the application's own driver. settle() first, so the frames that are measured
        // belong to the finished layout.
        return hands.withDriver([&](platform::UIDriver& driver) {
            driver.settle();
            const auto label = driver.findViewByText(text);
            const platform::CGRect rect = label ? driver.visibleRect(*label) : platform::CGRectNull;
            // A label that is missing, or that is clipped to nothing, counts as not touchable.
            if (platform::CGRectIsNull(rect) || platform::CGRectIsEmpty(rect))
                return false;
            const auto hit
                = driver.window()->hitTest({ platform::CGRectGetMidX(rect), platform::CGRectGetMidY(rect) }, nullptr);
            // The hit must be the label or one of its ancestors, and not the bare window. For
            // example, a label lying under a translucent bar gives the bar as the hit, and the bar
            // does not contain the label, so the result is false.
            return hit && hit != driver.window() && label->isDescendantOfView(hit);
        });
    }

    // Borrowed from the simulator. The fixture does not own it.
    platform::SimulatedPhone* phone = nullptr;
    std::unique_ptr<ApplicationHands> demo;
    std::unique_ptr<ApplicationHands> natter;
};

// The prefix of every address the library opens in Natter. The tests append the operation, as in
// "auth/?scope=user_info&state=demo1".
const std::string kNatterBase = std::string("natter://app/") + NatterDemoAppID + "/";

} // namespace

// Under the translucent bar, the list's first row and the result page's first lines show below
// it, and the list still scrolls to its last row.
TEST_F(NatterDemoTest, PagesStartBelowTheBarAndTheListScrollsToItsEnd)
{
    // The first row must be reachable by a touch, not just drawn underneath the bar.
    EXPECT_TRUE(touchable(*demo, "分享文字（聊天）"));
    bool lastRowReached = false;
    demo->withDriver([&](platform::UIDriver& driver) {
        const auto list = std::dynamic_pointer_cast<platform::UIScrollView>(driver.findViewByClass("UITableView"));
        // At most six swipes of 300 points upward, stopping as soon as "统计" is touchable. If no
        // table view is found, the loop never runs and lastRowReached stays false.
        for (int swipe = 0; list && swipe < 6 && !lastRowReached; ++swipe) {
            driver.swipe(list, 0, -300);
            lastRowReached = touchable(*demo, "统计");
        }
        // withDriver expects the callback to return a value. The result here is carried by
        // lastRowReached instead.
        return true;
    });
    EXPECT_TRUE(lastRowReached);

    tapRow("分享文字（聊天）");
    ASSERT_TRUE(runUntil([&] { return natter->isInFront() && natter->showsText("发送给朋友"); }));
    natterAnswers("发送", "SendMessageToNTResp");
    // The result page's first lines must clear the bar just as the list does.
    for (const std::string text : { "SendMessageToNTResp", "errCode 0" })
        EXPECT_TRUE(touchable(*demo, text)) << text;
}

TEST_F(NatterDemoTest, LoginThroughNatterAllowedAndRefused)
{
    tapRow("纳特登录");
    ASSERT_TRUE(runUntil([&] { return natter->isInFront() && natter->showsText("授权登录"); }));
    EXPECT_TRUE(natter->showsText("纳特接口"));
    EXPECT_TRUE(natter->showsText("申请获取：user_info"));
    // On this system version the request travels in the URL's own query, with scope and state
    // visible.
    EXPECT_EQ(lastOpened().value("url", ""), kNatterBase + "auth/?scope=user_info&state=demo1");

    natterAnswers("允许", "SendAuthResp");
    const auto code = lastOpened()["answer"].value("code", "");
    // Only the length is checked: 19 characters, which the message splits into the three-letter
    // prefix and 16 digits.
    ASSERT_EQ(code.size(), 19u) << "ntc and 16 hexadecimal digits";
    for (const std::string& text :
        std::vector<std::string> { "errCode 0", "code " + code, "state demo1", "lang zh_CN", "country CN" })
        EXPECT_TRUE(demo->showsText(text)) << text;

    tapRow("纳特登录");
    ASSERT_TRUE(runUntil([&] { return natter->isInFront() && natter->showsText("拒绝"); }));
    natterAnswers("拒绝", "errCode -4");
    // A refusal carries no code, and the result page prints a missing code as "(nil)".
    EXPECT_TRUE(demo->showsText("code (nil)"));
}

TEST_F(NatterDemoTest, BelowSevenTheLoginTravelsAsARecordWithTheSameScreens)
{
    // Both applications are then restarted, so that each one starts up under the changed system
    // version.
    ASSERT_EQ(post("/api/device", { { "systemVersion", "6.1.3" } }).status, 200);
    for (const auto* identifier : { counterparts::NatterBundleIdentifier, NatterDemoBundleIdentifier }) {
        phone->terminateApplication(identifier);
        ASSERT_TRUE(phone->launchApplication(identifier));
    }
    ASSERT_TRUE(runUntil([&] { return demo->isInFront() && demo->showsText("纳特登录"); }));
    tapRow("纳特登录");
    ASSERT_TRUE(runUntil([&] { return natter->isInFront() && natter->showsText("授权登录"); }));
    const auto opened = lastOpened();
    // Here the query is empty. The fields arrive in the record instead, with scope and state the
    // same as in the URL form.
    EXPECT_EQ(opened.value("url", ""), kNatterBase + "sendreq/?");
    EXPECT_EQ(opened["record"].value("command", ""), "1030");
    EXPECT_EQ(opened["record"].value("scope", ""), "user_info");
    EXPECT_EQ(opened["record"].value("state", ""), "demo1");
    natterAnswers("允许", "SendAuthResp");
    EXPECT_TRUE(demo->showsText("state demo1"));
}

TEST_F(NatterDemoTest, PayCardsAndOfficialAccounts)
{
    tapRow("支付");
    ASSERT_TRUE(runUntil([&] { return natter->isInFront() && natter->showsText("确认支付"); }));
    // Values are percent-escaped in the query. For example "pkg=demo-1" becomes "pkg%3Ddemo-1" and
    // "a/b+c" becomes "a%2Fb%2Bc", so each value stays one parameter.
    EXPECT_EQ(lastOpened().value("url", ""),
        kNatterBase
            + "pay/?nonceStr=nonce-1&package=pkg%3Ddemo-1&partnerId=partner-001&prepayId=prepay-001&timeStamp="
              "1700000000&sign=a%2Fb%2Bc&signType=SHA1");
    EXPECT_TRUE(natter->showsText("商品：pkg=demo-1"));
    natterAnswers("支付", "PayResp");
    EXPECT_TRUE(demo->showsText("errCode 0"));
    EXPECT_TRUE(demo->showsText("returnKey prepay-001"));
    tapRow("支付");
    ASSERT_TRUE(runUntil([&] { return natter->isInFront() && natter->showsText("确认支付"); }));
    // Cancelling payment in Natter returns errCode -2.
    natterAnswers("取消", "errCode -2");

    tapRow("添加卡券");
    ASSERT_TRUE(runUntil([&] { return natter->isInFront() && natter->showsText("添加到卡包"); }));
    // The card's ext "a&b" reaches Natter unchanged, which shows the escaping is undone on the
    // other side.
    EXPECT_TRUE(natter->showsText("卡券 card#1（a&b）"));
    EXPECT_TRUE(natter->showsText("卡券 card2"));
    natterAnswers("添加", "AddCardToNTCardPackageResp");
    EXPECT_TRUE(demo->showsText("cards 2"));
    EXPECT_TRUE(demo->showsText("card card#1 ext a&b state 1"));
    // A card without ext prints an empty value, which leaves two spaces between "ext" and "state".
    EXPECT_TRUE(demo->showsText("card card2 ext  state 1"));

    tapRow("打开公众号");
    ASSERT_TRUE(runUntil([&] { return natter->isInFront() && natter->showsText("公众号"); }));
    // The space in "oa 1" travels as %20 and shows unescaped in Natter.
    EXPECT_EQ(lastOpened().value("url", ""), kNatterBase + "openprofile/?username=oa%201&profiletype=0");
    EXPECT_TRUE(natter->showsText("username：oa 1"));
    ASSERT_TRUE(natter->tap("返回"));
    // Leaving Natter's page does not bring the demo forward in this test. The demo is launched
    // through the API, as in SetUp, before the next row is tapped.
    ASSERT_EQ(post("/api/app", { { "action", "launch" }, { "bundleIdentifier", NatterDemoBundleIdentifier } }).status,
        200);
    tapRow("公众号网页");
    ASSERT_TRUE(runUntil([&] { return natter->isInFront() && natter->showsText("公众号网页"); }));
    // The "&" in extmsg travels as %26, so it is not taken as the start of a new parameter.
    EXPECT_EQ(lastOpened().value("url", ""), kNatterBase + "jumptobizwebview/?webtype=0&tousername=oa_1&extmsg=x%26y");
    EXPECT_TRUE(natter->showsText("extmsg：x&y"));
}

TEST_F(NatterDemoTest, NattersOwnRequestsAndTheirAnswers)
{
    // Started directly on the phone, so this time Natter makes the first move.
    ASSERT_TRUE(phone->launchApplication(counterparts::NatterBundleIdentifier));
    ASSERT_TRUE(runUntil([&] { return natter->isInFront() && natter->showsText("纳特接口"); }));
    ASSERT_TRUE(natter->tap("纳特接口"));
    ASSERT_TRUE(runUntil([&] { return natter->showsText("获取内容"); }));

    // Natter asks for content, and the demo shows the request page.
    natterAnswers("获取内容", "纳特请求内容");
    ASSERT_TRUE(demo->tap("回复网页"));
    ASSERT_TRUE(runUntil([&] { return natter->isInFront() && natter->showsText("收到应用内容"); }));
    auto opened = lastOpened();
    // A reply to Natter's request goes to "sendresp/?" with its fields in a record, not in the
    // query.
    EXPECT_EQ(opened.value("url", ""), kNatterBase + "sendresp/?");
    const auto record = opened["record"];
    EXPECT_EQ(record.value("command", ""), "1010");
    EXPECT_EQ(record.value("returnFromApp", ""), "1");
    EXPECT_EQ(record.value("result", ""), "0");
    EXPECT_EQ(record.value("account", ""), "conv-1001");
    EXPECT_EQ(record.value("objectType", ""), "5");
    EXPECT_EQ(record.value("mediaUrl", ""), "http://natterdemo.fieldlark.test/page/1");
    EXPECT_EQ(record.value("title", ""), "纳特接口的网页");
    ASSERT_TRUE(natter->tap("返回"));
    // The account in the reply decides which conversation Natter files the page under.
    ASSERT_TRUE(runUntil([&] { return natter->showsText("会话 conv-1001"); }));
    EXPECT_TRUE(natter->showsText("http://natterdemo.fieldlark.test/page/1"));

    ASSERT_TRUE(natter->tap("纳特接口"));
    natterAnswers("在应用中打开", "纳特消息");
    EXPECT_TRUE(demo->showsText("url natterdemo://item/1"));
    EXPECT_TRUE(demo->showsText("extInfo {\"id\":1}"));
    // The demo prints the file data's length and its bytes in hexadecimal.
    EXPECT_TRUE(demo->showsText("fileData 16 字节 00112233445566778899aabbccddeeff"));
    ASSERT_TRUE(demo->tap("完成"));
    // Tapping "完成" sends an answer back to Natter, recognised here only by the record's command.
    ASSERT_TRUE(runUntil([&] { return natter->isInFront() && lastOpened()["record"].value("command", "") == "1070"; }));

    ASSERT_TRUE(natter->tap("返回"));
    ASSERT_TRUE(natter->tap("纳特接口"));
    natterAnswers("启动应用", "LaunchFromNTReq");
    EXPECT_TRUE(demo->showsText("messageExt ext-1"));
    EXPECT_TRUE(demo->showsText("messageAction action-1"));

    // "打开应用" brings it to the front with nothing to hand over.
    ASSERT_TRUE(demo->tap("纳特接口")) << "back to the list";
    ASSERT_TRUE(phone->launchApplication(counterparts::NatterBundleIdentifier));
    ASSERT_TRUE(runUntil([&] { return natter->isInFront(); }));
    ASSERT_TRUE(natter->tap("纳特接口"));
    ASSERT_TRUE(natter->tap("打开应用"));
    ASSERT_TRUE(runUntil([&] { return demo->isInFront(); }));
    fieldlark::test::runUntilQuiet();
    EXPECT_TRUE(demo->showsText("纳特登录")) << "the list, not the results";
    // With nothing to hand over, Natter's request is the bare scheme, and the demo stays on its
    // list.
    EXPECT_EQ(natterLog()["requests"].back().value("url", ""), std::string(NatterDemoAppID) + "://");

    // The launch request left its conversation pending; opening Natter clears it.
    ASSERT_TRUE(phone->launchApplication(counterparts::NatterBundleIdentifier));
    ASSERT_TRUE(natter->tap("纳特接口"));
    natterAnswers("启动应用", "LaunchFromNTReq");
    tapRow("打开纳特");
    ASSERT_TRUE(runUntil([&] { return natter->isInFront(); }));
    // Opening Natter uses the base address with nothing appended.
    EXPECT_EQ(lastOpened().value("url", ""), kNatterBase);
    // The next share carries no conversation.
    {
        // Makes the demo's application context current, so the static NTApi calls act as the
        // demo's process.
        platform::ApplicationContext::Scope scope(phone->applicationContext(NatterDemoBundleIdentifier));
        EXPECT_EQ(NTApi::pendingConversationAccount(), std::nullopt);
        auto req = SendMessageToNTReq::create();
        req->setBText(true);
        req->setText(std::string("纳特接口的文字"));
        ASSERT_TRUE(NTApi::sendReq(req));
    }
    ASSERT_TRUE(runUntil([&] { return natter->isInFront() && natter->showsText("发送给朋友"); }));
    opened = lastOpened();
    EXPECT_EQ(opened["record"].value("command", ""), "1020");
    // A share made after the pending conversation was cleared has no account in its record.
    EXPECT_FALSE(opened["record"].contains("account")) << opened.dump();
}

TEST_F(NatterDemoTest, WebLoginWithoutNatter)
{
    // With Natter marked as not installed, the login falls back to the back-end's web pages shown
    // inside the demo.
    ASSERT_EQ(post("/api/counterparts/natter", { { "installed", false } }).status, 200);
    // The shared handler is fetched in the demo's context. The lambdas below read this same
    // instance at each point where the test calls them.
    const auto handler = [&] {
        platform::ApplicationContext::Scope scope(phone->applicationContext(NatterDemoBundleIdentifier));
        return WapAuthHandler::shareWapAuthHandlerInstance();
    }();
    // The address of the web view's current request, or an empty string when the screen, the web
    // view, the request or its URL is missing.
    const auto page = [&] {
        const auto screen = handler->webViewController();
        const auto request = screen && screen->webView() ? screen->webView()->request() : nullptr;
        return request && request->URL() ? request->URL()->absoluteString() : std::string();
    };
    // The cancel button sits on the login pages but not on the agreement page. That difference
    // tells the test which page is showing.
    const auto cancelShows = [&] {
        const auto screen = handler->webViewController();
        return screen && screen->navigationItem()->leftBarButtonItem() != nullptr;
    };

    tapRow("纳特登录");
    ASSERT_TRUE(runUntil([&] { return demo->showsText("王建国 138****8000"); }));
    EXPECT_TRUE(demo->showsText("取消"));
    // The uid in the page address and in the back-end's record is the handler's timeStamp written
    // in decimal.
    const auto uid = std::to_string(handler->timeStamp());
    EXPECT_EQ(page(),
        std::string("https://natteropen.fieldlark.test/connect/mobilecheck?appid=") + NatterDemoAppID + "&uid=" + uid);
    // The back-end's own record of the step confirms that the page really loaded from it with this
    // uid.
    auto steps = logins()["logins"];
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().value("stage", ""), "mobilecheck");
    EXPECT_EQ(steps.back().value("uid", ""), uid);

    ASSERT_TRUE(demo->tap("用户协议"));
    // Opening the agreement hides the cancel button. Coming back shows it again.
    ASSERT_TRUE(runUntil([&] { return demo->showsText("返回") && !cancelShows(); }));
    ASSERT_TRUE(demo->tap("返回"));
    ASSERT_TRUE(runUntil([&] { return demo->showsText("下一步") && cancelShows(); }));

    ASSERT_TRUE(demo->tap("下一步"));
    ASSERT_TRUE(runUntil([&] { return demo->showsText("验证码已发送至 138****8000"); }));
    const auto sms = page();
    // rfind(prefix, 0) == 0 checks that the address starts with the prefix. Whatever follows
    // "ticket=ntt" can vary and is not checked.
    EXPECT_EQ(sms.rfind(std::string("https://natteropen.fieldlark.test/connect/smsauthorize?appid=") + NatterDemoAppID
                      + "&redirect_uri=nt0d5e7a1c3b9f2468%3A%2F%2Foauth&response_type=code&scope=user_info&state=demo1&"
                        "uid="
                      + uid + "&mobile=13800138000&ticket=ntt",
                  0),
        0u)
        << sms;
    ASSERT_TRUE(demo->tap("授权并登录"));
    ASSERT_TRUE(runUntil([&] { return demo->showsText("SendAuthResp"); }));
    steps = logins()["logins"];
    EXPECT_EQ(steps.back().value("stage", ""), "smsauthorize");
    EXPECT_TRUE(demo->showsText("errCode 0"));
    EXPECT_TRUE(demo->showsText("code " + steps.back().value("code", "?")));
    // After the answer the handler is no longer running, and its screen closes.
    EXPECT_FALSE(handler->isRunning());
    ASSERT_TRUE(runUntil([&] { return !demo->showsText("取消"); })) << "the login screen goes";

    // A second start during a login replaces it with a new uid; its state reaches the pages as one
    // value.
    tapRow("纳特登录");
    ASSERT_TRUE(runUntil([&] { return demo->showsText("下一步"); }));
    const auto firstUid = handler->timeStamp();
    {
        platform::ApplicationContext::Scope scope(phone->applicationContext(NatterDemoBundleIdentifier));
        auto req = SendAuthReq::create();
        req->setScope(std::string("user_info"));
        req->setState(std::string("a b&c"));
        const auto presenter = phone->applicationDelegate(NatterDemoBundleIdentifier)->window()->rootViewController();
        // A second login started while one is showing. The presenter is the demo's root screen,
        // and no delegate is passed.
        ASSERT_TRUE(NTApi::sendAuthReq(req, presenter, nullptr));
    }
    // The new start takes a new timestamp, which becomes the new uid in the page address.
    EXPECT_NE(handler->timeStamp(), firstUid);
    ASSERT_TRUE(runUntil([&] {
        return demo->showsText("下一步")
            && page().find("uid=" + std::to_string(handler->timeStamp())) != std::string::npos;
    }));
    ASSERT_TRUE(demo->tap("下一步"));
    ASSERT_TRUE(runUntil([&] { return demo->showsText("授权并登录"); }));
    // The back-end receives the state "a b&c" as one value. In the page address it appears escaped
    // as "a%20b%26c".
    EXPECT_EQ(logins()["logins"].back().value("state", ""), "a b&c");
    EXPECT_NE(page().find("&state=a%20b%26c&"), std::string::npos) << page();
    {
        // Its delegate is gone with nobody to tell: the screen closes on the answer all the same.
        platform::ApplicationContext::Scope scope(phone->applicationContext(NatterDemoBundleIdentifier));
        // endWapAuth returns true here because a login is open, and it closes the screen even
        // though there is no delegate.
        EXPECT_TRUE(handler->endWapAuth());
    }
    ASSERT_TRUE(runUntil([&] { return !demo->showsText("授权并登录"); }));

    // Refused on the SMS page.
    tapRow("纳特登录");
    ASSERT_TRUE(runUntil([&] { return demo->showsText("下一步"); }));
    ASSERT_TRUE(demo->tap("下一步"));
    ASSERT_TRUE(runUntil([&] { return demo->showsText("拒绝"); }));
    ASSERT_TRUE(demo->tap("拒绝"));
    // A refusal on the SMS page answers with errCode -4.
    ASSERT_TRUE(runUntil([&] { return demo->showsText("errCode -4"); }));

    // Cancelled: one answer, the screen gone, and a late "wapoauth?" loads nothing.
    tapRow("纳特登录");
    ASSERT_TRUE(runUntil([&] { return demo->showsText("下一步"); }));
    ASSERT_TRUE(demo->tap("取消"));
    // Cancelling answers with errCode -2 and ends the login, so a later endWapAuth finds nothing
    // to end.
    ASSERT_TRUE(runUntil([&] { return demo->showsText("errCode -2"); }));
    EXPECT_FALSE(handler->isRunning());
    {
        platform::ApplicationContext::Scope scope(phone->applicationContext(NatterDemoBundleIdentifier));
        EXPECT_FALSE(handler->endWapAuth());
    }
    const auto before = logins()["logins"].size();
    // The web-login step arrives from outside, opened through the API after the login has ended.
    EXPECT_EQ(post("/api/openurl",
                  { { "url",
                      std::string(NatterDemoAppID) + "://wapoauth?mobile=13800138000&ticket=ntt0000000000000000" } })
                  .status,
        200);
    fieldlark::test::runUntilQuiet();
    // The back-end's step count is unchanged and no screen has appeared, so the late step was
    // ignored.
    EXPECT_EQ(logins()["logins"].size(), before);
    EXPECT_EQ(handler->webViewController(), nullptr);
}

} // namespace sim::testing

namespace sim::testing {

// Each case opens an address with the demo's scheme. It then waits either for a text on the result
// page or, for a declined case, for the list to stay on screen.
TEST_F(NatterDemoTest, HostileReturnsAreReadSafely)
{
    const std::string scheme = std::string(NatterDemoAppID) + "://";
    std::string manyCards = "[";
    // A JSON array of 10,000 objects, {"card_id":"c0"} through {"card_id":"c9999"}, with a comma
    // before every entry except the first.
    for (int i = 0; i < 10000; ++i)
        manyCards += std::string(i ? "," : "") + "{\"card_id\":\"c" + std::to_string(i) + "\"}";
    // Percent-escaped so it fits in one query value. If escaping fails, the case gets an empty
    // value.
    manyCards = platform::NSString::stringByAddingPercentEscapesUsingEncoding(manyCards + "]").value_or("");
    // An empty optional marks a case that must show nothing new.
    const std::optional<std::string> declined;
    const struct {
        const char* name;
        std::string url;
        std::optional<std::string> shows;
    } cases[] = {
        { "a login return without a query", scheme + "oauth", "errCode -1" },
        { "an empty code", scheme + "oauth?code=&state=e1", "state e1" },
        { "a 1 MiB query", scheme + "oauth?x=" + std::string(1024 * 1024, 'a') + "&code=big&state=s", "code big" },
        { "a pay return that ends after pay/", scheme + "pay/", declined },
        { "a return code that is no number", scheme + "pay/?ret=abc&returnKey=k1", "returnKey k1" },
        { "a return code past 32 bits", scheme + "pay/?ret=99999999999&returnKey=k2", "errCode 2147483647" },
        { "cards behind a broken escape", scheme + "cardPackage/?errCode=0&addCardInfo=%E4%B8", "cards 0" },
        { "cards as a JSON object", scheme + "cardPackage/?errCode=0&addCardInfo=%7B%7D", "cards 0" },
        { "10,000 cards", scheme + "cardPackage/?errCode=0&addCardInfo=" + manyCards, "cards 10000" },
        { "cards without card_id", scheme + "cardPackage/?errCode=3&addCardInfo=%5B%7B%22card_ext%22%3A%22x%22%7D%5D",
            "errCode 3" },
        { "a web-login step outside a login", scheme + "wapoauth?mobile=1&ticket=t", declined },
        { "a web-login step with nothing after it", scheme + "wapoauth?", declined },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the list, because the previous case may have left a result page
        // showing.
        if (!demo->showsText("纳特登录")) {
            ASSERT_TRUE(demo->tap("纳特接口")) << "back to the list";
        }
        ASSERT_TRUE(runUntil([&] { return demo->showsText("纳特登录"); }));
        const auto url = platform::NSURL::URLWithString(c.url);
        ASSERT_TRUE(url);
        ASSERT_TRUE(phone->openURL(url, std::nullopt));
        if (c.shows) {
            ASSERT_TRUE(runUntil([&] { return demo->showsText(*c.shows); }));
        } else {
            // A declined address has no text to wait for, so the test lets the clock run until
            // quiet and then checks that the list is still there.
            fieldlark::test::runUntilQuiet();
            EXPECT_TRUE(demo->showsText("纳特登录")) << "declined: the list stays";
        }
    }
}

} // namespace sim::testing

namespace sim::testing {

// "统计" opens a row per operation of the statistics module; each tap makes that one call, and
// only what was tapped reaches the collector.
TEST_F(NatterDemoTest, TheStatisticsRowOffersEachOperationAndWhatIsTappedReachesTheCollector)
{
    // The row opens its own list of operations in place of the application's list.
    tapRow("统计");
    ASSERT_TRUE(runUntil([&] { return demo->showsText("自定义事件") && demo->showsText("错误"); }))
        << demo->shownTexts();
    EXPECT_FALSE(demo->showsText("纳特登录")) << "the operations' own list";
    // Each row, paired with the text its single call shows on screen.
    for (const auto& [row, answer] : std::vector<std::pair<std::string, std::string>> { { "自定义事件", "demo_custom" },
             { "错误", "演示错误" }, { "KW号", "10001" } }) {
        SCOPED_TRACE(row);
        // Waits before each tap so that no tap lands during the previous result's transition.
        fieldlark::test::runUntilQuiet();
        ASSERT_TRUE(demo->tap(row));
        ASSERT_TRUE(runUntil([&] { return demo->showsText(answer); })) << demo->shownTexts();
    }

    // Only events whose "ky" field equals "INTOP" followed by the application id count, so events
    // from other keys cannot satisfy the checks.
    const std::string key = std::string("INTOP") + NatterDemoAppID;
    const auto collected = [&](const std::function<bool(const nlohmann::json&)>& match) {
        // If the back-end's answer has no "events" member, this yields an empty array and nothing
        // matches.
        const auto events = call("GET", "/api/backend/natter-stats").json.value("events", nlohmann::json::array());
        return std::any_of(events.begin(), events.end(),
            [&](const nlohmann::json& event) { return event.value("ky", "") == key && match(event); });
    };
    // Waits until both the custom event "demo_custom" and an event with "et" equal to 3 have
    // reached the collector.
    ASSERT_TRUE(runUntil([&] {
        return collected([](const nlohmann::json& event) { return event["event"].value("ei", "") == "demo_custom"; })
            && collected([](const nlohmann::json& event) { return event.value("et", 0) == 3; });
    }));
    // An event from an operation that was not tapped must never reach the collector.
    EXPECT_FALSE(collected([](const nlohmann::json& event) { return event["event"].value("ei", "") == "demo_kv"; }))
        << "an operation not tapped";

    // Back to the application's list, whose row tells what it opened.
    ASSERT_TRUE(demo->tap("纳特接口"));
    ASSERT_TRUE(runUntil([&] { return demo->showsText("纳特登录"); }));
}

} // namespace sim::testing
