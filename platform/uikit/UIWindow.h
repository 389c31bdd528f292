#pragma once

// The view at the top of a tree on screen. This layer gives the window what views need of it: the
// first responder (the view receiving typed text, held weakly), the keyboard that comes with a
// text input as first responder (its will-show and will-hide notifications), delivery of touch
// events to the hit view and its gesture recognizers, and the deferred layout and drawing pass.
// The controller layer adds the root view controller and key-window handling on top.

#include "platform/uikit/UIView.h"

#include <memory>
#include <vector>

namespace platform {

class UIViewController;

class UIWindow : public UIView {
public:
    static std::shared_ptr<UIWindow> create(const CGRect& frame);

    bool isWindow() const override { return true; }

    // First responder.
    std::shared_ptr<UIResponder> firstResponder() const { return firstResponder_.lock(); }
    enum class Resign { AskFirst, Force };
    // Makes `next` (null: none) first responder; the old one is asked first unless forced. The old
    // one hears didResignFirstResponder, then the new one didBecomeFirstResponder, then the
    // keyboard notification is posted. Responders call this from become/resignFirstResponder.
    bool changeFirstResponder(const std::shared_ptr<UIResponder>& next, Resign resign);
    // The first responder leaves when it is `view` or inside it (the view is leaving the window).
    void forgetFirstResponderInside(const UIView& view);

    // The keyboard: shown while a text input (UIKeyInput) is first responder. Each time a text
    // input becomes first responder UIKeyboardWillShowNotification is posted, and when the last
    // one goes UIKeyboardWillHideNotification, on the current application's notification centre,
    // with the animation duration and the keyboard's frames (see NotificationNames.h).
    bool isKeyboardShown() const { return keyboardShown_; }
    // At the bottom of the window, full width.
    CGRect keyboardFrame() const;
    static constexpr CGFloat keyboardHeight = 216;
    static constexpr double keyboardAnimationDuration = 0.25;

    // Touches (UIWindowEvents.cpp). A touch in its began phase without a view is hit-tested here;
    // its gesture recognizers (the hit view's and its ancestors') get each phase first, then the
    // view, unless a recognizer has taken the touch over: the view then gets touchesCancelled once.
    void sendEvent(const std::shared_ptr<UIEvent>& event);

    // Layout and drawing: one pass over the tree on the next turn of the main run loop after
    // anything inside asked for it, or at once with updateIfNeeded.
    void scheduleUpdate();
    void updateIfNeeded();

    // Controllers and the key window (UIWindowRoot.cpp). The root view controller's view fills the
    // window, behind everything else in it; switching roots sends both the appearance calls while
    // the window is visible (will-disappear old, will-appear new, did-disappear old, did-appear new).
    const std::shared_ptr<UIViewController>& rootViewController() const { return rootViewController_; }
    void setRootViewController(std::shared_ptr<UIViewController> controller);
    // Shows the window (its root appears) and makes it the key window.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    // Whether a touch that begins now reaches the window's views: not while the window is hidden
    // or ignores interaction, nor while a navigation or presentation transition runs. A touch that
    // begins otherwise is dropped, never kept for later, as on the phone.
    bool takesTouches() const;
    bool isVisible() const { return visible_; }
    // The window made key last, while it lives.
    static std::shared_ptr<UIWindow> keyWindow();
    // The windows made visible, in the order they were first shown.
    static std::vector<std::shared_ptr<UIWindow>> visibleWindows();

protected:
    UIWindow() = default;

private:
    void keyboardMayHaveChanged();
    void postKeyboardNotification(const char* name, const CGRect& begin, const CGRect& end);

    std::weak_ptr<UIResponder> firstResponder_;
    std::weak_ptr<UIResponder> keyboardOwner_;
    bool keyboardShown_ = false;
    // Alive while an update is queued on the run loop; a queue that was emptied (a test resetting
    // the loop) lets it go, so the next request queues again.
    std::weak_ptr<int> pendingUpdate_;
    std::shared_ptr<UIViewController> rootViewController_;
    bool visible_ = false;
};

} // namespace platform
