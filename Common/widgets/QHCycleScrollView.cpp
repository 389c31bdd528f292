/*
 * Builds the endless banner as a paging scroll view whose strip holds at most three places, the
 * previous, current and next page, kept scrolled to the middle one. setTotalPagesCount starts
 * everything: it resets to page 0, has setScrollViewContentDataSource fetch the views for the
 * places, lays them out in configContentViews and resumes the timer, so the fetch block must
 * already be set. A scroll that reaches either outer place moves the current index one step,
 * wrapping at the ends, and rebuilds the strip around it, which puts the offset back on the
 * middle. The timer and the tap recognisers reach the carousel only through weak bindings.
 */
#include "Common/widgets/QHCycleScrollView.h"

#include <algorithm>
#include <cmath>

#include "Common/categories/NSTimerAddition.h"
#include "Common/widgets/QHPageControl.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITapGestureRecognizer.h"

std::shared_ptr<QHCycleScrollView> QHCycleScrollView::create(const platform::CGRect& frame, double animationDuration,
    std::string loopSelectImg, std::string loopUnSelectImg)
{
    auto carousel = create(frame, std::move(loopSelectImg), std::move(loopUnSelectImg));
    // An interval of 0 or less leaves animationTimer_ null and animationDuration_ at 0, so the
    // banner never moves by itself.
    if (animationDuration > 0) {
        carousel->animationDuration_ = animationDuration;
        std::weak_ptr<QHCycleScrollView> weak = carousel;
        // No target: the run loop holds the timer, and a timer holding the carousel would keep it
        // for ever. The destructor invalidates it.
        carousel->animationTimer_ = platform::NSTimer::scheduledTimerWithTimeInterval(animationDuration, nullptr,
            platform::bindWeak(weak,
                [](QHCycleScrollView& self, platform::NSTimer&) { self.animationTimerDidFired(); }),
            true);
        // Paused at birth; setTotalPagesCount resumes it once there are pages, and the first
        // advance comes one interval later.
        NSTimerAddition::pauseTimer(carousel->animationTimer_);
    }
    return carousel;
}

std::shared_ptr<QHCycleScrollView> QHCycleScrollView::create(const platform::CGRect& frame, std::string loopSelectImg,
    std::string loopUnSelectImg)
{
    // build runs only after the shared_ptr owns the object, because it passes the carousel to the
    // scroll view as delegate through sharedAs.
    std::shared_ptr<QHCycleScrollView> carousel(new QHCycleScrollView());
    carousel->initWithFrame(frame);
    carousel->build(loopSelectImg, loopUnSelectImg);
    return carousel;
}

QHCycleScrollView::~QHCycleScrollView()
{
    // Null when the banner was built without a positive interval.
    if (animationTimer_)
        animationTimer_->invalidate();
}

void QHCycleScrollView::build(const std::string& loopSelectImg, const std::string& loopUnSelectImg)
{
    setAutoresizesSubviews(true);
    setBackgroundColor(platform::UIColor::whiteColor());
    const auto size = bounds().size;

    scrollView_ = platform::UIScrollView::create(bounds());
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth
        | platform::UIViewAutoresizingFlexibleHeight | platform::UIViewAutoresizingFlexibleLeftMargin
        | platform::UIViewAutoresizingFlexibleRightMargin | platform::UIViewAutoresizingFlexibleTopMargin
        | platform::UIViewAutoresizingFlexibleBottomMargin);
    scrollView_->setContentMode(platform::UIViewContentModeCenter);
    // Three page widths wide and scrolled one width in, so the middle place shows: a 320-point
    // banner gets content 960 wide at offset 320.
    scrollView_->setContentSize({ 3 * size.width, size.height });
    scrollView_->setDelegate(std::static_pointer_cast<platform::UIScrollViewDelegate>(sharedAs<QHCycleScrollView>()));
    scrollView_->setContentOffset({ size.width, 0 });
    scrollView_->setPagingEnabled(true);
    addSubview(scrollView_);

    currentPageIndex_ = 0;

    pageControl_ = QHPageControl::create({ 0, 0, size.width, 10 }, loopSelectImg, loopUnSelectImg);
    // The dots' middle sits 10 points above the bottom edge; they stay hidden until
    // setTotalPagesCount finds two or more pages.
    pageControl_->setCenter({ size.width / 2, size.height - 10 });
    pageControl_->setHidden(true);
    addSubview(pageControl_);
}

