#include "platform/uikit/UIControl.h"

#include "platform/uikit/UITouch.h"

#include <algorithm>

namespace platform {

std::shared_ptr<UIControl> UIControl::create(const CGRect& frame)
{
    std::shared_ptr<UIControl> control(new UIControl());
    control->initWithFrame(frame);
    return control;
}

void UIControl::addTarget(Action action, UIControlEvents controlEvents)
{
    if (action && controlEvents != 0)
        targets_.push_back({ std::move(action), controlEvents });
}

void UIControl::removeTargetsForControlEvents(UIControlEvents controlEvents)
{
    for (auto& target : targets_)
        target.events &= ~controlEvents;
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(), [](const Target& t) { return t.events == 0; }),
        targets_.end());
}

UIControlEvents UIControl::allControlEvents() const
{
    UIControlEvents events = 0;
    for (const auto& target : targets_)
        events |= target.events;
    return events;
}

void UIControl::sendActionsForControlEvents(UIControlEvents controlEvents)
{
    // An action may drop the last reference to this control, or change its actions.
    const auto self = sharedAs<UIControl>();
    const auto targets = targets_;
    for (const auto& target : targets)
        if (target.events & controlEvents)
            target.action(self);
}

void UIControl::setEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (!enabled)
        highlighted_ = false;
    stateDidChange();
}

void UIControl::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    stateDidChange();
}

void UIControl::setHighlighted(bool highlighted)
{
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    stateDidChange();
}

UIControlState UIControl::state() const
{
    UIControlState state = UIControlStateNormal;
    if (highlighted_)
        state |= UIControlStateHighlighted;
    if (!enabled_)
        state |= UIControlStateDisabled;
    if (selected_)
        state |= UIControlStateSelected;
    return state;
}

void UIControl::setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment)
{
    horizontalAlignment_ = alignment;
    setNeedsLayout();
}

void UIControl::setContentVerticalAlignment(UIControlContentVerticalAlignment alignment)
{
    verticalAlignment_ = alignment;
    setNeedsLayout();
}

bool UIControl::isInsideForTracking(CGPoint point) const
{
    return CGRectContainsPoint(CGRectInset(bounds(), -trackingMargin, -trackingMargin), point);
}

void UIControl::touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event)
{
    if (!enabled_ || touches.empty())
        return UIView::touchesBegan(touches, event);
    const auto self = sharedAs<UIControl>();
    tracking_ = true;
    touchInside_ = true;
    setHighlighted(true);
    UIControlEvents events = UIControlEventTouchDown;
    if (touches.front()->tapCount() > 1)
        events |= UIControlEventTouchDownRepeat;
    sendActionsForControlEvents(events);
}

void UIControl::touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event)
{
    if (!tracking_ || touches.empty())
        return UIView::touchesMoved(touches, event);
    const auto self = sharedAs<UIControl>();
    const bool inside = isInsideForTracking(touches.front()->locationInView(self));
    if (inside != touchInside_) {
        touchInside_ = inside;
        setHighlighted(inside);
        sendActionsForControlEvents(inside ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit);
    }
    sendActionsForControlEvents(inside ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside);
}

void UIControl::touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event)
{
    if (!tracking_ || touches.empty())
        return UIView::touchesEnded(touches, event);
    const auto self = sharedAs<UIControl>();
    const bool inside = isInsideForTracking(touches.front()->locationInView(self));
    tracking_ = false;
    touchInside_ = inside;
    setHighlighted(false);
    sendActionsForControlEvents(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside);
}

void UIControl::touchesCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event)
{
    if (!tracking_)
        return UIView::touchesCancelled(touches, event);
    const auto self = sharedAs<UIControl>();
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(UIControlEventTouchCancel);
}

} // namespace platform
