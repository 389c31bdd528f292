#include "platform/uikit/UITouch.h"

#include "platform/uikit/UIWindow.h"

namespace platform {

std::shared_ptr<UITouch> UITouch::create(const std::shared_ptr<UIWindow>& window, CGPoint locationInWindow,
    double timestamp, int tapCount)
{
    std::shared_ptr<UITouch> touch(new UITouch());
    touch->window_ = window;
    touch->location_ = locationInWindow;
    touch->previousLocation_ = locationInWindow;
    touch->timestamp_ = timestamp;
    touch->tapCount_ = tapCount;
    return touch;
}

CGPoint UITouch::locationInView(const std::shared_ptr<UIView>& view) const
{
    auto window = window_.lock();
    if (!view || !window)
        return location_;
    return view->convertPointFromView(location_, window);
}

CGPoint UITouch::previousLocationInView(const std::shared_ptr<UIView>& view) const
{
    auto window = window_.lock();
    if (!view || !window)
        return previousLocation_;
    return view->convertPointFromView(previousLocation_, window);
}

void UITouch::moveTo(CGPoint locationInWindow, double timestamp)
{
    previousLocation_ = location_;
    location_ = locationInWindow;
    timestamp_ = timestamp;
    phase_ = UITouchPhaseMoved;
}

} // namespace platform