// With no count block yet, the banner has no pages.
int QHCycleScrollView::pageCount() const { return totalPagesCount_ ? totalPagesCount_() : 0; }

void QHCycleScrollView::setTotalPagesCount(TotalPagesCount totalPagesCount)
{
    totalPagesCount_ = std::move(totalPagesCount);
    const int count = pageCount();
    // Zero or a negative count removes every strip view and empties contentViews_; the timer is
    // not resumed.
    if (count < 1) {
        pageControl_->setHidden(true);
        currentPageIndex_ = 0;
        const auto strip = scrollView_->subviews();
        for (const auto& view : strip)
            view->removeFromSuperview();
        contentViews_.clear();
        scrollView_->setContentOffset({ 0, 0 });
        scrollView_->setContentSize({ scrollView_->frame().size.width, 0 });
        return;
    }
    pageControl_->setNumberOfPages(count);
    // A single page shows no dots.
    pageControl_->setHidden(count == 1);
    pageControl_->setCurrentPage(0);
    currentPageIndex_ = 0;
    // Needs the fetch block; without it the strip stays empty. The timer resumes after one full
    // interval, not at once.
    configContentViews();
    NSTimerAddition::resumeTimerAfterTimeInterval(animationTimer_, animationDuration_);
}

int QHCycleScrollView::getValidNextPageIndexWithPageIndex(int pageIndex) const
{
    const int count = pageCount();
    if (pageIndex == -1)
        return count - 1;
    if (pageIndex == count)
        return 0;
    return pageIndex;
}

void QHCycleScrollView::setScrollViewContentDataSource()
{
    // Cleared first, so each early return leaves an empty strip.
    contentViews_.clear();
    const int count = pageCount();
    if (!fetchContentViewAtIndex_ || count < 1)
        return;
    const int previous = getValidNextPageIndexWithPageIndex(currentPageIndex_ - 1);
    const int next = getValidNextPageIndexWithPageIndex(currentPageIndex_ + 1);
    if (count == 1) {
        contentViews_.push_back(fetchContentViewAtIndex_(currentPageIndex_));
        return;
    }
    // With 2 pages the previous and next indexes are the same page: on page 0, -1 wraps to 1 and 1
    // stays 1.
    if (count == 2) {
        // The other page stands on both sides; one view cannot, so its left place gets a copy,
        // which only an image view can be given.
        const auto other = fetchContentViewAtIndex_(previous);
        const auto image = std::dynamic_pointer_cast<platform::UIImageView>(other);
        // A page view that is not an image view leaves contentViews_ empty, so nothing shows and
        // scrolling turns no pages.
        if (!image)
            return;
        auto copy = platform::UIImageView::create(image->frame());
        copy->setImage(image->image());
        contentViews_ = { copy, fetchContentViewAtIndex_(currentPageIndex_), other };
        return;
    }
    // Three or more pages: one fetch for each place, left to right.
    contentViews_ = { fetchContentViewAtIndex_(previous), fetchContentViewAtIndex_(currentPageIndex_),
        fetchContentViewAtIndex_(next) };
}

bool QHCycleScrollView::carriesOurTap(const platform::UIView& view) const
{
    for (const auto& recognizer : view.gestureRecognizers())
        for (const auto& ours : tapRecognizers_)
            if (ours.lock() == recognizer)
                return true;
    return false;
}

