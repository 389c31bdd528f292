/*
 * Drives a cycling carousel in a test window with a controllable clock, and checks its three-place
 * strip, its dots, its timer and its tap reports. The fixture builds pages tagged by index and
 * hands them to the carousel through a fetch block and a page-count block. It also records each
 * tap index and counts each fetch. The tests read the strip as soon as the count is set, so each
 * test gives the fetch block first. advance moves the clock so the repeating timer can fire, and
 * driver swipes, taps and lets animations settle.
 */
#include "tests/Common/widgets/WidgetsPhone.h"

#include "Common/widgets/QHCycleScrollView.h"
#include "Common/widgets/QHPageControl.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"

using fieldlark::test::WidgetsTest;

namespace {

class CarouselTest : public WidgetsTest {
protected:
    // A carousel 320 by 100 on the window with `count` pages, each a view tagged 1 + its index.
    void makeCarousel(int count, double interval = 2.5)
    {
        // Tags start at 1 so that a filled place never reads as the 0 that strip uses for an empty
        // one.
        for (int i = 0; i < count; ++i) {
            auto page = platform::UIView::create({ 0, 0, 320, 100 });
            page->setTag(1 + i);
            pageViews.push_back(page);
        }
        // The frame starts at y 100, so the window point (160, 150) used by the tap test falls in
        // the middle of the carousel.
        carousel = QHCycleScrollView::create({ 0, 100, 320, 100 }, interval, "", "");
        window()->addSubview(carousel);
        // The block captures this, so taps land in the fixture's list; the last test relies on
        // that list staying empty once the carousel is gone.
        carousel->setTapActionBlock([this](int index) { taps.push_back(index); });
        setPages(count);
    }

    void setPages(int count)
    {
        // The page list is copied into the block, so it answers with these views even if pageViews
        // changes later. The block indexes without a bounds check, so it relies on the carousel
        // asking only for indexes below count.
        auto views = pageViews;
        carousel->setFetchContentViewAtIndex([views, this](int index) {
            // Counting every fetch lets the last test show that no fetch happens after the
            // carousel is released.
            ++fetches;
            return views[static_cast<std::size_t>(index)];
        });
        carousel->setTotalPagesCount([count] { return count; });
    }

    // The tags of the views in the strip, left to right (0 for an empty place).
    std::vector<long> strip() const
    {
        std::vector<long> tags;
        for (const auto& view : carousel->contentViews())
            tags.push_back(view ? view->tag() : 0);
        return tags;
    }

    std::shared_ptr<QHCycleScrollView> carousel;
    std::vector<std::shared_ptr<platform::UIView>> pageViews;
    std::vector<int> taps;
    int fetches = 0;
};

} // namespace

TEST_F(CarouselTest, ThreePagesAdvanceEveryIntervalAndTheDotsFollow)
{
    makeCarousel(3);
    EXPECT_EQ(strip(), (std::vector<long> { 3, 1, 2 })) << "the previous, current and next page";
    // An offset of one width, 320, puts the middle place of the strip in view.
    EXPECT_EQ(carousel->scrollView()->contentOffset().x, 320);
    EXPECT_FALSE(carousel->pageControl()->isHidden());
    EXPECT_EQ(carousel->pageControl()->numberOfPages(), 3);

    // Times are cumulative. With a 2.5 s interval, 2.4 is still page 0 and 2.9 is page 1. 5.4 and
    // 7.9 fall after the next two ticks, and after page 2 the index wraps back to 0.
    const struct {
        double at;
        int page;
    } steps[] = { { 2.4, 0 }, { 2.9, 1 }, { 5.4, 2 }, { 7.9, 0 } };
    double now = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        // advance takes a step rather than an absolute time, so the difference from the previous
        // point is passed.
        advance(step.at - now);
        now = step.at;
        EXPECT_EQ(carousel->currentPageIndex(), step.page);
        EXPECT_EQ(carousel->pageControl()->getCurrentPage(), step.page);
        EXPECT_EQ(carousel->contentViews()[1]->tag(), 1 + step.page);
    }
    // Once the scroll animation settles, the strip has been refilled around the new page and the
    // offset is back at 320.
    ASSERT_TRUE(driver().settle(1));
    EXPECT_EQ(carousel->scrollView()->contentOffset().x, 320) << "the page shown is back in the middle";
}

