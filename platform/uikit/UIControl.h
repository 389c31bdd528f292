#pragma once

// A view that turns touches into control events and sends each event's actions. Tracking follows
// the platform: touch-down on the first touch; while the finger moves, drag-enter/drag-exit when it
// crosses the edge of the bounds grown by 70 points on every side, then drag-inside/drag-outside;
// touch-up-inside or touch-up-outside when it lifts, by the same test; touch-cancel when the touch
// is taken away. The control is highlighted while the finger is inside. A disabled control passes
// touches on to its next responder.
//
// An action is a std::function taking the sender; it holds its target as its caller captured it.
// The member-function forms hold the target weakly, as target-action does on the platform, and skip
// a target that has gone.
//
//   button->addTarget(self, &LoginVC::loginBtnClicked, UIControlEventTouchUpInside);

#include "platform/dispatch/WeakCallback.h"
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {

using UIControlEvents = unsigned;
enum : UIControlEvents {
    UIControlEventTouchDown = 1 << 0,
    UIControlEventTouchDownRepeat = 1 << 1,
    UIControlEventTouchDragInside = 1 << 2,
    UIControlEventTouchDragOutside = 1 << 3,
    UIControlEventTouchDragEnter = 1 << 4,
    UIControlEventTouchDragExit = 1 << 5,
    UIControlEventTouchUpInside = 1 << 6,
    UIControlEventTouchUpOutside = 1 << 7,
    UIControlEventTouchCancel = 1 << 8,
    UIControlEventValueChanged = 1 << 12,
    UIControlEventEditingDidBegin = 1 << 16,
    UIControlEventEditingChanged = 1 << 17,
    UIControlEventEditingDidEnd = 1 << 18,
    UIControlEventEditingDidEndOnExit = 1 << 19,
    UIControlEventAllTouchEvents = 0x00000FFF,
    UIControlEventAllEditingEvents = 0x000F0000,
    UIControlEventAllEvents = 0xFFFFFFFF,
};

using UIControlState = unsigned;
enum : UIControlState {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1 << 0,
    UIControlStateDisabled = 1 << 1,
    UIControlStateSelected = 1 << 2,
};

enum UIControlContentHorizontalAlignment {
    UIControlContentHorizontalAlignmentCenter,
    UIControlContentHorizontalAlignmentLeft,
    UIControlContentHorizontalAlignmentRight,
    UIControlContentHorizontalAlignmentFill,
};

enum UIControlContentVerticalAlignment {
    UIControlContentVerticalAlignmentCenter,
    UIControlContentVerticalAlignmentTop,
    UIControlContentVerticalAlignmentBottom,
    UIControlContentVerticalAlignmentFill,
};

class UIControl : public UIView {
public:
    using Action = std::function<void(const std::shared_ptr<UIControl>& sender)>;

    static std::shared_ptr<UIControl> create(const CGRect& frame = CGRectZero);

    // addTarget:action:forControlEvents:
    void addTarget(Action action, UIControlEvents controlEvents);
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*action)(), UIControlEvents controlEvents)
    {
        addTarget(bindWeak(target, [action](T& strong, const std::shared_ptr<UIControl>&) { (strong.*action)(); }),
            controlEvents);
    }
    // The sender is passed as the class the action takes (a button's action takes a UIButton);
    // a sender of another class is not sent.
    template <class T, class Sender>
    void addTarget(const std::shared_ptr<T>& target, void (T::*action)(const std::shared_ptr<Sender>&),
        UIControlEvents controlEvents)
    {
        addTarget(bindWeak(target,
                      [action](T& strong, const std::shared_ptr<UIControl>& sender) {
                          if (auto typed = std::dynamic_pointer_cast<Sender>(sender))
                              (strong.*action)(typed);
                      }),
            controlEvents);
    }
    // Drops every action of these events (the platform's removeTarget:nil action:NULL ...).
    void removeTargetsForControlEvents(UIControlEvents controlEvents);
    UIControlEvents allControlEvents() const;
    // Runs the actions of the events, in the order they were added.
    void sendActionsForControlEvents(UIControlEvents controlEvents);

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    UIControlState state() const;
    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment);
    UIControlContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment alignment);
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    void touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
    void touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
    void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
    void touchesCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;

    // How far outside its bounds a finger may go and still count as inside.
    static constexpr CGFloat trackingMargin = 70;

protected:
    UIControl() = default;
    // After enabled, selected or highlighted changed.
    virtual void stateDidChange() { }
    bool isInsideForTracking(CGPoint point) const;

private:
    struct Target {
        Action action;
        UIControlEvents events;
    };
    std::vector<Target> targets_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    UIControlContentHorizontalAlignment horizontalAlignment_ = UIControlContentHorizontalAlignmentCenter;
    UIControlContentVerticalAlignment verticalAlignment_ = UIControlContentVerticalAlignmentCenter;
};

} // namespace platform
