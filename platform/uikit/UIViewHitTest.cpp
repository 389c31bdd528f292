// UIView: finding the view under a touch.
#include "platform/uikit/UIView.h"

namespace platform {

bool UIView::pointInside(CGPoint point, const std::shared_ptr<UIEvent>&)
{
    return CGRectContainsPoint(bounds(), point);
}

std::shared_ptr<UIView> UIView::hitTest(CGPoint point, const std::shared_ptr<UIEvent>& event)
{
    if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01)
        return nullptr;
    // The platform tests the view's own bounds before its subviews whether or not it clips, so a
    // subview sticking out of its superview cannot be touched where it sticks out.
    if (!pointInside(point, event))
        return nullptr;
    const auto subviews = subviews_;
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        const UIView& subview = **it;
        const CGPoint inSubview { point.x - subview.frame_.origin.x + subview.boundsOrigin_.x,
            point.y - subview.frame_.origin.y + subview.boundsOrigin_.y };
        if (auto hit = (*it)->hitTest(inSubview, event))
            return hit;
    }
    return sharedAs<UIView>();
}

} // namespace platform
