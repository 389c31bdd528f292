#pragma once

// A finger for tests: touches go through UIWindow::sendEvent, which hit-tests them and hands them
// to gesture recognizers and views as a person's touches are.

#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/UIWindow.h"

#include <memory>

namespace platform::touch {

class Finger {
public:
    Finger(std::shared_ptr<UIWindow> window, CGPoint point)
        : window_(std::move(window))
        , touch_(UITouch::create(window_, point))
    {
        send();
    }

    void moveTo(CGPoint point)
    {
        touch_->moveTo(point, 0);
        send();
    }

    void lift()
    {
        touch_->setPhase(UITouchPhaseEnded);
        send();
    }

    // The view the touch landed on.
    std::shared_ptr<UIView> view() const { return touch_->view(); }

private:
    void send() { window_->sendEvent(UIEvent::create({ touch_ })); }

    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UITouch> touch_;
};

// Touch down and up at one point; answers the view that was hit.
inline std::shared_ptr<UIView> tap(const std::shared_ptr<UIWindow>& window, CGPoint point)
{
    Finger finger(window, point);
    finger.lift();
    return finger.view();
}

} // namespace platform::touch
