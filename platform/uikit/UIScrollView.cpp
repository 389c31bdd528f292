#include "platform/uikit/UIScrollView.h"

#include "platform/dispatch/RunLoop.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr double kStep = 1.0 / 60.0;

CGPoint operator+(CGPoint a, CGPoint b) { return { a.x + b.x, a.y + b.y }; }
CGPoint operator-(CGPoint a, CGPoint b) { return { a.x - b.x, a.y - b.y }; }
} // namespace

std::shared_ptr<UIScrollView> UIScrollView::create(const CGRect& frame)
{
    std::shared_ptr<UIScrollView> view(new UIScrollView());
    view->initWithFrame(frame);
    return view;
}

void UIScrollView::initWithFrame(const CGRect& frame)
{
    UIView::initWithFrame(frame);
    setClipsToBounds(true);
}

UIScrollView::~UIScrollView()
{
    if (animationTimer_ != 0)
        RunLoop::main().cancel(animationTimer_);
}

void UIScrollView::applyContentOffset(CGPoint offset)
{
    if (offset == contentOffset())
        return;
    setBounds({ offset, bounds().size });
    const auto self = sharedAs<UIScrollView>();
    if (auto delegate = delegate_.lock())
        delegate->scrollViewDidScroll(self);
    for (const auto& observer : liveObservers())
        observer->scrollViewDidScroll(self);
}

void UIScrollView::addScrollObserver(const std::weak_ptr<UIScrollViewDelegate>& observer)
{
    observers_.push_back(observer);
}

void UIScrollView::removeScrollObserver(const UIScrollViewDelegate* observer)
{
    std::erase_if(observers_, [observer](const std::weak_ptr<UIScrollViewDelegate>& entry) {
        const auto live = entry.lock();
        return !live || live.get() == observer;
    });
}

std::vector<std::shared_ptr<UIScrollViewDelegate>> UIScrollView::liveObservers()
{
    std::vector<std::shared_ptr<UIScrollViewDelegate>> live;
    std::erase_if(observers_, [](const std::weak_ptr<UIScrollViewDelegate>& entry) { return entry.expired(); });
    for (const auto& entry : observers_) {
        if (auto observer = entry.lock())
            live.push_back(std::move(observer));
    }
    return live;
}

void UIScrollView::setContentOffset(CGPoint contentOffset)
{
    const CGPoint delta = contentOffset - this->contentOffset();
    if (motion_ != Motion::None) {
        motionFrom_ = motionFrom_ + delta;
        motionTo_ = motionTo_ + delta;
    }
    if (dragging_) {
        dragStart_ = dragStart_ + delta;
        dragRaw_ = dragRaw_ + delta;
    }
    const auto self = sharedAs<UIScrollView>();
    applyContentOffset(contentOffset);
}

void UIScrollView::setContentOffset(CGPoint contentOffset, bool animated)
{
    if (!animated)
        return setContentOffset(contentOffset);
    if (contentOffset == this->contentOffset()) {
        stopMotion();
        return;
    }
    decelerating_ = false;
    startMotion(Motion::Animation, contentOffset);
}

void UIScrollView::setContentSize(CGSize size)
{
    if (size == contentSize_)
        return;
    contentSize_ = size;
    setNeedsLayout();
}

void UIScrollView::setContentInset(const UIEdgeInsets& insets)
{
    if (insets == contentInset_)
        return;
    contentInset_ = insets;
    setNeedsLayout();
}

CGPoint UIScrollView::minimumContentOffset() const { return { -contentInset_.left, -contentInset_.top }; }

CGPoint UIScrollView::maximumContentOffset() const
{
    const CGPoint minimum = minimumContentOffset();
    const CGSize size = bounds().size;
    return { std::max(minimum.x, contentSize_.width + contentInset_.right - size.width),
        std::max(minimum.y, contentSize_.height + contentInset_.bottom - size.height) };
}

CGPoint UIScrollView::clampedOffset(CGPoint offset) const
{
    const CGPoint minimum = minimumContentOffset();
    const CGPoint maximum = maximumContentOffset();
    return { std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y) };
}

void UIScrollView::scrollRectToVisible(const CGRect& rect, bool animated)
{
    const CGRect visible = bounds();
    CGPoint offset = visible.origin;
    if (CGRectGetMaxX(rect) > CGRectGetMaxX(visible))
        offset.x += CGRectGetMaxX(rect) - CGRectGetMaxX(visible);
    if (CGRectGetMinX(rect) < offset.x)
        offset.x = CGRectGetMinX(rect);
    if (CGRectGetMaxY(rect) > CGRectGetMaxY(visible))
        offset.y += CGRectGetMaxY(rect) - CGRectGetMaxY(visible);
    if (CGRectGetMinY(rect) < offset.y)
        offset.y = CGRectGetMinY(rect);
    setContentOffset(clampedOffset(offset), animated);
}

bool UIScrollView::scrollsHorizontally() const
{
    return alwaysBounceHorizontal_
        || contentSize_.width + contentInset_.left + contentInset_.right > bounds().size.width;
}

bool UIScrollView::scrollsVertically() const
{
    return alwaysBounceVertical_
        || contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().size.height;
}

