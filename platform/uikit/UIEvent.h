#pragma once

// A touch event: the touches that changed together, as the window delivers them.

#include "platform/uikit/UIResponder.h"

#include <memory>

namespace platform {

class UIView;

enum UIEventType {
    UIEventTypeTouches,
};

class UIEvent {
public:
    static std::shared_ptr<UIEvent> create(UITouchSet touches, double timestamp = 0);
    UIEvent(const UIEvent&) = delete;
    UIEvent& operator=(const UIEvent&) = delete;

    UIEventType type() const { return UIEventTypeTouches; }
    double timestamp() const { return timestamp_; }
    void setTimestamp(double timestamp) { timestamp_ = timestamp; }
    const UITouchSet& allTouches() const { return touches_; }
    UITouchSet touchesForView(const std::shared_ptr<UIView>& view) const;

private:
    UIEvent() = default;

    UITouchSet touches_;
    double timestamp_ = 0;
};

} // namespace platform