TEST_F(CarouselTest, ADragPausesTheAdvanceUntilOneIntervalAfterItEnds)
{
    makeCarousel(3);
    // At 2 s the first tick, due at 2.5, has not fired, so the swipe starts from page 0.
    advance(2);
    ASSERT_TRUE(driver().swipe(carousel->scrollView(), -200, 0)) << driver().lastError();
    ASSERT_TRUE(driver().settle(1));
    EXPECT_EQ(carousel->currentPageIndex(), 1) << "the swipe shows the next page";
    // The two advances add up to 2.9 s, past the 2.5 s interval counted from the drag, while 2.3 s
    // alone falls short of it.
    advance(2.3);
    EXPECT_EQ(carousel->currentPageIndex(), 1) << "no advance while the pause lasts";
    advance(0.6);
    EXPECT_EQ(carousel->currentPageIndex(), 2);
}

TEST_F(CarouselTest, OnePageStaysStillWithoutDots)
{
    makeCarousel(1);
    EXPECT_EQ(strip(), std::vector<long> { 1 });
    // A single page needs no neighbours, so the strip has one place, the content is one width wide
    // and the offset stays 0.
    EXPECT_EQ(carousel->scrollView()->contentOffset().x, 0);
    EXPECT_EQ(carousel->scrollView()->contentSize().width, 320);
    EXPECT_TRUE(carousel->pageControl()->isHidden());
    // Eight seconds would cover three intervals, yet the page never changes.
    advance(8);
    EXPECT_EQ(carousel->currentPageIndex(), 0);
    EXPECT_EQ(carousel->scrollView()->contentOffset().x, 0);
}

TEST_F(CarouselTest, TwoImagePagesStandOnBothSidesOfEachOther)
{
    // At scale 2 the 640 by 200 images are 320 by 100 points, which is why the third place starts
    // at x 640.
    platform::UIImageCatalog::shared().registerImage("banner_a", 2, 640, 200);
    platform::UIImageCatalog::shared().registerImage("banner_b", 2, 640, 200);
    carousel = QHCycleScrollView::create({ 0, 100, 320, 100 }, 2.5, "", "");
    window()->addSubview(carousel);
    auto a = platform::UIImageView::createWithImage(platform::UIImage::imageNamed("banner_a"));
    auto b = platform::UIImageView::createWithImage(platform::UIImage::imageNamed("banner_b"));
    carousel->setFetchContentViewAtIndex([a, b](int index) { return index == 0 ? a : b; });
    carousel->setTotalPagesCount([] { return 2; });

    const auto& views = carousel->contentViews();
    ASSERT_EQ(views.size(), 3u);
    // With two pages, the previous and next page are the same page, and one view cannot sit in two
    // places. So the left place must hold a different view that shows the same image.
    EXPECT_NE(views[0], b) << "a copy of B on the left";
    EXPECT_EQ(std::dynamic_pointer_cast<platform::UIImageView>(views[0])->image()->name(), "banner_b");
    EXPECT_EQ(views[1], a);
    EXPECT_EQ(views[2], b);
    EXPECT_EQ(views[0]->frame().origin.x, 0);
    EXPECT_EQ(views[2]->frame().origin.x, 640);

    // After one tick B is current and the left place becomes a copy of A, so the copy always
    // follows whichever page is the neighbour.
    advance(2.9);
    EXPECT_EQ(carousel->currentPageIndex(), 1);
    EXPECT_EQ(carousel->contentViews()[1], b);
    EXPECT_EQ(std::dynamic_pointer_cast<platform::UIImageView>(carousel->contentViews()[0])->image()->name(),
        "banner_a");
}

