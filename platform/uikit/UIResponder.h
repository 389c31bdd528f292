#pragma once

// The base of everything that handles events: views (and through them windows) and, above this
// layer, view controllers and the application. Touches a responder does not handle go to its next
// responder: a view's next responder is its view controller when it is a controller's root view,
// otherwise its superview (see UIView::nextResponder).
//
// First responder: the responder that receives typed text. A window keeps one (UIWindow); a view
// becomes it only while in a window and when canBecomeFirstResponder says so.

#include <memory>
#include <vector>

namespace platform {

class UITouch;
class UIEvent;

using UITouchSet = std::vector<std::shared_ptr<UITouch>>;

class UIResponder : public std::enable_shared_from_this<UIResponder> {
public:
    virtual ~UIResponder();
    UIResponder(const UIResponder&) = delete;
    UIResponder& operator=(const UIResponder&) = delete;

    virtual std::shared_ptr<UIResponder> nextResponder() const;

    // Asked before the responder becomes first responder (a text field asks its delegate here,
    // as the platform does). False by default.
    virtual bool canBecomeFirstResponder();
    // Asked before the responder stops being first responder. True by default.
    virtual bool canResignFirstResponder();
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    virtual bool isFirstResponder() const;

    // Told by the window after the change, in this order: the old first responder's
    // didResignFirstResponder, then the new one's didBecomeFirstResponder.
    virtual void didBecomeFirstResponder() { }
    virtual void didResignFirstResponder() { }

    // Unhandled touches go to the next responder.
    virtual void touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event);
    virtual void touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event);
    virtual void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event);
    virtual void touchesCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event);

    // This responder as a shared pointer of its own class.
    template <class T>
    std::shared_ptr<T> sharedAs()
    {
        return std::static_pointer_cast<T>(shared_from_this());
    }
    template <class T>
    std::shared_ptr<const T> sharedAs() const
    {
        return std::static_pointer_cast<const T>(shared_from_this());
    }

protected:
    UIResponder() = default;
};

} // namespace platform
