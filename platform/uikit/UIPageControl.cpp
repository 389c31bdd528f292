#include "platform/uikit/UIPageControl.h"

#include "platform/uikit/CGContext.h"
#include "platform/uikit/UITouch.h"

#include <algorithm>

namespace platform {

std::shared_ptr<UIPageControl> UIPageControl::create(const CGRect& frame)
{
    std::shared_ptr<UIPageControl> control(new UIPageControl());
    control->initWithFrame(frame);
    return control;
}

void UIPageControl::setNumberOfPages(long pages)
{
    numberOfPages_ = std::max(0L, pages);
    currentPage_ = std::clamp(currentPage_, 0L, std::max(0L, numberOfPages_ - 1));
    setNeedsDisplay();
}

void UIPageControl::setCurrentPage(long page)
{
    currentPage_ = std::clamp(page, 0L, std::max(0L, numberOfPages_ - 1));
    setNeedsDisplay();
}

void UIPageControl::setHidesForSinglePage(bool hides)
{
    hidesForSinglePage_ = hides;
    setNeedsDisplay();
}

UIColor UIPageControl::pageIndicatorTintColor() const
{
    return pageIndicatorTintColor_.value_or(UIColor::colorWithWhite(1, 0.2));
}

void UIPageControl::setPageIndicatorTintColor(std::optional<UIColor> color)
{
    pageIndicatorTintColor_ = color;
    setNeedsDisplay();
}

UIColor UIPageControl::currentPageIndicatorTintColor() const
{
    return currentPageIndicatorTintColor_.value_or(UIColor::whiteColor());
}

void UIPageControl::setCurrentPageIndicatorTintColor(std::optional<UIColor> color)
{
    currentPageIndicatorTintColor_ = color;
    setNeedsDisplay();
}

CGSize UIPageControl::sizeForNumberOfPages(long pageCount) const
{
    if (pageCount <= 0)
        return { 0, 37 };
    return { static_cast<CGFloat>(pageCount) * dotSize + static_cast<CGFloat>(pageCount - 1) * dotSpacing, 37 };
}

CGSize UIPageControl::sizeThatFits(CGSize) { return sizeForNumberOfPages(numberOfPages_); }

CGRect UIPageControl::rectForDot(long index) const
{
    const CGRect b = bounds();
    const CGFloat width = sizeForNumberOfPages(numberOfPages_).width;
    const CGFloat x = (b.size.width - width) / 2 + static_cast<CGFloat>(index) * (dotSize + dotSpacing);
    return CGRectMake(x, (b.size.height - dotSize) / 2, dotSize, dotSize);
}

void UIPageControl::drawRect(const CGRect&)
{
    if (numberOfPages_ == 0 || (hidesForSinglePage_ && numberOfPages_ == 1))
        return;
    CGContext* context = UIGraphicsGetCurrentContext();
    for (long i = 0; i < numberOfPages_; ++i) {
        CGContextSetFillColorWithColor(context,
            i == currentPage_ ? currentPageIndicatorTintColor() : pageIndicatorTintColor());
        CGContextFillEllipseInRect(context, rectForDot(i));
    }
}

void UIPageControl::touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event)
{
    const bool tracked = isTracking() && isEnabled() && !touches.empty();
    const CGPoint point = tracked ? touches.front()->locationInView(sharedAs<UIView>()) : CGPointZero;
    const auto self = sharedAs<UIPageControl>();
    UIControl::touchesEnded(touches, event);
    if (!tracked || !CGRectContainsPoint(bounds(), point))
        return;
    const long page = point.x < bounds().size.width / 2 ? currentPage_ - 1 : currentPage_ + 1;
    if (page < 0 || page >= numberOfPages_)
        return;
    setCurrentPage(page);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

} // namespace platform
