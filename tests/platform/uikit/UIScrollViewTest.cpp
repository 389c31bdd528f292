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
        if (log.empty() || log.back() != "didZoom")
            log.push_back("didZoom");
        zoomTold = view->zoomScale();
    }
    std::shared_ptr<UIView> viewForZoomingInScrollView(const std::shared_ptr<UIScrollView>&) override { return zoomed; }
    void scrollViewWillBeginZooming(const std::shared_ptr<UIScrollView>&, const std::shared_ptr<UIView>&) override
    {
        log.push_back("willBeginZooming");
    }
    void scrollViewDidEndZooming(const std::shared_ptr<UIScrollView>&, const std::shared_ptr<UIView>&,
        CGFloat atScale) override
    {
        log.push_back("didEndZooming");
        endedAt = atScale;
    }

    std::vector<std::string> log;
    int scrolls = 0;
    CGPoint last;
    CGFloat zoomTold = 0;
    CGFloat endedAt = 0;
    std::shared_ptr<UIView> zoomed;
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

// A picture of 640 × 480 in a 320 × 320 scroll view, shown at half size as an editor would.
class UIScrollViewZoomTest : public UIScrollViewTest {
protected:
    void SetUp() override
    {
        UIScrollViewTest::SetUp();
        scroll->setFrame(CGRectMake(0, 0, 320, 320));
        picture = UIView::create(CGRectMake(0, 0, 640, 480));
        scroll->addSubview(picture);
        recorder->zoomed = picture;
        scroll->setContentSize({ 640, 480 });
        scroll->setMinimumZoomScale(0.5);
        scroll->setMaximumZoomScale(2);
        scroll->setZoomScale(0.5);
        recorder->log.clear();
    }

    std::shared_ptr<UIView> picture;
};

TEST_F(UIScrollViewZoomTest, TheZoomedViewAndTheContentTakeTheScale)
{
    EXPECT_EQ(picture->frame(), CGRectMake(0, 0, 320, 240));
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(320, 240));
    scroll->setZoomScale(1.5);
    EXPECT_EQ(picture->frame(), CGRectMake(0, 0, 960, 720));
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(960, 720));
    EXPECT_EQ(scroll->contentOffset(), CGPointZero) << "a zoom set in code leaves the offset to the caller";
    scroll->setZoomScale(5);
    EXPECT_EQ(picture->frame().size, CGSizeMake(1280, 960)) << "clamped to the maximum, 2";
    recorder->zoomed.reset();
    scroll->setZoomScale(1);
    EXPECT_EQ(scroll->zoomScale(), 1);
    EXPECT_EQ(picture->frame().size, CGSizeMake(1280, 960)) << "without a zoomed view only the scale is kept";
}

TEST_F(UIScrollViewZoomTest, APinchZoomsAroundTheMiddleOfWhatShows)
{
    scroll->setZoomScale(1);
    scroll->setContentOffset({ 160, 80 }); // the middle of what shows is the picture's (320, 240)
    recorder->log.clear();
    scroll->pinchBy(1.5);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1.5);
    EXPECT_NEAR(picture->frame().size.width, 960, 1e-6);
    EXPECT_NEAR(picture->frame().size.height, 720, 1e-6);
    EXPECT_NEAR(scroll->contentOffset().x, 320 * 1.5 - 160, 1e-6);
    EXPECT_NEAR(scroll->contentOffset().y, 240 * 1.5 - 160, 1e-6);
    ASSERT_GE(recorder->log.size(), 4u);
    EXPECT_EQ(recorder->log.front(), "willBeginZooming");
    EXPECT_EQ(recorder->log[1], "didZoom");
    EXPECT_EQ(recorder->log[2], "scroll");
    EXPECT_EQ(recorder->log.back(), "didEndZooming");
    EXPECT_DOUBLE_EQ(recorder->endedAt, 1.5);
    EXPECT_FALSE(scroll->isZooming());
}

TEST_F(UIScrollViewZoomTest, APinchStaysWithinTheLimitsAndTheContent)
{
    static const struct {
        const char* name;
        CGFloat scale;
        CGFloat expected;
    } cases[] = {
        { "spreading far stops at the maximum", 100, 2 },
        { "closing far stops at the minimum", 0.001, 0.5 },
        { "closing a little", 0.8, 0.8 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setZoomScale(1);
        scroll->setContentOffset(CGPointZero);
        scroll->pinchBy(c.scale);
        EXPECT_NEAR(scroll->zoomScale(), c.expected, 1e-9);
        const CGPoint maximum = scroll->maximumContentOffset();
        EXPECT_GE(scroll->contentOffset().x, 0);
        EXPECT_GE(scroll->contentOffset().y, 0);
        EXPECT_LE(scroll->contentOffset().x, maximum.x);
        EXPECT_LE(scroll->contentOffset().y, maximum.y);
    }
}

TEST_F(UIScrollViewZoomTest, APinchThatCannotZoomDoesNothing)
{
    static const struct {
        const char* name;
        bool zoomedView;
        CGFloat minimum;
        CGFloat maximum;
        CGFloat scale;
    } cases[] = {
        { "nothing to zoom", false, 0.5, 2, 2 },
        { "limits that allow no zoom", true, 1, 1, 2 },
        { "a scale that is not positive", true, 0.5, 2, -1 },
        { "a scale that is no number", true, 0.5, 2, std::nan("") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->zoomed = c.zoomedView ? picture : nullptr;
        scroll->setMinimumZoomScale(c.minimum);
        scroll->setMaximumZoomScale(c.maximum);
        const CGFloat before = scroll->zoomScale();
        const CGRect frame = picture->frame();
        recorder->log.clear();
        scroll->pinchBy(c.scale);
        EXPECT_EQ(scroll->zoomScale(), before);
        EXPECT_EQ(picture->frame(), frame);
        EXPECT_TRUE(recorder->log.empty());
    }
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
