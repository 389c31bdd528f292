// The toolbar lays its items out from left to right, flexible spaces sharing the room left, and a
// tap on an item's button runs the item's action.

#include <gtest/gtest.h>

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIWindow.h"

using namespace platform;

namespace {

// Each test starts from a reset main run loop and a 320×568 window, made key and visible, with a
// 44-point toolbar along its bottom edge (y 524 = 568 − 44).
class UIToolbarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting in both SetUp and TearDown keeps one test's pending run-loop work from
        // reaching the next.
        RunLoop::main().resetForTesting();
        window = UIWindow::create(CGRectMake(0, 0, 320, 568));
        toolbar = UIToolbar::create(CGRectMake(0, 524, 320, 44));
        window->addSubview(toolbar);
        window->makeKeyAndVisible();
    }
    void TearDown() override { RunLoop::main().resetForTesting(); }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIToolbar> toolbar;
};

TEST_F(UIToolbarTest, FlexibleSpacesPushItemsToTheEdgesAndTapsRunTheActions)
{
    std::vector<std::string> tapped;
    auto left = UIBarButtonItem::createWithTitle("取消", UIBarButtonItemStyleBordered,
        [&](const std::shared_ptr<UIBarButtonItem>&) { tapped.push_back("left"); });
    auto right = UIBarButtonItem::createWithTitle("选取", UIBarButtonItemStyleDone,
        [&](const std::shared_ptr<UIBarButtonItem>&) { tapped.push_back("right"); });
    auto space = UIBarButtonItem::createWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace, nullptr);
    toolbar->setItems({ left, space, right });
    // The window's update builds the item views, and the toolbar's layout then places them, so the
    // frames read below are the laid-out ones.
    window->updateIfNeeded();
    toolbar->layoutIfNeeded();

    ASSERT_EQ(toolbar->itemViews().size(), 3u);
    // A flexible space keeps its slot in itemViews() with a null view, so indices there match
    // indices in the items passed to setItems.
    EXPECT_EQ(toolbar->itemViews()[1], nullptr) << "a space shows nothing";
    const auto leftFrame = toolbar->itemViews()[0]->frame();
    const auto rightFrame = toolbar->itemViews()[2]->frame();
    // Both ends keep a 12-point margin, and the flexible space takes all the width between: the
    // right item's right edge sits at 308.
    EXPECT_EQ(leftFrame.origin.x, 12);
    EXPECT_EQ(rightFrame.origin.x + rightFrame.size.width, 320 - 12);
    EXPECT_GT(leftFrame.size.width, 0);
    // The fitting height is the bar's 44 whatever height is offered, here 10.
    EXPECT_EQ(toolbar->sizeThatFits({ 320, 10 }).height, 44);

    UIDriver driver(window);
    ASSERT_TRUE(driver.tapText("选取"));
    ASSERT_TRUE(driver.tapText("取消"));
    // The log keeps tap order, so this checks that each tap ran its own item's action.
    EXPECT_EQ(tapped, (std::vector<std::string> { "right", "left" }));

    // New items replace the old ones' views.
    toolbar->setItems({ right });
    window->updateIfNeeded();
    EXPECT_EQ(driver.findViewByText("取消"), nullptr);
    EXPECT_NE(driver.findViewByText("选取"), nullptr);
}

TEST_F(UIToolbarTest, AnItemChangedLaterShowsAtOnceAndAnItemTakenOffIsNoLongerFollowed)
{
    int taps = 0;
    auto select = UIBarButtonItem::createWithTitle("选取", UIBarButtonItemStyleDone,
        [&](const std::shared_ptr<UIBarButtonItem>&) { ++taps; });
    auto other = UIBarButtonItem::createWithTitle("取消", UIBarButtonItemStyleDone, nullptr);
    toolbar->setItems({ select, other });
    window->updateIfNeeded();
    UIDriver driver(window);

    select->setTitle(std::string("重试"));
    window->updateIfNeeded();
    EXPECT_EQ(driver.findViewByText("选取"), nullptr);
    ASSERT_TRUE(driver.tapText("重试"));
    EXPECT_EQ(taps, 1);

    select->setEnabled(false);
    window->updateIfNeeded();
    // Whether the driver reports the tap as landed is not checked; only the unchanged count
    // matters.
    static_cast<void>(driver.tapText("重试"));
    EXPECT_EQ(taps, 1) << "a disabled item's button takes no tap";

    // Once off the bar, the item's changes no longer touch it.
    toolbar->setItems({ other });
    // The title change on an item already taken off the bar must not bring back a view for it.
    select->setTitle(std::string("再选"));
    window->updateIfNeeded();
    EXPECT_EQ(driver.findViewByText("再选"), nullptr);
    EXPECT_EQ(toolbar->itemViews().size(), 1u);
}

} // namespace
