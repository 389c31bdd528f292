#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIButton.h"

#include "ControllerLog.h"

#include <gtest/gtest.h>

using namespace platform;
using platform::testing::Log;

namespace {

// Writes every delegate call with the alert's tag or the sheet's title.
class Recorder : public UIAlertViewDelegate, public UIActionSheetDelegate {
public:
    void alertViewClickedButtonAtIndex(const std::shared_ptr<UIAlertView>& alert, long index) override
    {
        calls.push_back(std::to_string(alert->tag()) + ".clicked " + std::to_string(index));
    }
    void alertViewWillDismissWithButtonIndex(const std::shared_ptr<UIAlertView>& alert, long index) override
    {
        calls.push_back(std::to_string(alert->tag()) + ".willDismiss " + std::to_string(index));
    }
    void alertViewDidDismissWithButtonIndex(const std::shared_ptr<UIAlertView>& alert, long index) override
    {
        calls.push_back(std::to_string(alert->tag()) + ".didDismiss " + std::to_string(index));
    }
    void actionSheetClickedButtonAtIndex(const std::shared_ptr<UIActionSheet>&, long index) override
    {
        calls.push_back("sheet.clicked " + std::to_string(index));
    }
    void actionSheetDidDismissWithButtonIndex(const std::shared_ptr<UIActionSheet>&, long index) override
    {
        calls.push_back("sheet.didDismiss " + std::to_string(index));
    }

    Log calls;
};

class AlertTest : public platform::testing::WindowFixture {
protected:
    std::shared_ptr<UIAlertView> updateAlert(long tag)
    {
        auto alert = UIAlertView::create(std::string("版本升级:"), std::string("修复若干问题"), recorder,
            std::string("忽略"), { "更新" });
        alert->setTag(tag);
        return alert;
    }

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    UIDriver driver;
};

TEST_F(AlertTest, ChoosingAButtonTellsTheDelegateItsIndex)
{
    auto alert = updateAlert(1001);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "更新");
    alert->show();
    alert.reset();
    ASSERT_TRUE(UIAlertView::visibleAlert()) << "the platform keeps a shown alert";

    const auto screen = driver.describeScreen();
    EXPECT_EQ(screen["alert"]["title"], "版本升级:");
    EXPECT_EQ(screen["alert"]["buttons"], nlohmann::json({ "忽略", "更新" }));

    ASSERT_TRUE(driver.chooseAlertButton("更新")) << driver.lastError();
    EXPECT_EQ(recorder->calls, (Log { "1001.clicked 1", "1001.willDismiss 1", "1001.didDismiss 1" }));
    EXPECT_FALSE(UIAlertView::visibleAlert());
    EXPECT_EQ(driver.findViewByText("更新"), nullptr);
}

TEST_F(AlertTest, ATapOnTheBoxsButtonIsAChoiceToo)
{
    updateAlert(1000)->show();
    ASSERT_TRUE(driver.tapText("忽略")) << driver.lastError();
    EXPECT_EQ(recorder->calls, (Log { "1000.clicked 0", "1000.willDismiss 0", "1000.didDismiss 0" }));
}

TEST_F(AlertTest, DismissingByCodeDoesNotCountAsAClick)
{
    auto alert = updateAlert(7);
    alert->show();
    alert->dismissWithClickedButtonIndex(0, true);
    EXPECT_EQ(recorder->calls, (Log { "7.willDismiss 0", "7.didDismiss 0" }));
    EXPECT_FALSE(alert->isVisible());
}

TEST_F(AlertTest, AlertsQueueInTheOrderShown)
{
    auto first = updateAlert(1);
    auto second = updateAlert(2);
    auto buttonless = UIAlertView::create(std::string("提示"), std::string("请稍候"), {}, std::nullopt, {});
    first->show();
    second->show();
    buttonless->show();
    EXPECT_EQ(UIAlertView::visibleAlert(), first);
    EXPECT_FALSE(second->isVisible());

    ASSERT_TRUE(driver.chooseAlertButton("忽略")) << driver.lastError();
    EXPECT_EQ(UIAlertView::visibleAlert(), second);
    ASSERT_TRUE(driver.chooseAlertButton("更新")) << driver.lastError();
    EXPECT_EQ(UIAlertView::visibleAlert(), buttonless);
    EXPECT_EQ(recorder->calls,
        (Log { "1.clicked 0", "1.willDismiss 0", "1.didDismiss 0", "2.clicked 1", "2.willDismiss 1",
            "2.didDismiss 1" }));

    // An alert without buttons goes only when its owner dismisses it (the self-closing alert).
    EXPECT_FALSE(driver.chooseAlertButtonAtIndex(0));
    buttonless->dismissWithClickedButtonIndex(0, true);
    EXPECT_FALSE(UIAlertView::visibleAlert());
}

TEST_F(AlertTest, AlertWhoseDelegateHasGoneStillCloses)
{
    updateAlert(5)->show();
    recorder.reset();
    ASSERT_TRUE(driver.chooseAlertButton("更新")) << driver.lastError();
    EXPECT_FALSE(UIAlertView::visibleAlert());
}

TEST_F(AlertTest, ActionSheetNumbersDestructiveFirstAndCancelLast)
{
    auto sheet = UIActionSheet::create(std::nullopt, recorder, std::string("取消"), std::string("删除"),
        { "拍照", "从相册选择" });
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    sheet->showInView(window);
    sheet.reset();

    EXPECT_EQ(driver.describeScreen()["actionSheet"]["buttons"],
        nlohmann::json({ "删除", "拍照", "从相册选择", "取消" }));
    ASSERT_TRUE(driver.chooseActionSheetButton("从相册选择")) << driver.lastError();
    EXPECT_EQ(recorder->calls, (Log { "sheet.clicked 2", "sheet.didDismiss 2" }));
    EXPECT_TRUE(UIActionSheet::visibleSheets().empty());
}

TEST_F(AlertTest, ActionSheetBuiltButtonByButtonAndCancelledByATapOutside)
{
    auto sheet = UIActionSheet::create(std::nullopt, recorder, std::nullopt, std::nullopt, {});
    sheet->addButtonWithTitle("退出登录");
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle("取消"));
    sheet->setActionSheetStyle(UIActionSheetStyleBlackTranslucent);
    sheet->showInView(window);
    ASSERT_TRUE(sheet->isVisible());

    // The dimmed area above the sheet.
    ASSERT_TRUE(driver.tapAt({ 160, 40 })) << driver.lastError();
    EXPECT_EQ(recorder->calls, (Log { "sheet.clicked 1", "sheet.didDismiss 1" }));
    EXPECT_FALSE(sheet->isVisible());
}

} // namespace
