// UIView: frame, bounds, centre, coordinate conversion and autoresizing.
#include "platform/uikit/UIView.h"

namespace platform {

void UIView::setFrame(const CGRect& frame)
{
    animatablePropertyWillChange("frame");
    const CGSize oldSize = frame_.size;
    frame_ = frame;
    if (oldSize != frame.size)
        sizeDidChange(oldSize);
}

void UIView::setBounds(const CGRect& bounds)
{
    animatablePropertyWillChange("bounds");
    // The size changes around the centre, as on the platform.
    const CGSize oldSize = frame_.size;
    const CGPoint oldCenter = center();
    boundsOrigin_ = bounds.origin;
    frame_.size = bounds.size;
    frame_.origin = { oldCenter.x - bounds.size.width / 2, oldCenter.y - bounds.size.height / 2 };
    if (oldSize != bounds.size)
        sizeDidChange(oldSize);
    else
        setNeedsLayout();
}

CGPoint UIView::center() const
{
    return { frame_.origin.x + frame_.size.width / 2, frame_.origin.y + frame_.size.height / 2 };
}

void UIView::setCenter(CGPoint center)
{
    animatablePropertyWillChange("position");
    frame_.origin = { center.x - frame_.size.width / 2, center.y - frame_.size.height / 2 };
}

void UIView::sizeDidChange(CGSize oldSize)
{
    if (autoresizesSubviews_)
        resizeSubviewsWithOldSize(oldSize);
    setNeedsLayout();
    setNeedsDisplay();
}

namespace {

// Shares a change of the superview's length among the flexible parts of one axis (margin before,
// length, margin after) in proportion to their sizes, or equally when they are all zero.
void distribute(CGFloat delta, bool flexBefore, bool flexLength, bool flexAfter, CGFloat& before, CGFloat& length,
    CGFloat after)
{
    const int count = int(flexBefore) + int(flexLength) + int(flexAfter);
    if (count == 0 || delta == 0)
        return;
    const CGFloat total = (flexBefore ? before : 0) + (flexLength ? length : 0) + (flexAfter ? after : 0);
    auto share = [&](CGFloat part) { return total > 0 ? delta * part / total : delta / count; };
    const CGFloat beforeShare = flexBefore ? share(before) : 0;
    const CGFloat lengthShare = flexLength ? share(length) : 0;
    before += beforeShare;
    length += lengthShare;
}

} // namespace

void UIView::resizeSubviewsWithOldSize(CGSize oldSize)
{
    const CGSize newSize = frame_.size;
    for (const auto& subview : std::vector<std::shared_ptr<UIView>>(subviews_)) {
        const UIViewAutoresizing mask = subview->autoresizingMask();
        if (mask == UIViewAutoresizingNone)
            continue;
        CGRect f = subview->frame();
        CGFloat x = f.origin.x;
        CGFloat width = f.size.width;
        distribute(newSize.width - oldSize.width, mask & UIViewAutoresizingFlexibleLeftMargin,
            mask & UIViewAutoresizingFlexibleWidth, mask & UIViewAutoresizingFlexibleRightMargin, x, width,
            oldSize.width - f.origin.x - f.size.width);
        CGFloat y = f.origin.y;
        CGFloat height = f.size.height;
        distribute(newSize.height - oldSize.height, mask & UIViewAutoresizingFlexibleTopMargin,
            mask & UIViewAutoresizingFlexibleHeight, mask & UIViewAutoresizingFlexibleBottomMargin, y, height,
            oldSize.height - f.origin.y - f.size.height);
        subview->setFrame(CGRectMake(x, y, width, height));
    }
}

CGSize UIView::sizeThatFits(CGSize) { return frame_.size; }

void UIView::sizeToFit()
{
    const CGSize size = sizeThatFits(frame_.size);
    setFrame({ frame_.origin, size });
}

CGPoint UIView::offsetToTop(const UIView** top) const
{
    CGPoint offset { -boundsOrigin_.x, -boundsOrigin_.y };
    const UIView* view = this;
    for (auto superview = superview_.lock(); superview; superview = superview->superview_.lock()) {
        offset.x += view->frame_.origin.x;
        offset.y += view->frame_.origin.y;
        view = superview.get();
        offset.x -= view->boundsOrigin_.x;
        offset.y -= view->boundsOrigin_.y;
    }
    // The top view's own bounds origin is part of its coordinates, not an offset to remove.
    offset.x += view->boundsOrigin_.x;
    offset.y += view->boundsOrigin_.y;
    if (top)
        *top = view;
    return offset;
}

CGPoint UIView::convertPointToView(CGPoint point, const std::shared_ptr<const UIView>& view) const
{
    const CGPoint mine = offsetToTop(nullptr);
    const CGPoint theirs = view ? view->offsetToTop(nullptr) : CGPointZero;
    return { point.x + mine.x - theirs.x, point.y + mine.y - theirs.y };
}

CGPoint UIView::convertPointFromView(CGPoint point, const std::shared_ptr<const UIView>& view) const
{
    const CGPoint mine = offsetToTop(nullptr);
    const CGPoint theirs = view ? view->offsetToTop(nullptr) : CGPointZero;
    return { point.x + theirs.x - mine.x, point.y + theirs.y - mine.y };
}

CGRect UIView::convertRectToView(const CGRect& rect, const std::shared_ptr<const UIView>& view) const
{
    return { convertPointToView(rect.origin, view), rect.size };
}

CGRect UIView::convertRectFromView(const CGRect& rect, const std::shared_ptr<const UIView>& view) const
{
    return { convertPointFromView(rect.origin, view), rect.size };
}

} // namespace platform
