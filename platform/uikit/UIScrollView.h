#pragma once

// A view whose content (its subviews) is larger than itself and is moved by the content offset,
// which is the origin of its bounds. The delegate (held weakly) hears what the platform tells it:
// scrollViewDidScroll only when the offset really changes; WillBeginDragging, WillEndDragging,
// DidEndDragging:willDecelerate:, WillBeginDecelerating and DidEndDecelerating around a drag;
// DidEndScrollingAnimation after setContentOffset:animated:.
//
// Time: animated moves and the settling after a drag take 0.3 s on the main run loop, in steps of a
// sixtieth of a second (tests advance the virtual clock). An offset set while such a move runs
// shifts the rest of the move with it, so content that recentres itself in scrollViewDidScroll (an
// endless carousel) keeps settling where the platform would leave it. A move replaced by a new one
// ends without its callback.
//
// Zooming: the delegate's viewForZoomingInScrollView names the zoomed view. A change of the scale
// scales that view's frame by the same ratio (its origin stays) and makes the content size the
// frame's size, as the platform's transform of the zoomed view leaves them. This platform has no
// view transforms, so only the frame is scaled: the zoomed view's own subviews keep their places,
// while an image view (the usual zoomed view) draws its image over the scaled frame. Without a
// zoomed view the scale is only kept.
//
// Driving: `dragBy` is a person's drag and `pinchBy` a person's pinch, for tests and the simulator.

#include "platform/uikit/UIView.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class UIScrollView;

class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(const std::shared_ptr<UIScrollView>& /*scrollView*/) { }
    virtual void scrollViewWillBeginDragging(const std::shared_ptr<UIScrollView>& /*scrollView*/) { }
    // The delegate may change where the content comes to rest (not when paging).
    virtual void scrollViewWillEndDragging(const std::shared_ptr<UIScrollView>& /*scrollView*/,
        CGPoint /*withVelocity*/, CGPoint* /*targetContentOffset*/)
    {
    }
    virtual void scrollViewDidEndDragging(const std::shared_ptr<UIScrollView>& /*scrollView*/, bool /*willDecelerate*/)
    {
    }
    virtual void scrollViewWillBeginDecelerating(const std::shared_ptr<UIScrollView>& /*scrollView*/) { }
    virtual void scrollViewDidEndDecelerating(const std::shared_ptr<UIScrollView>& /*scrollView*/) { }
    virtual void scrollViewDidEndScrollingAnimation(const std::shared_ptr<UIScrollView>& /*scrollView*/) { }
    virtual std::shared_ptr<UIView> viewForZoomingInScrollView(const std::shared_ptr<UIScrollView>& /*scrollView*/)
    {
        return nullptr;
    }
    virtual void scrollViewDidZoom(const std::shared_ptr<UIScrollView>& /*scrollView*/) { }
    virtual void scrollViewWillBeginZooming(const std::shared_ptr<UIScrollView>& /*scrollView*/,
        const std::shared_ptr<UIView>& /*view*/)
    {
    }
    virtual void scrollViewDidEndZooming(const std::shared_ptr<UIScrollView>& /*scrollView*/,
        const std::shared_ptr<UIView>& /*view*/, CGFloat /*atScale*/)
    {
    }
};

class UIScrollView : public UIView {
public:
    static std::shared_ptr<UIScrollView> create(const CGRect& frame = CGRectZero);
    ~UIScrollView() override;

