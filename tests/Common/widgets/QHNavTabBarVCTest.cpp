/*
 * Tests a tab container that lays a bar of titles over a horizontally paged view of child
 * controllers, and also the bar on its own. The fixture shows a parent controller, builds one
 * titled child per string and wraps them with initWithSubVCs. It then runs the main loop once so
 * pending layout is done before any check. A recorder delegate notes each index the container
 * reports. Taps go through the driver at points computed from the bar's segment width. Indicator
 * and badge frames are checked against title widths measured with the same 15-point system font.
 */
#include "tests/Common/widgets/WidgetsPhone.h"

#include "Common/CFunction.h"
#include "Common/widgets/BadgeView.h"
#include "Common/widgets/QHNavTabBar.h"
#include "Common/widgets/QHNavTabBarVC.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UILabel.h"

#include <limits>

using fieldlark::test::WidgetsTest;

namespace {

class TabSwitchRecorder : public QHNavTabBarVcDelegate {
public:
    // Indexes are kept in the order reported, so the tests can tell a single switch from a
    // repeated one.
    void barChangeTo(int index) override { switches.push_back(index); }
    std::vector<int> switches;
};

platform::CGFloat tabTitleWidth(const std::string& title)
{
    // Measures with the 15-point system font and no other attributes; adding 10 gives the
    // indicator width the tests expect.
    return platform::NSStringDrawing::sizeWithAttributes(title,
        { platform::UIFont::systemFontOfSize(15), std::nullopt, std::nullopt })
        .width;
}

class TabContainerTest : public WidgetsTest {
protected:
    void makeContainer(std::vector<std::string> titles)
    {
        parent = platform::UIViewController::create();
        showRoot(parent);
        std::vector<std::shared_ptr<platform::UIViewController>> children;
        for (const auto& title : titles) {
            auto child = platform::UIViewController::create();
            child->setTitle(title);
            children.push_back(child);
        }
        container = QHNavTabBarVC::initWithSubVCs(children, parent);
        // With scroll animation on, a page change needs driver().settle before its offset can be
        // checked.
        container->setScrollAnimation(true);
        // The container holds this delegate weakly, as the last test shows by releasing the
        // fixture's pointer.
        container->setDelegate(recorder);
        // Runs pending main-loop work so that layout scheduled at creation is done before frames
        // are measured.
        platform::RunLoop::main().runPending();
    }

    // The middle of tab `index`'s title in the window.
    platform::CGPoint titlePoint(int index) const
    {
        const auto& bar = container->tabBar();
        // Half a segment in and at y 22, half the 44-point bar height, converted to window
        // coordinates by passing nullptr.
        return bar->convertPointToView({ bar->segmentWidth() * (index + 0.5), 22 }, nullptr);
    }

    std::vector<std::shared_ptr<BadgeView>> badges() const
    {
        std::vector<std::shared_ptr<BadgeView>> found;
        // Badges are picked out of the bar's subviews by type, so other subviews are skipped.
        for (const auto& view : container->tabBar()->subviews())
            if (auto badge = std::dynamic_pointer_cast<BadgeView>(view))
                found.push_back(badge);
        return found;
    }

    std::shared_ptr<platform::UIViewController> parent;
    std::shared_ptr<QHNavTabBarVC> container;
    // Created with the fixture so that the delegate exists before makeContainer sets it.
    std::shared_ptr<TabSwitchRecorder> recorder = std::make_shared<TabSwitchRecorder>();
};

} // namespace