CGPoint UIScrollView::draggedOffset(CGPoint raw, CGPoint current) const
{
    const CGPoint minimum = minimumContentOffset();
    const CGPoint maximum = maximumContentOffset();
    auto follow = [this](CGFloat value, CGFloat low, CGFloat high) {
        if (value < low)
            return bounces_ ? low - (low - value) / 2 : low;
        if (value > high)
            return bounces_ ? high + (value - high) / 2 : high;
        return value;
    };
    return { scrollsHorizontally() ? follow(raw.x, minimum.x, maximum.x) : current.x,
        scrollsVertically() ? follow(raw.y, minimum.y, maximum.y) : current.y };
}

CGPoint UIScrollView::pagingTarget(CGPoint dragStart) const
{
    const CGSize page = bounds().size;
    const CGPoint now = contentOffset();
    auto settle = [](CGFloat start, CGFloat value, CGFloat pageLength) {
        if (pageLength <= 0)
            return value;
        const CGFloat startPage = std::round(start / pageLength);
        const CGFloat target = std::clamp(std::round(value / pageLength), startPage - 1, startPage + 1);
        return target * pageLength;
    };
    return clampedOffset({ scrollsHorizontally() ? settle(dragStart.x, now.x, page.width) : now.x,
        scrollsVertically() ? settle(dragStart.y, now.y, page.height) : now.y });
}

void UIScrollView::dragBy(CGFloat dx, CGFloat dy, int steps)
{
    FL_ASSERT_MAIN_THREAD();
    if (!scrollEnabled_ || steps < 1)
        return;
    const auto self = sharedAs<UIScrollView>();
    stopMotion();
    decelerating_ = false;
    tracking_ = true;
    dragging_ = true;
    dragStart_ = contentOffset();
    dragRaw_ = dragStart_;
    if (auto delegate = delegate_.lock())
        delegate->scrollViewWillBeginDragging(self);
    for (int i = 0; i < steps; ++i) {
        dragRaw_ = dragRaw_ - CGPoint { dx / steps, dy / steps };
        applyContentOffset(draggedOffset(dragRaw_, contentOffset()));
    }
    tracking_ = false;
    CGPoint target = pagingEnabled_ ? pagingTarget(dragStart_) : clampedOffset(contentOffset());
    if (auto delegate = delegate_.lock()) {
        CGPoint proposed = target;
        delegate->scrollViewWillEndDragging(self, CGPointZero, &proposed);
        if (!pagingEnabled_)
            target = proposed;
    }
    dragging_ = false;
    const bool willDecelerate = target != contentOffset();
    if (auto delegate = delegate_.lock())
        delegate->scrollViewDidEndDragging(self, willDecelerate);
    for (const auto& observer : liveObservers())
        observer->scrollViewDidEndDragging(self, willDecelerate);
    if (!willDecelerate)
        return;
    decelerating_ = true;
    if (auto delegate = delegate_.lock())
        delegate->scrollViewWillBeginDecelerating(self);
    if (decelerating_ && motion_ == Motion::None)
        startMotion(Motion::Deceleration, target);
}

void UIScrollView::startMotion(Motion motion, CGPoint target)
{
    stopMotion();
    motion_ = motion;
    ++motionGeneration_;
    motionFrom_ = contentOffset();
    motionTo_ = target;
    motionStart_ = RunLoop::main().monotonicNow();
    std::weak_ptr<UIScrollView> weak = sharedAs<UIScrollView>();
    // The timer holds the view weakly, and the view cancels it when it goes.
    animationTimer_ = RunLoop::main().postAfter(kStep, [weak] {
        if (auto view = weak.lock())
            view->stepMotion();
    });
}

void UIScrollView::stopMotion()
{
    if (animationTimer_ != 0)
        RunLoop::main().cancel(animationTimer_);
    animationTimer_ = 0;
    if (motion_ == Motion::Deceleration)
        decelerating_ = false;
    motion_ = Motion::None;
    ++motionGeneration_;
}

void UIScrollView::stepMotion()
{
    animationTimer_ = 0;
    if (motion_ == Motion::None)
        return;
    const auto self = sharedAs<UIScrollView>();
    const std::uint64_t generation = motionGeneration_;
    const double t = (RunLoop::main().monotonicNow() - motionStart_) / animationDuration;
    if (t >= 1 - 1e-9) {
        applyContentOffset(motionTo_);
        if (generation == motionGeneration_)
            finishMotion();
        return;
    }
    const double eased = t * t * (3 - 2 * t);
    applyContentOffset(
        motionFrom_ + CGPoint { (motionTo_.x - motionFrom_.x) * eased, (motionTo_.y - motionFrom_.y) * eased });
    if (generation != motionGeneration_)
        return;
    std::weak_ptr<UIScrollView> weak = self;
    animationTimer_ = RunLoop::main().postAfter(kStep, [weak] {
        if (auto view = weak.lock())
            view->stepMotion();
    });
}

void UIScrollView::finishMotion()
{
    const Motion motion = motion_;
    motion_ = Motion::None;
    ++motionGeneration_;
    const auto self = sharedAs<UIScrollView>();
    if (motion == Motion::Deceleration) {
        decelerating_ = false;
        if (auto delegate = delegate_.lock())
            delegate->scrollViewDidEndDecelerating(self);
    } else if (auto delegate = delegate_.lock()) {
        delegate->scrollViewDidEndScrollingAnimation(self);
    }
}

} // namespace platform
