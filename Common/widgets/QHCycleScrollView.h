#pragma once

// The home page's endless banner: one page at a time in a paging strip of three (the previous,
// current and next page, wrapping at both ends), moving on by itself every `animationDuration`
// seconds, with page dots (QHPageControl) near its bottom edge. The owner hands it blocks: the
// number of pages, the view of page i, and what to do on a tap (given the page index).
//
//   auto banner = QHCycleScrollView::create(CGRectMake(0, 0, 320, 100), 2.5, "", "");
//   banner->setTapActionBlock([weak](int index) { ... });
//   banner->setFetchContentViewAtIndex([views](int index) { return views[index]; });
//   banner->setTotalPagesCount([count] { return count; });   // last: builds and starts
//
// The repeating timer holds no target and reaches the carousel weakly; the carousel invalidates
// it when it goes, so a carousel left on no screen is released and nothing fires afterwards.
// Dragging pauses the advance, which resumes one interval after the drag ends. A fetch block that
// answers no view leaves that place empty. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIScrollView.h"

namespace platform {
class NSTimer;
class UIGestureRecognizer;
} // namespace platform

class QHPageControl;

class QHCycleScrollView : public platform::UIView, public platform::UIScrollViewDelegate {
public:
    using TotalPagesCount = std::function<int()>;
    using FetchContentViewAtIndex = std::function<std::shared_ptr<platform::UIView>(int pageIndex)>;
    using TapAction = std::function<void(int pageIndex)>;

    // -[QHCycleScrollView initWithFrame:animationDuration:loopSelectImg:loopUnSelectImg:]: with an
    // interval above 0, a paused repeating timer.
    static std::shared_ptr<QHCycleScrollView> create(const platform::CGRect& frame, double animationDuration,
        std::string loopSelectImg, std::string loopUnSelectImg);
    // -[QHCycleScrollView initWithFrame:loopSelectImg:loopUnSelectImg:]: no timer.
    static std::shared_ptr<QHCycleScrollView> create(const platform::CGRect& frame, std::string loopSelectImg,
        std::string loopUnSelectImg);
    ~QHCycleScrollView() override;

    // Stores the block and rebuilds: with no page the strip is cleared and the dots hidden.
    void setTotalPagesCount(TotalPagesCount totalPagesCount);
    void setFetchContentViewAtIndex(FetchContentViewAtIndex fetch) { fetchContentViewAtIndex_ = std::move(fetch); }
    void setTapActionBlock(TapAction tapAction) { TapActionBlock_ = std::move(tapAction); }
    const std::string& selectImg() const { return selectImg_; }
    void setSelectImg(std::string name) { selectImg_ = std::move(name); }
    const std::string& unSelectImg() const { return unSelectImg_; }
    void setUnSelectImg(std::string name) { unSelectImg_ = std::move(name); }

    void configContentViews();
    void setScrollViewContentDataSource();
    int getValidNextPageIndexWithPageIndex(int pageIndex) const;
    void animationTimerDidFired();
    void contentViewTapAction();

    void scrollViewWillBeginDragging(const std::shared_ptr<platform::UIScrollView>& scrollView) override;
    void scrollViewDidEndDragging(const std::shared_ptr<platform::UIScrollView>& scrollView,
        bool willDecelerate) override;
    void scrollViewDidScroll(const std::shared_ptr<platform::UIScrollView>& scrollView) override;
    void scrollViewDidEndDecelerating(const std::shared_ptr<platform::UIScrollView>& scrollView) override;

    int currentPageIndex() const { return currentPageIndex_; }
    double animationDuration() const { return animationDuration_; }
    const std::shared_ptr<platform::UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<QHPageControl>& pageControl() const { return pageControl_; }
    const std::shared_ptr<platform::NSTimer>& animationTimer() const { return animationTimer_; }
    // The views laid out in the strip, left to right; null where the fetch block gave none.
    const std::vector<std::shared_ptr<platform::UIView>>& contentViews() const { return contentViews_; }

protected:
    QHCycleScrollView() = default;

private:
    void build(const std::string& loopSelectImg, const std::string& loopUnSelectImg);
    int pageCount() const;
    void turnPage(int step);
    bool carriesOurTap(const platform::UIView& view) const;

    std::shared_ptr<platform::UIScrollView> scrollView_;
    TotalPagesCount totalPagesCount_;
    FetchContentViewAtIndex fetchContentViewAtIndex_;
    TapAction TapActionBlock_;
    std::string selectImg_;
    std::string unSelectImg_;
    int currentPageIndex_ = 0;
    std::vector<std::shared_ptr<platform::UIView>> contentViews_;
    std::shared_ptr<QHPageControl> pageControl_;
    std::shared_ptr<platform::NSTimer> animationTimer_;
    double animationDuration_ = 0;
    // The tap recognisers this carousel gave page views, so a view handed out again gets no second.
    std::vector<std::weak_ptr<platform::UIGestureRecognizer>> tapRecognizers_;
};