TEST_F(CarouselTest, ACountOfZeroClearsTheStripAndHidesTheDots)
{
    makeCarousel(3);
    // Setting a new count block rebuilds the strip at once, here to nothing.
    carousel->setTotalPagesCount([] { return 0; });
    EXPECT_TRUE(carousel->scrollView()->subviews().empty());
    EXPECT_TRUE(carousel->pageControl()->isHidden());
    EXPECT_EQ(carousel->scrollView()->contentOffset().x, 0);
    EXPECT_EQ(carousel->currentPageIndex(), 0);
    // Six seconds spans two intervals, and with no pages the timer moves nothing.
    advance(6);
    EXPECT_EQ(carousel->currentPageIndex(), 0);
}

TEST_F(CarouselTest, AFetchBlockAnsweringNoViewLeavesThatPlaceEmpty)
{
    carousel = QHCycleScrollView::create({ 0, 100, 320, 100 }, 2.5, "", "");
    window()->addSubview(carousel);
    auto only = platform::UIView::create({ 0, 0, 320, 100 });
    only->setTag(2);
    // Only index 1 gets a view; returning nullptr for the others leaves their places empty, and
    // strip reports them as 0.
    carousel->setFetchContentViewAtIndex([only](int index) { return index == 1 ? only : nullptr; });
    carousel->setTotalPagesCount([] { return 3; });
    // Page 0 is current and in the middle but gets no view, while its next page, index 1, takes
    // the right place at x 640.
    EXPECT_EQ(strip(), (std::vector<long> { 0, 0, 2 }));
    EXPECT_EQ(only->frame().origin.x, 640);
    advance(3);
    // After one tick page 1 is current, so the tagged view moves to the middle and both
    // neighbours, indexes 0 and 2, are empty.
    EXPECT_EQ(strip(), (std::vector<long> { 0, 2, 0 }));
}

TEST_F(CarouselTest, TheDotsSitCentredNearTheBottom)
{
    makeCarousel(3);
    const auto& dots = carousel->pageControl();
    // The dots are 10 high and sit 5 above the carousel's bottom: 100 - 10 - 5 = 85.
    EXPECT_EQ(dots->frame(), (platform::CGRect { 0, 85, 320, 10 }));
    const auto drawn = dots->drawList().opsOfType<platform::DrawImage>();
    ASSERT_EQ(drawn.size(), 3u);
    // Each dot is 6 by 6 and the dots are 11 apart; the first, the current page, is drawn with the
    // white image.
    const platform::CGFloat xs[] = { 144, 155, 166 };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].rect, (platform::CGRect { xs[i], 2, 6, 6 }));
        EXPECT_EQ(drawn[i].image->name(), i == 0 ? "home_loop_point_white" : "home_loop_point_gray");
    }
}

TEST_F(CarouselTest, ATapReportsThePageShown)
{
    makeCarousel(3);
    // (160, 150) is the carousel's centre in window coordinates.
    ASSERT_TRUE(driver().tapAt({ 160, 150 })) << driver().lastError();
    advance(2.9);
    ASSERT_TRUE(driver().tapAt({ 160, 150 }));
    // Each tap reports the page current at that moment, 0 before the tick and 1 after it.
    EXPECT_EQ(taps, (std::vector<int> { 0, 1 }));
}

TEST_F(CarouselTest, NothingFiresForACarouselThatHasGone)
{
    makeCarousel(3);
    // The test keeps the timer so its state can still be read after the carousel is released.
    const auto timer = carousel->animationTimer();
    ASSERT_TRUE(timer && timer->isValid());
    const std::weak_ptr<QHCycleScrollView> gone = carousel;
    carousel->removeFromSuperview();
    carousel.reset();
    EXPECT_TRUE(gone.expired()) << "the timer does not keep the carousel";
    EXPECT_FALSE(timer->isValid());
    const int fetched = fetches;
    // Ten seconds would cover four ticks, and none of them fetches or taps.
    advance(10);
    EXPECT_EQ(fetches, fetched);
    EXPECT_TRUE(taps.empty());
}
