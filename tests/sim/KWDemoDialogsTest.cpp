// "KW接口"'s dialog rows end to end, by taps: with Orchard "full" the dialogs open in Orchard and
// its answer comes back to the session delegate; with Orchard "old" they open in the library's
// window on "local.html", whose link leads to the dialog page of the open platform, and the page's
// "发送" or "取消" ends the window and answers. What the dialogs recorded is read from the back-end's
// control port.

#include "tests/sim/KWDemoFixture.h"

namespace sim::testing {

namespace {

using KWDemoDialogsTest = KWDemoFixture;

class KWDemoWebDialogsTest : public KWDemoFixture {
protected:
    void configure(Simulator::Options& options) override { options.orchardProfile = "old"; }

    // The dialog `row` opens in the library's window; its link leads to the dialog page, on which
    // `choice` ("发送" or "取消") is tapped. The window then closes.
    void answerWebDialog(const std::string& row, const std::string& pageTitle, const std::string& choice)
    {
        tapRow(row);
        ASSERT_TRUE(runUntil([&] { return keyWindowShows("打开对话框"); })) << demo->shownTexts();
        EXPECT_TRUE(keyWindowShows("KW 对话框"));
        ASSERT_TRUE(tapInKeyWindow("打开对话框"));
        ASSERT_TRUE(runUntil([&] { return keyWindowShows(choice); }));
        EXPECT_TRUE(keyWindowShows(pageTitle));
        ASSERT_TRUE(tapInKeyWindow(choice));
        ASSERT_TRUE(runUntil([&] { return keyWindowIsTheApplications(); }));
    }

    nlohmann::json dialogsRecorded()
    {
        const auto answer = control("GET", "/control/kw/dialogs");
        return answer.is_object() && answer.contains("dialogs") ? answer["dialogs"] : nlohmann::json::array();
    }
};

} // namespace

TEST_F(KWDemoDialogsTest, AnInvitationInOrchardAnswersTheDelegate)
{
    login();
    tapRow("应用邀请");
    ASSERT_TRUE(runUntil([&] { return orchard->isInFront() && orchard->showsText("发送"); })) << orchard->shownTexts();
    EXPECT_TRUE(orchard->showsText("应用邀请"));
    ASSERT_TRUE(orchard->tap("发送"));
    ASSERT_TRUE(runUntil([&] { return demo->isInFront(); }));
    ASSERT_TRUE(answered("responseDidReceived:forMessage: AppInvitation")) << demo->shownTexts();
    EXPECT_TRUE(showsStatusStartingWith("answer: retCode 0，detailRetCode 0，errorMsg ")) << demo->shownTexts();
    const auto dialogs = control("GET", "/control/kw/dialogs");
    ASSERT_TRUE(dialogs.contains("dialogs") && !dialogs["dialogs"].empty()) << dialogs.dump();
    const auto& recorded = dialogs["dialogs"].back();
    EXPECT_EQ(recorded.value("via", ""), "orchard");
    EXPECT_EQ(recorded.value("iface", ""), "AppInvitation");
    EXPECT_EQ(recorded.value("answer", ""), "send");
}

TEST_F(KWDemoDialogsTest, AChallengeOfAnUnknownTypeIsRefusedWithTheAlert)
{
    login();
    tapRow("挑战");
    ASSERT_TRUE(runUntil([&] { return demo->showsText("类型 x（不支持）"); })) << demo->shownTexts();
    ASSERT_TRUE(demo->tap("类型 x（不支持）"));
    ASSERT_TRUE(runUntil([&] { return keyWindowShows("挑战炫耀"); })) << demo->shownTexts();
    EXPECT_TRUE(keyWindowShows(
        "参数错误: (receiver.length > 0 && ([type isEqualToString:@\"pk\"] || [type isEqualToString:@\"brag\"]))"));
    ASSERT_TRUE(tapInKeyWindow("OK"));
    // The facade's answer, on "结果".
    ASSERT_TRUE(runUntil([&] { return demo->showsText("type x"); })) << demo->shownTexts();
    EXPECT_TRUE(demo->showsText("NO"));
    EXPECT_TRUE(demo->isInFront());

    // A type the library takes goes to Orchard.
    ASSERT_TRUE(goBack());
    tapRow("挑战");
    ASSERT_TRUE(runUntil([&] { return demo->showsText("发送挑战 (pk)"); }));
    ASSERT_TRUE(demo->tap("发送挑战 (pk)"));
    ASSERT_TRUE(runUntil([&] { return orchard->isInFront() && orchard->showsText("发送挑战"); }))
        << orchard->shownTexts();
}

TEST_F(KWDemoWebDialogsTest, AnInvitationOpensTheLocalPageThenTheDialog)
{
    login();
    answerWebDialog("应用邀请", "应用邀请", "发送");
    ASSERT_TRUE(answered("responseDidReceived:forMessage: AppInvitation")) << demo->shownTexts();
    EXPECT_TRUE(showsStatusStartingWith("answer: retCode 0，detailRetCode 0，errorMsg ")) << demo->shownTexts();
    const auto dialogs = dialogsRecorded();
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs.back().value("via", ""), "web");
    EXPECT_EQ(dialogs.back().value("iface", ""), "AppInvitation");
    ASSERT_TRUE(dialogs.back().contains("values")) << dialogs.dump();
    EXPECT_EQ(dialogs.back()["values"].value("desc", ""), "来 KW接口 一起玩");

    // Cancelled on the page: retCode 1, detailRetCode 2.
    answerWebDialog("应用邀请", "应用邀请", "取消");
    ASSERT_TRUE(runUntil([&] { return showsStatusStartingWith("answer: retCode 1，detailRetCode 2，errorMsg "); }))
        << demo->shownTexts();
}

TEST_F(KWDemoWebDialogsTest, AFailedDialogAnswersRetCodeZeroWithItsDetail)
{
    ASSERT_TRUE(control("POST", "/control/kw/dialog", { { "outcome", "fail" } }).value("ok", false));
    login();
    answerWebDialog("应用邀请", "应用邀请", "发送");
    ASSERT_TRUE(runUntil([&] { return showsStatus("callback: responseDidReceived:forMessage: AppInvitation"); }))
        << demo->shownTexts();
    EXPECT_TRUE(showsStatusStartingWith("answer: retCode 0，detailRetCode 12，errorMsg ")) << demo->shownTexts();
}

TEST_F(KWDemoWebDialogsTest, TheStoryLeavesTheCallersUserDataBehind)
{
    login();
    answerWebDialog("发故事", "分享", "发送");
    ASSERT_TRUE(runUntil([&] { return showsStatus("callback: sendStoryResponse:"); })) << demo->shownTexts();
    EXPECT_TRUE(showsRowAnswer("YES，userData 已取走")) << demo->shownTexts();
    const auto dialogs = dialogsRecorded();
    ASSERT_FALSE(dialogs.empty());
    const auto& story = dialogs.back();
    EXPECT_EQ(story.value("iface", ""), "SendStory");
    ASSERT_TRUE(story.contains("values")) << story.dump();
    EXPECT_FALSE(story["values"].contains("userData")) << story.dump();
    EXPECT_EQ(story["values"].value("title", ""), "KW接口 的故事");
}

} // namespace sim::testing