    CGPoint contentOffset() const { return bounds().origin; }
    void setContentOffset(CGPoint contentOffset);
    void setContentOffset(CGPoint contentOffset, bool animated);
    CGSize contentSize() const { return contentSize_; }
    void setContentSize(CGSize size);
    UIEdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const UIEdgeInsets& insets);
    // Scrolls (by the least) so that the rectangle, in content coordinates, is visible.
    void scrollRectToVisible(const CGRect& rect, bool animated);
    std::shared_ptr<UIScrollView> scrollViewForBarInsets() override { return sharedAs<UIScrollView>(); }

    std::shared_ptr<UIScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<UIScrollViewDelegate>& delegate) { delegate_ = delegate; }
    // Parties besides the delegate that follow the scrolling (pull-to-refresh controls living in
    // the view), held weakly and told after the delegate, of scrollViewDidScroll and
    // scrollViewDidEndDragging only: the delegate belongs to the screen, so they cannot take it.
    void addScrollObserver(const std::weak_ptr<UIScrollViewDelegate>& observer);
    void removeScrollObserver(const UIScrollViewDelegate* observer);

    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounce) { alwaysBounceVertical_ = bounce; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool bounce) { alwaysBounceHorizontal_ = bounce; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool showsVerticalScrollIndicator() const { return showsVerticalScrollIndicator_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVerticalScrollIndicator_ = shows; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontalScrollIndicator_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontalScrollIndicator_ = shows; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool scrolls) { scrollsToTop_ = scrolls; }

    // The scale is clamped to its limits; each change scales the zoomed view (see above) and is
    // told to the delegate. The content offset stays where it is.
    CGFloat zoomScale() const { return zoomScale_; }
    void setZoomScale(CGFloat scale);
    void setZoomScale(CGFloat scale, bool animated);
    CGFloat minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(CGFloat scale) { minimumZoomScale_ = scale; }
    CGFloat maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(CGFloat scale) { maximumZoomScale_ = scale; }

    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    // Where the offset comes to rest: the end of the running animation or deceleration, else the
    // offset itself.
    CGPoint restingContentOffset() const { return motion_ == Motion::None ? contentOffset() : motionTo_; }
    // An animated offset change or a settle is under way.
    bool isScrollAnimating() const { return animationTimer_ != 0; }

    // The offsets the content can rest at: from -inset to content size + inset - bounds size.
    CGPoint minimumContentOffset() const;
    CGPoint maximumContentOffset() const;

    // A person's drag: the finger moves by (dx, dy) in `steps` moves, so the content moves the
    // other way; then the finger lifts. Along an axis the content does not fill (and that does
    // not always bounce) nothing moves. Past the ends the content follows at half the finger's
    // pace when it bounces, and stops at the end when it does not; after the lift it settles back
    // inside, or, when paging, on the nearest page (at most one page from where the drag began).
    // Nothing happens when scrolling is off.
    void dragBy(CGFloat dx, CGFloat dy, int steps = 10);
    // A person's pinch: the fingers spread (`scale` above 1) or close (below 1) in `steps` moves
    // around the middle of the visible area, which keeps its place while the content offset stays
    // inside its limits; the scale stays within its limits. The delegate hears
    // WillBeginZooming, DidZoom for each change (with DidScroll when the offset moves) and
    // DidEndZooming. Nothing happens without a zoomed view, when the limits allow no zoom, or for
    // a scale that is not a positive number.
    void pinchBy(CGFloat scale, int steps = 10);
    // Whether a pinch would zoom: there is a zoomed view and the limits allow a zoom.
    bool canZoom();
    bool isZooming() const { return zooming_; }

    // How long animated moves and settles take.
    static constexpr double animationDuration = 0.3;

protected:
    UIScrollView() = default;
    void initWithFrame(const CGRect& frame) override;

private:
    enum class Motion { None, Animation, Deceleration };
    // Moves the content; tells the delegate when the offset changed.
    void applyContentOffset(CGPoint offset);
    // The live observers, taken before calling any, since a call may add or remove one.
    std::vector<std::shared_ptr<UIScrollViewDelegate>> liveObservers();
    CGPoint clampedOffset(CGPoint offset) const;
    // Where the content shows for an unbounded drag position: past the ends at half pace when it
    // bounces, at the end when it does not; an axis the content does not fill keeps `current`.
    CGPoint draggedOffset(CGPoint raw, CGPoint current) const;
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;
    CGPoint pagingTarget(CGPoint dragStart) const;
    void startMotion(Motion motion, CGPoint target);
    void stopMotion();
    void stepMotion();
    void finishMotion();
    // UIScrollViewZoom.cpp.
    std::shared_ptr<UIView> zoomedView();
    void applyZoomScale(CGFloat scale);

    std::weak_ptr<UIScrollViewDelegate> delegate_;
    std::vector<std::weak_ptr<UIScrollViewDelegate>> observers_;
    CGSize contentSize_;
    UIEdgeInsets contentInset_;
    bool pagingEnabled_ = false;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool scrollEnabled_ = true;
    bool showsVerticalScrollIndicator_ = true;
    bool showsHorizontalScrollIndicator_ = true;
    bool scrollsToTop_ = true;
    CGFloat zoomScale_ = 1;
    CGFloat minimumZoomScale_ = 1;
    CGFloat maximumZoomScale_ = 1;
    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool zooming_ = false;
    Motion motion_ = Motion::None;
    CGPoint motionFrom_;
    CGPoint motionTo_;
    // Bumped whenever a motion starts or stops, so a step can tell that a callback replaced it.
    std::uint64_t motionGeneration_ = 0;
    CGPoint dragStart_;
    CGPoint dragRaw_;
    double motionStart_ = 0;
    std::uint64_t animationTimer_ = 0;
};

} // namespace platform
