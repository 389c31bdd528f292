#include "platform/uikit/UITapGestureRecognizer.h"

#include "platform/uikit/UITouch.h"

#include <cmath>

namespace platform {

std::shared_ptr<UITapGestureRecognizer> UITapGestureRecognizer::create(Action action)
{
    std::shared_ptr<UITapGestureRecognizer> recognizer(new UITapGestureRecognizer());
    recognizer->addTarget(std::move(action));
    return recognizer;
}

void UITapGestureRecognizer::touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event)
{
    if (state() != UIGestureRecognizerStatePossible)
        return;
    UIGestureRecognizer::touchesBegan(touches, event);
    for (const auto& touch : touches)
        startLocations_.push_back(touch->locationInView(nullptr));
    if (numberOfTouches() > touchesRequired_)
        setState(UIGestureRecognizerStateFailed);
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>&)
{
    if (state() != UIGestureRecognizerStatePossible)
        return;
    const auto& tracked = trackedTouches();
    for (const auto& touch : touches) {
        for (std::size_t i = 0; i < tracked.size() && i < startLocations_.size(); ++i) {
            if (tracked[i] != touch)
                continue;
            const CGPoint now = touch->locationInView(nullptr);
            if (std::hypot(now.x - startLocations_[i].x, now.y - startLocations_[i].y) > allowableMovement)
                setState(UIGestureRecognizerStateFailed);
        }
    }
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event)
{
    if (state() != UIGestureRecognizerStatePossible)
        return;
    touchesMoved(touches, event);
    if (state() != UIGestureRecognizerStatePossible)
        return;
    touchesEnded_ += static_cast<long>(touches.size());
    if (touchesEnded_ < touchesRequired_ || numberOfTouches() != touchesRequired_)
        return;
    const int tapCount = touches.empty() ? 0 : touches.front()->tapCount();
    if (tapCount >= tapsRequired_)
        setState(UIGestureRecognizerStateEnded);
    else if (tapCount < tapsRequired_)
        setState(UIGestureRecognizerStateFailed);
}

void UITapGestureRecognizer::reset()
{
    UIGestureRecognizer::reset();
    touchesEnded_ = 0;
    startLocations_.clear();
}

} // namespace platform
