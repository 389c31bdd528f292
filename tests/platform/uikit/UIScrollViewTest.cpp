#include "platform/uikit/UIScrollView.h"

#include <gtest/gtest.h>

#include "platform/dispatch/RunLoop.h"

using namespace platform;

namespace {

class ScrollRecorder : public UIScrollViewDelegate {
public:
    void scrollViewDidScroll(const std::shared_ptr<UIScrollView>& view) override
    {
        ++scrolls;
        if (log.empty() || log.back() != "scroll")
            log.push_back("scroll");
        last = view->contentOffset();
    }
    void scrollViewWillBeginDragging(const std::shared_ptr<UIScrollView>&) override
    {
        log.push_back("willBeginDragging");
    }
    void scrollViewDidEndDragging(const std::shared_ptr<UIScrollView>&, bool willDecelerate) override
    {
        log.push_back(willDecelerate ? "didEndDragging(decelerate)" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(const std::shared_ptr<UIScrollView>&) override
    {
        log.push_back("willBeginDecelerating");
    }
    void scrollViewDidEndDecelerating(const std::shared_ptr<UIScrollView>&) override
    {
        log.push_back("didEndDecelerating");
    }
    void scrollViewDidEndScrollingAnimation(const std::shared_ptr<UIScrollView>&) override
    {
        log.push_back("didEndScrollingAnimation");
    }
    void scrollViewDidZoom(const std::shared_ptr<UIScrollView>& view) override
    {
        log.push_back("didZoom");
        zoomTold = view->zoomScale();
    }

    std::vector<std::string> log;
    int scrolls = 0;
    CGPoint last;
    CGFloat zoomTold = 0;
};

class UIScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunLoop::main().resetForTesting();
        scroll = UIScrollView::create(CGRectMake(0, 0, 320, 100));
        scroll->setContentSize({ 320 * 3, 100 });
        recorder = std::make_shared<ScrollRecorder>();
        scroll->setDelegate(recorder);
    }
    void TearDown() override { RunLoop::main().resetForTesting(); }

    // Moves the virtual clock past the end of any settle or animation under way.
    bool settle()
    {
        RunLoop::main().advance(UIScrollView::animationDuration + 0.05);
        return !scroll->isScrollAnimating();
    }

