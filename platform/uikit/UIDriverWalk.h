#pragma once

// The walk over a window's visible views that the driver's finding and describing share: depth
// first in drawing order (a view before its subviews, back to front), skipping hidden and nearly
// transparent views with everything inside them; a view counts as visible when some of it lies
// inside the window and inside every ancestor that clips.

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

#include <memory>
#include <vector>

namespace platform::detail {

// The platform's own limit: views more transparent than this neither show nor take touches.
inline constexpr double minimumVisibleAlpha = 0.01;

// `visit(view, shownRect)` for each visible view, shownRect in window coordinates.
template <class Visit>
void walkVisibleFrom(const std::shared_ptr<UIView>& view, const CGRect& clip, Visit& visit)
{
    if (view->isHidden() || view->alpha() < minimumVisibleAlpha)
        return;
    const CGRect inWindow = view->convertRectToView(view->bounds(), nullptr);
    const CGRect shown = CGRectIntersection(inWindow, clip);
    const bool visible = !CGRectIsNull(shown) && !CGRectIsEmpty(shown);
    if (visible)
        visit(view, shown);
    if (view->clipsToBounds() && !visible)
        return;
    const CGRect inner = view->clipsToBounds() ? shown : clip;
    for (const auto& subview : std::vector<std::shared_ptr<UIView>>(view->subviews()))
        walkVisibleFrom(subview, inner, visit);
}

template <class Visit>
void walkVisible(const std::shared_ptr<UIWindow>& window, Visit visit)
{
    if (!window)
        return;
    walkVisibleFrom(std::static_pointer_cast<UIView>(window), window->bounds(), visit);
}

} // namespace platform::detail