TEST_F(TabContainerTest, TwoTabsShareTheWidthWithTheIndicatorUnderTheFirstTitle)
{
    makeContainer({ "待交接", "待配送" });
    const auto& bar = container->tabBar();
    EXPECT_EQ(container->titles(), (std::vector<std::string> { "待交接", "待配送" }));
    EXPECT_EQ(bar->frame(), (platform::CGRect { 0, 0, 320, 44 }));
    // Two tabs split the 320-point width into 160 each.
    EXPECT_EQ(bar->segmentWidth(), 160);
    EXPECT_EQ(container->currentIndex(), 0);
    EXPECT_EQ(container->mainView()->contentOffset().x, 0);
    EXPECT_FALSE(container->mainView()->isScrollEnabled());
    // The content holds one screen-wide page per child, 2 × 320 = 640. Dragging is off, so only
    // tab selection moves it.
    EXPECT_EQ(container->mainView()->contentSize().width, 640);
    EXPECT_EQ(container->childViewControllers().size(), 2u);
    EXPECT_EQ(container->subVCs()[1]->view()->frame().origin.x, 320) << "each page a screen wide";

    // The indicator is the title width plus 10, centred under the first title, whose middle is at
    // 80.
    const auto width = tabTitleWidth("待交接") + 10;
    const auto indicator = bar->selectedSegmentLayer()->frame();
    EXPECT_DOUBLE_EQ(indicator.size.width, width);
    EXPECT_EQ(indicator.size.height, 2);
    EXPECT_EQ(indicator.origin.y, 40);
    EXPECT_DOUBLE_EQ(indicator.origin.x, 80 - width / 2);
    EXPECT_EQ(bar->selectedSegmentLayer()->superlayer(), bar->layerPtr());

    const auto fills = bar->drawList().opsOfType<platform::DrawFillRect>();
    // The separator is the 0.5 by 15 fill; there is exactly one, at x 160, between the two tabs.
    const auto separator = std::find_if(fills.begin(), fills.end(),
        [](const auto& fill) { return fill.rect.size.width == 0.5 && fill.rect.size.height == 15; });
    ASSERT_NE(separator, fills.end());
    EXPECT_EQ(separator->rect.origin.x, 160);
    EXPECT_EQ(std::count_if(fills.begin(), fills.end(), [](const auto& fill) { return fill.rect.size.height == 15; }),
        1)
        << "no separator left of the first tab";
    EXPECT_EQ(bar->drawList().opsOfType<platform::DrawText>().size(), 2u);
}

TEST_F(TabContainerTest, TappingAnotherTitleSwitchesOnceAndTheSelectedTitleDoesNothing)
{
    makeContainer({ "待交接", "待配送" });
    ASSERT_TRUE(driver().tapAt(titlePoint(1))) << driver().lastError();
    EXPECT_EQ(container->currentIndex(), 1);
    EXPECT_EQ(recorder->switches, std::vector<int> { 1 });
    advance(0.15);
    const auto width = tabTitleWidth("待配送") + 10;
    // By 0.15 s the indicator is under the second title, centred at 160 + 80 = 240.
    EXPECT_DOUBLE_EQ(container->tabBar()->selectedSegmentLayer()->frame().origin.x, 240 - width / 2);
    ASSERT_TRUE(driver().settle());
    EXPECT_EQ(container->mainView()->contentOffset().x, 320);

    ASSERT_TRUE(driver().tapAt(titlePoint(1)));
    ASSERT_TRUE(driver().settle());
    EXPECT_EQ(recorder->switches, std::vector<int> { 1 }) << "the selected title sends nothing";

    // Unlike a tap, pushQHNavBarWithIndex reports a switch even to the index already shown.
    container->pushQHNavBarWithIndex(1);
    EXPECT_EQ(recorder->switches, (std::vector<int> { 1, 1 })) << "the owner's switch to the shown tab still tells";
    container->pushQHNavBarWithIndex(0);
    ASSERT_TRUE(driver().settle());
    EXPECT_EQ(container->mainView()->contentOffset().x, 0);
    EXPECT_EQ(recorder->switches, (std::vector<int> { 1, 1, 0 }));
}

TEST_F(TabContainerTest, AnIndexOutsideTheTabsSwitchesNothing)
{
    makeContainer({ "待交接", "待配送" });
    // -1 is below the range, and 2 and 100 are past the last of two tabs. Both entry points must
    // leave the index, the bar and the offset as they are, and report nothing.
    for (int index : { -1, 2, 100 }) {
        SCOPED_TRACE(index);
        container->pushQHNavBarWithIndex(index);
        container->didSelectBarWithIndex(index);
        EXPECT_EQ(container->currentIndex(), 0);
        EXPECT_EQ(container->tabBar()->selectedIndex(), 0);
        EXPECT_EQ(container->mainView()->contentOffset().x, 0);
    }
    EXPECT_TRUE(recorder->switches.empty());
}

