#pragma once

// Watches the touches that begin in its view (or below it) and, when it recognises its gesture,
// calls its actions. Attached with UIView::addGestureRecognizer; the view holds it strongly and it
// holds the view weakly. An action is a std::function: it holds its target the way its caller
// captured it, and the member-function form holds the target weakly, as the platform's
// target-action does (a dead target is skipped).
//
// The window delivers touches to the recognizers before the view; once a recognizer has
// recognised, the view gets touchesCancelled instead of touchesEnded (cancelsTouchesInView).

#include "platform/dispatch/WeakCallback.h"
#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIResponder.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class UIView;

enum UIGestureRecognizerState {
    UIGestureRecognizerStatePossible,
    UIGestureRecognizerStateBegan,
    UIGestureRecognizerStateChanged,
    UIGestureRecognizerStateEnded,
    UIGestureRecognizerStateCancelled,
    UIGestureRecognizerStateFailed,
    UIGestureRecognizerStateRecognized = UIGestureRecognizerStateEnded,
};

class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
public:
    using Action = std::function<void(const std::shared_ptr<UIGestureRecognizer>& recognizer)>;

    virtual ~UIGestureRecognizer();
    UIGestureRecognizer(const UIGestureRecognizer&) = delete;
    UIGestureRecognizer& operator=(const UIGestureRecognizer&) = delete;

    void addTarget(Action action);
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*action)(const std::shared_ptr<UIGestureRecognizer>&))
    {
        addTarget(bindWeak(target, action));
    }
    void removeAllTargets() { actions_.clear(); }

    std::shared_ptr<UIView> view() const { return view_.lock(); }
    UIGestureRecognizerState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    // Disabling a recognizer in the middle of a gesture cancels it.
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
    bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
    void setDelaysTouchesBegan(bool delays) { delaysTouchesBegan_ = delays; }
    // Where the gesture's touches are, in `view`'s coordinates (null: the window's).
    CGPoint locationInView(const std::shared_ptr<UIView>& view) const;
    long numberOfTouches() const { return static_cast<long>(touches_.size()); }

    // Touches of the gesture, from the window.
    virtual void touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event);
    virtual void touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event);
    virtual void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event);
    virtual void touchesCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event);
    // Back to Possible once a gesture is over; subclasses clear their own state.
    virtual void reset();

    bool hasRecognized() const
    {
        return state_ == UIGestureRecognizerStateBegan || state_ == UIGestureRecognizerStateChanged
            || state_ == UIGestureRecognizerStateEnded;
    }
    bool isFinished() const
    {
        return state_ == UIGestureRecognizerStateEnded || state_ == UIGestureRecognizerStateCancelled
            || state_ == UIGestureRecognizerStateFailed;
    }

protected:
    UIGestureRecognizer() = default;
    // Moving to Began, Changed, Ended or Cancelled calls the actions.
    void setState(UIGestureRecognizerState state);
    const UITouchSet& trackedTouches() const { return touches_; }

private:
    friend class UIView;
    void attachToView(const std::shared_ptr<UIView>& view) { view_ = view; }

    std::weak_ptr<UIView> view_;
    std::vector<Action> actions_;
    UITouchSet touches_;
    UIGestureRecognizerState state_ = UIGestureRecognizerStatePossible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    bool delaysTouchesBegan_ = false;
};

} // namespace platform