    std::shared_ptr<UIScrollView> scroll;
    std::shared_ptr<ScrollRecorder> recorder;
};

TEST_F(UIScrollViewTest, PagedDragSettlesOnTheNextPage)
{
    scroll->setPagingEnabled(true);
    scroll->dragBy(-200, 0); // finger to the left: content moves right by 200
    EXPECT_EQ(scroll->contentOffset().x, 200);
    EXPECT_TRUE(scroll->isDecelerating());
    RunLoop::main().advance(0.35);
    EXPECT_EQ(scroll->contentOffset(), (CGPoint { 320, 0 }));
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(recorder->log,
        (std::vector<std::string> { "willBeginDragging", "scroll", "didEndDragging(decelerate)",
            "willBeginDecelerating", "scroll", "didEndDecelerating" }));
}

TEST_F(UIScrollViewTest, PagingTargets)
{
    scroll->setPagingEnabled(true);
    static const struct {
        const char* name;
        CGFloat start;
        CGFloat fingerDx;
        CGFloat expected;
        bool decelerates;
    } cases[] = {
        { "less than half a page goes back", 320, -100, 320, true },
        { "more than half a page goes on", 320, 170, 0, true },
        { "a long drag moves one page only", 0, -600, 320, true },
        { "past the first page bounces back", 0, 100, 0, true },
        { "exactly on a page needs no settling", 0, -320, 320, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setContentOffset({ c.start, 0 });
        recorder->log.clear();
        scroll->dragBy(c.fingerDx, 0);
        EXPECT_EQ(scroll->isDecelerating(), c.decelerates);
        ASSERT_TRUE(settle());
        EXPECT_EQ(scroll->contentOffset().x, c.expected);
        EXPECT_EQ(recorder->log.back(), c.decelerates ? "didEndDecelerating" : "didEndDragging");
    }
}

TEST_F(UIScrollViewTest, DragStaysInsideUnlessItBounces)
{
    scroll->dragBy(100, 0); // pull the first page to the right
    EXPECT_EQ(recorder->last.x, -50) << "bounces at half the finger's pace";
    ASSERT_TRUE(settle());
    EXPECT_EQ(scroll->contentOffset().x, 0);

    scroll->setBounces(false);
    recorder->log.clear();
    scroll->dragBy(100, 0);
    EXPECT_EQ(scroll->contentOffset().x, 0);
    EXPECT_EQ(recorder->log, (std::vector<std::string> { "willBeginDragging", "didEndDragging" }));

    // Content as wide as the view does not move sideways; scrolling off moves nothing at all.
    scroll->setContentSize({ 320, 100 });
    scroll->dragBy(-100, -30);
    EXPECT_EQ(scroll->contentOffset(), CGPointZero);
    scroll->setContentSize({ 960, 100 });
    scroll->setScrollEnabled(false);
    recorder->log.clear();
    scroll->dragBy(-100, 0);
    EXPECT_TRUE(recorder->log.empty());
}

TEST_F(UIScrollViewTest, AnimatedOffsetTakesItsTimeAndEndsOnce)
{
    scroll->setContentOffset({ 640, 0 }, true);
    EXPECT_EQ(scroll->contentOffset().x, 0);
    RunLoop::main().advance(0.15);
    EXPECT_GT(scroll->contentOffset().x, 0);
    EXPECT_LT(scroll->contentOffset().x, 640);
    RunLoop::main().advance(0.2);
    EXPECT_EQ(scroll->contentOffset().x, 640);
    EXPECT_EQ(recorder->log, (std::vector<std::string> { "scroll", "didEndScrollingAnimation" }));

    // Setting the offset it already has tells nobody.
    recorder->log.clear();
    scroll->setContentOffset({ 640, 0 });
    scroll->setContentOffset({ 640, 0 }, true);
    RunLoop::main().advance(0.5);
    EXPECT_TRUE(recorder->log.empty());
}

TEST_F(UIScrollViewTest, OffsetSetDuringASettleShiftsIt)
{
    // An endless carousel puts the middle page back whenever the next one is fully shown.
    struct Carousel : ScrollRecorder {
        void scrollViewDidScroll(const std::shared_ptr<UIScrollView>& view) override
        {
            ScrollRecorder::scrollViewDidScroll(view);
            if (view->contentOffset().x >= 640) {
                ++turns;
                view->setContentOffset({ 320, 0 });
            }
        }
        int turns = 0;
    };
    auto carousel = std::make_shared<Carousel>();
    scroll->setDelegate(carousel);
    scroll->setPagingEnabled(true);
    scroll->setContentOffset({ 320, 0 });
    scroll->dragBy(-250, 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(carousel->turns, 1);
    EXPECT_EQ(scroll->contentOffset().x, 320);
    EXPECT_EQ(carousel->log.back(), "didEndDecelerating");
}

TEST_F(UIScrollViewTest, ZoomScaleStaysWithinItsLimitsAndEachChangeIsTold)
{
    EXPECT_EQ(scroll->zoomScale(), 1);
    scroll->setMinimumZoomScale(0.5);
    scroll->setMaximumZoomScale(3);
    static const struct {
        const char* name;
        CGFloat asked;
        CGFloat expected;
        bool told;
    } cases[] = {
        { "within the limits", 2, 2, true },
        { "the same again tells nobody", 2, 2, false },
        { "above the maximum", 10, 3, true },
        { "below the minimum", 0.1, 0.5, true },
        { "below the minimum again is no change", 0.2, 0.5, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->log.clear();
        scroll->setZoomScale(c.asked, true);
        EXPECT_EQ(scroll->zoomScale(), c.expected);
        EXPECT_EQ(recorder->log, c.told ? std::vector<std::string> { "didZoom" } : std::vector<std::string> {});
        if (c.told) {
            EXPECT_EQ(recorder->zoomTold, c.expected) << "the delegate reads the clamped scale";
        }
    }
    // A scroll view that nobody lets zoom (both limits 1, the platform's default) stays at 1.
    auto plain = UIScrollView::create(CGRectMake(0, 0, 320, 100));
    plain->setZoomScale(2);
    EXPECT_EQ(plain->zoomScale(), 1);
}

TEST_F(UIScrollViewTest, ScrollViewGoneDuringAnAnimationRunsNothing)
{
    scroll->setContentOffset({ 640, 0 }, true);
    RunLoop::main().advance(0.1);
    const int scrolls = recorder->scrolls;
    std::weak_ptr<UIScrollView> weak = scroll;
    scroll.reset();
    EXPECT_TRUE(weak.expired());
    RunLoop::main().advance(1);
    EXPECT_EQ(recorder->scrolls, scrolls);
    EXPECT_NE(recorder->log.back(), "didEndScrollingAnimation");
}

} // namespace