void QHCycleScrollView::configContentViews()
{
    // Copied first, since removing views changes the scroll view's subviews.
    const auto strip = scrollView_->subviews();
    for (const auto& view : strip)
        view->removeFromSuperview();
    setScrollViewContentDataSource();

    // Drops entries whose recogniser was freed along with its view, so the list doesn't grow as
    // pages are fetched anew.
    std::erase_if(tapRecognizers_, [](const auto& weak) { return weak.expired(); });
    const auto size = scrollView_->frame().size;
    std::weak_ptr<QHCycleScrollView> weak = sharedAs<QHCycleScrollView>();
    for (std::size_t k = 0; k < contentViews_.size(); ++k) {
        const auto& view = contentViews_[k];
        // A null view keeps its place: k still advances, so the views after it land where they
        // would anyway.
        if (!view)
            continue;
        view->setUserInteractionEnabled(true);
        if (!carriesOurTap(*view)) {
            auto tap = platform::UITapGestureRecognizer::create(
                platform::bindWeak(weak, [](QHCycleScrollView& self, const auto&) { self.contentViewTapAction(); }));
            tap->setNumberOfTapsRequired(1);
            tap->setNumberOfTouchesRequired(1);
            view->addGestureRecognizer(tap);
            tapRecognizers_.push_back(tap);
        }
        auto frame = view->frame();
        // Place k starts k widths in: 0, 320 and 640 for a 320-point strip.
        frame.origin = { static_cast<platform::CGFloat>(k) * size.width, 0 };
        view->setFrame(frame);
        scrollView_->addSubview(view);
    }
    scrollView_->setContentSize({ static_cast<platform::CGFloat>(contentViews_.size()) * size.width, size.height });
    // Only a full strip of three is parked on the middle place; a single view or an empty strip
    // sits at 0.
    scrollView_->setContentOffset({ contentViews_.size() == 3 ? size.width : 0, 0 });
}

void QHCycleScrollView::turnPage(int step)
{
    // step is +1 or -1, so the wrap covers both ends; the dots follow, and the strip is fetched
    // again around the new page.
    currentPageIndex_ = getValidNextPageIndexWithPageIndex(currentPageIndex_ + step);
    pageControl_->setCurrentPage(currentPageIndex_);
    configContentViews();
}

void QHCycleScrollView::scrollViewDidScroll(const std::shared_ptr<platform::UIScrollView>& scrollView)
{
    // With fewer than three places there is no neighbour to turn to.
    if (contentViews_.size() < 3)
        return;
    const platform::CGFloat width = scrollView->frame().size.width;
    // Truncated before the test, so a position a fraction short of an edge (639.6 of 640) doesn't
    // turn yet. With width 320, reaching 640 turns forward and 0 turns back; configContentViews
    // then puts the offset back at 320.
    const platform::CGFloat x = std::trunc(scrollView->contentOffset().x);
    if (x >= 2 * width)
        turnPage(1);
    else if (x <= 0)
        turnPage(-1);
}

void QHCycleScrollView::scrollViewWillBeginDragging(const std::shared_ptr<platform::UIScrollView>&)
{
    // Stops the automatic advance while a finger moves the strip.
    NSTimerAddition::pauseTimer(animationTimer_);
}

void QHCycleScrollView::scrollViewDidEndDragging(const std::shared_ptr<platform::UIScrollView>&, bool)
{
    NSTimerAddition::resumeTimerAfterTimeInterval(animationTimer_, animationDuration_);
}

void QHCycleScrollView::scrollViewDidEndDecelerating(const std::shared_ptr<platform::UIScrollView>& scrollView)
{
    // Animates back to the middle place; any turn has already happened in scrollViewDidScroll, so
    // this settles a strip left between places.
    scrollView->setContentOffset({ scrollView->frame().size.width, 0 }, true);
}

void QHCycleScrollView::animationTimerDidFired()
{
    // With one page or none there is nothing to advance to.
    if (pageCount() < 2)
        return;
    const platform::CGFloat width = scrollView_->frame().size.width;
    const platform::CGFloat x = scrollView_->contentOffset().x;
    // Scrolls to the next whole place: at offset 320 with width 320, floor(1)+1 gives 640, and
    // reaching it makes scrollViewDidScroll turn the page.
    const platform::CGFloat target = std::trunc((std::floor(x / width) + 1) * width);
    scrollView_->setContentOffset({ target, scrollView_->contentOffset().y }, true);
}

void QHCycleScrollView::contentViewTapAction()
{
    // Reports the current page index, not which view was hit; the visible middle place is the
    // current page.
    if (TapActionBlock_) {
        // The block may replace itself; it runs from a copy.
        auto block = TapActionBlock_;
        block(currentPageIndex_);
    }
}
