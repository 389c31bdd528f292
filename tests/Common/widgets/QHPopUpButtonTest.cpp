/*
 * Tests a slide-up share panel of icon buttons, and an action sheet wrapper that binds a block to
 * each button. The panel fixture builds MyButton items, shows the panel on the window and records
 * the index its select block reports. Items are found by tag, 110 plus their index. The panel
 * slides in over 0.5 s and slides away over 0.5 s before leaving the window, so the tests advance
 * the clock past those times. The sheet fixture reads the newest visible sheet and its button
 * titles, and the tests check that a sheet lives while shown and is released once a button is
 * chosen.
 */
#include "tests/Common/widgets/WidgetsPhone.h"

#include "Common/widgets/MyButton.h"
#include "Common/widgets/QHActionSheet.h"
#include "Common/widgets/QHPopUpButton.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

using fieldlark::test::WidgetsTest;

namespace {

class PopUpTest : public WidgetsTest {
protected:
    std::shared_ptr<QHPopUpButton> showPanel(int items)
    {
        std::vector<std::shared_ptr<MyButton>> buttons;
        for (int i = 0; i < items; ++i)
            buttons.push_back(MyButton::create("目标" + std::to_string(i), "tile_icon"));
        auto panel = QHPopUpButton::create(buttons, "分享到");
        // The select block is set only after show, before any tap can reach the panel.
        panel->show();
        panel->setSelectBlock([this](int index) { chosen.push_back(index); });
        return panel;
    }

    std::shared_ptr<platform::UIButton> item(const QHPopUpButton& panel, int index) const
    {
        // Returns null when no view has that tag, which the one-item test relies on.
        return std::dynamic_pointer_cast<platform::UIButton>(panel.contentView()->viewWithTag(110 + index));
    }

    std::vector<int> chosen;
};

} // namespace

TEST_F(PopUpTest, FourItemsSpreadEvenlyOnAPanelThatSlidesUp)
{
    const auto panel = showPanel(4);
    EXPECT_EQ(panel->superview(), window());
    EXPECT_EQ(panel->titleLabel()->text(), "分享到");
    // Four 50-point items leave 320 - 200 = 120 points, split into five gaps of 24, so each item
    // starts 74 after the last.
    const platform::CGFloat xs[] = { 24, 98, 172, 246 };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(item(*panel, i));
        EXPECT_EQ(item(*panel, i)->frame(), (platform::CGRect { xs[i], 1, 50, 50 }));
        EXPECT_EQ(item(*panel, i)->titleForState(platform::UIControlStateNormal), "目标" + std::to_string(i));
    }
    // The slide-up takes 0.5 s, and the driver stays busy until it ends.
    EXPECT_TRUE(driver().isBusy());
    advance(0.5);
    // The panel is 178 high on a 568-high screen: 568 - 178 = 390.
    EXPECT_EQ(panel->contentView()->frame(), (platform::CGRect { 0, 390, 320, 178 }));
    EXPECT_FALSE(driver().isBusy());
}

TEST_F(PopUpTest, AnItemReportsItsIndexOnceEvenWhenTappedAgainWhileClosing)
{
    std::weak_ptr<QHPopUpButton> gone;
    {
        const auto panel = showPanel(4);
        gone = panel;
        advance(0.5);
        ASSERT_TRUE(driver().tap(item(*panel, 2))) << driver().lastError();
        // The panel is still on the window while it slides away, and its buttons still send.
        item(*panel, 2)->sendActionsForControlEvents(platform::UIControlEventTouchUpInside);
        // Both further sends, from the same item and from another, are ignored, so index 2 is
        // reported only once.
        item(*panel, 0)->sendActionsForControlEvents(platform::UIControlEventTouchUpInside);
    }
    EXPECT_EQ(chosen, std::vector<int> { 2 });
    // 0.49 s is just short of the 0.5 s slide, and 0.02 s more passes it.
    advance(0.49);
    EXPECT_FALSE(gone.expired()) << "on the window until the slide ends";
    advance(0.02);
    EXPECT_TRUE(gone.expired()) << "off the window 0.5 s after closing, and released";
}

