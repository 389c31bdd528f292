#include "platform/uikit/UIGestureRecognizer.h"

#include "platform/uikit/UITouch.h"
#include "platform/uikit/UIView.h"

#include <algorithm>

namespace platform {

UIGestureRecognizer::~UIGestureRecognizer() = default;

void UIGestureRecognizer::addTarget(Action action)
{
    if (action)
        actions_.push_back(std::move(action));
}

void UIGestureRecognizer::setEnabled(bool enabled)
{
    enabled_ = enabled;
    if (!enabled && hasRecognized())
        setState(UIGestureRecognizerStateCancelled);
}

CGPoint UIGestureRecognizer::locationInView(const std::shared_ptr<UIView>& view) const
{
    if (touches_.empty())
        return CGPointZero;
    // The centre of the touches, as the platform reports for several fingers.
    CGPoint sum;
    for (const auto& touch : touches_) {
        const CGPoint p = touch->locationInView(view);
        sum.x += p.x;
        sum.y += p.y;
    }
    const auto count = static_cast<CGFloat>(touches_.size());
    return { sum.x / count, sum.y / count };
}

void UIGestureRecognizer::touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>&)
{
    for (const auto& touch : touches)
        if (std::find(touches_.begin(), touches_.end(), touch) == touches_.end())
            touches_.push_back(touch);
}

void UIGestureRecognizer::touchesMoved(const UITouchSet&, const std::shared_ptr<UIEvent>&) { }

void UIGestureRecognizer::touchesEnded(const UITouchSet&, const std::shared_ptr<UIEvent>&) { }

void UIGestureRecognizer::touchesCancelled(const UITouchSet&, const std::shared_ptr<UIEvent>&)
{
    if (hasRecognized())
        setState(UIGestureRecognizerStateCancelled);
    else
        setState(UIGestureRecognizerStateFailed);
}

void UIGestureRecognizer::reset()
{
    state_ = UIGestureRecognizerStatePossible;
    touches_.clear();
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state)
{
    state_ = state;
    const bool notify = state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateChanged
        || state == UIGestureRecognizerStateEnded || state == UIGestureRecognizerStateCancelled;
    if (!notify)
        return;
    // An action may remove the recognizer from its view, dropping the last reference to it.
    const auto self = shared_from_this();
    const auto actions = actions_;
    for (const auto& action : actions)
        action(self);
}

} // namespace platform
