#include "platform/uikit/UIEvent.h"

#include "platform/uikit/UITouch.h"

namespace platform {

std::shared_ptr<UIEvent> UIEvent::create(UITouchSet touches, double timestamp)
{
    std::shared_ptr<UIEvent> event(new UIEvent());
    event->touches_ = std::move(touches);
    event->timestamp_ = timestamp;
    return event;
}

UITouchSet UIEvent::touchesForView(const std::shared_ptr<UIView>& view) const
{
    UITouchSet out;
    for (const auto& touch : touches_)
        if (touch->view() == view)
            out.push_back(touch);
    return out;
}

} // namespace platform