TEST_F(TabContainerTest, BadgesStandBesideTheTitlesAndEachArrayReplacesThemAll)
{
    makeContainer({ "待交接", "待配送" });
    // Three entries for two tabs; the third has no title to stand beside.
    container->setBadgeViewNumArray({ "3", "0", "12" });
    auto shown = badges();
    ASSERT_EQ(shown.size(), 2u) << "an entry beyond the titles is ignored";
    const auto& bar = container->tabBar();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string title = i == 0 ? "待交接" : "待配送";
        const auto font = platform::UIFont::systemFontOfSize(15);
        // The badge's x comes from CFunction::getTextSize limited to one line height, and its y
        // from NSStringDrawing, so both are measured here the same way.
        const auto titleWidth
            = CFunction::getTextSize(title, font, { std::numeric_limits<platform::CGFloat>::max(), font.lineHeight() })
                  .width;
        const auto titleHeight
            = platform::NSStringDrawing::sizeWithAttributes(title, { font, std::nullopt, std::nullopt }).height;
        EXPECT_EQ(shown[static_cast<std::size_t>(i)]->tag(), 100 + i);
        // Segment start, plus the gap that centres the title in its 160-point segment, plus the
        // title width, plus 2.
        EXPECT_DOUBLE_EQ(shown[static_cast<std::size_t>(i)]->frame().origin.x,
            160 * i + (160 - titleWidth) / 2 + titleWidth + 2);
        // The middle of the bar above the 2-point indicator is (44 - 2) / 2 + 2 = 23; from there
        // subtract half the title height and 8 more.
        EXPECT_DOUBLE_EQ(shown[static_cast<std::size_t>(i)]->frame().origin.y,
            (44 - 2) / 2.0 + 2 - titleHeight / 2 - 8);
    }
    EXPECT_FALSE(shown[0]->isHidden());
    EXPECT_TRUE(shown[1]->isHidden()) << "\"0\" hides its badge";
    // Two subviews means the badges are the bar's only subviews.
    EXPECT_EQ(bar->subviews().size(), 2u);

    // A shorter array removes the badges it no longer covers, and an empty array removes them all.
    container->setBadgeViewNumArray({ "5" });
    shown = badges();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->numberLab()->text(), "5");
    container->setBadgeViewNumArray({});
    EXPECT_TRUE(badges().empty());
}

TEST_F(TabContainerTest, ABarGivenAnEmptyFrameSizesItsTabsToTheWidestTitle)
{
    // No frame is given, so updateSegmentsRects sizes each segment to the widest title plus 10,
    // and the bar to the segment count times that.
    const auto bar = QHNavTabBar::create({ "短", "很长的一个标题" });
    bar->updateSegmentsRects();
    const auto widest = tabTitleWidth("很长的一个标题") + 10;
    EXPECT_DOUBLE_EQ(bar->segmentWidth(), widest);
    EXPECT_DOUBLE_EQ(bar->bounds().size.width, 2 * widest);
    EXPECT_EQ(bar->bounds().size.height, 44);
    EXPECT_GT(bar->frameForSelectionIndicator().size.width, 10) << "the indicator exists from the start";
}

TEST_F(TabContainerTest, AContainerWithoutChildrenLaysOutNoTabsAndIgnoresTaps)
{
    // With no children, the segment and content widths are 0, and every entry point below must do
    // nothing.
    makeContainer({});
    EXPECT_EQ(container->tabBar()->segmentWidth(), 0);
    EXPECT_EQ(container->mainView()->contentSize().width, 0);
    // The tap itself succeeds; the checks that follow show it selected nothing.
    EXPECT_TRUE(driver().tapAt({ 160, 22 }));
    container->pushQHNavBarWithIndex(0);
    container->setBadgeViewNumArray({ "1" });
    EXPECT_TRUE(badges().empty());
    EXPECT_TRUE(container->tabBar()->drawList().opsOfType<platform::DrawText>().empty());
    EXPECT_TRUE(recorder->switches.empty());
}

TEST_F(TabContainerTest, ADelegateThatHasGoneHearsNothing)
{
    makeContainer({ "待交接", "待配送", "已完成" });
    const std::weak_ptr<TabSwitchRecorder> gone = recorder;
    // This drops the only strong reference. The container must still switch, but no longer call
    // the delegate.
    recorder.reset();
    ASSERT_TRUE(gone.expired());
    ASSERT_TRUE(driver().tapAt(titlePoint(2)));
    EXPECT_EQ(container->currentIndex(), 2);
    ASSERT_TRUE(driver().settle());
    // The third tab is at 2 × 320 = 640.
    EXPECT_EQ(container->mainView()->contentOffset().x, 640);
}