TEST_F(PopUpTest, CancelAndTheDimmedAreaCloseWithoutAChoice)
{
    const struct {
        const char* name;
        platform::CGPoint point;
    } cases[] = { { "取消", { 160, 568 - 24 } }, { "dimmed area", { 160, 100 } } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto panel = showPanel(4);
        advance(0.5);
        ASSERT_TRUE(driver().tapAt(c.point)) << driver().lastError();
        advance(0.5);
        EXPECT_FALSE(panel->superview());
    }
    EXPECT_TRUE(chosen.empty());
}

TEST_F(PopUpTest, OneItemShowsNoButtons)
{
    const auto panel = showPanel(1);
    // No button tagged 110 exists and its title is nowhere on screen, while the cancel text still
    // is.
    EXPECT_FALSE(item(*panel, 0));
    EXPECT_TRUE(driver().findViewByText("取消"));
    EXPECT_FALSE(driver().findViewByText("目标0"));
}

namespace {

class ActionSheetTest : public WidgetsTest {
protected:
    std::shared_ptr<platform::UIActionSheet> shownSheet() const
    {
        const auto sheets = platform::UIActionSheet::visibleSheets();
        // The newest visible sheet is the last in the list.
        return sheets.empty() ? nullptr : sheets.back();
    }

    std::vector<std::string> titles() const
    {
        std::vector<std::string> found;
        const auto sheet = shownSheet();
        for (long i = 0; sheet && i < sheet->numberOfButtons(); ++i)
            found.push_back(sheet->buttonTitleAtIndex(i).value_or(""));
        return found;
    }

    std::vector<std::string> ran;
};

} // namespace

TEST_F(ActionSheetTest, EachButtonRunsItsOwnBlockOnceAndTheSheetIsLetGo)
{
    const struct {
        const char* choose;
        std::vector<std::string> ran;
    } cases[] = {
        { "拍照", { "拍照" } },
        { "从相册选择", {} }, // added without a block
        { "取消", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choose);
        ran.clear();
        std::weak_ptr<QHActionSheet> gone;
        {
            // The inner scope ends the test's own reference, so only the sheet list can keep the
            // sheet alive.
            auto sheet = QHActionSheet::actionSheetWithTitle(std::nullopt);
            sheet->addButtonWithTitle("拍照", [this] { ran.push_back("拍照"); });
            sheet->addButtonWithTitle("从相册选择", nullptr);
            sheet->showInView(window());
            gone = sheet;
        }
        EXPECT_FALSE(gone.expired()) << "the class-wide list keeps a shown sheet";
        EXPECT_EQ(titles(), (std::vector<std::string> { "拍照", "从相册选择", "取消" }));
        ASSERT_TRUE(driver().chooseActionSheetButton(c.choose)) << driver().lastError();
        ASSERT_TRUE(driver().settle());
        EXPECT_EQ(ran, c.ran);
        EXPECT_TRUE(gone.expired()) << "released after its choice";
        EXPECT_TRUE(QHActionSheet::sheetsOnScreen().empty());
    }
}

TEST_F(ActionSheetTest, WithADestructiveButtonTheOrdinaryBlocksSitOnePlaceLower)
{
    // A destructive button takes index 0, the added buttons follow it and cancel comes last.
    auto sheet = QHActionSheet::initWithTitle(
        "照片", "取消", [this] { ran.push_back("cancel"); }, "删除", [this] { ran.push_back("delete"); });
    sheet->addButtonWithTitle("拍照", [this] { ran.push_back("拍照"); });
    sheet->addButtonWithTitle("从相册选择", [this] { ran.push_back("从相册选择"); });
    sheet->showInView(window());
    // Drops the test's reference; the sheet list keeps the sheet while it is shown.
    sheet.reset();
    EXPECT_EQ(titles(), (std::vector<std::string> { "删除", "拍照", "从相册选择", "取消" }));
    EXPECT_EQ(shownSheet()->destructiveButtonIndex(), 0);
    ASSERT_TRUE(driver().chooseActionSheetButton("从相册选择"));
    ASSERT_TRUE(driver().settle());
    // Only the chosen button's block runs, although cancel and destructive blocks were given too.
    EXPECT_EQ(ran, std::vector<std::string> { "从相册选择" });
    EXPECT_TRUE(QHActionSheet::sheetsOnScreen().empty());
}
