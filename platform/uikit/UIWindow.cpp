#include "platform/uikit/UIWindow.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NotificationNames.h"
#include "platform/uikit/UIKeyInput.h"

namespace platform {

std::shared_ptr<UIWindow> UIWindow::create(const CGRect& frame)
{
    std::shared_ptr<UIWindow> window(new UIWindow());
    window->initWithFrame(frame);
    return window;
}

bool UIWindow::changeFirstResponder(const std::shared_ptr<UIResponder>& next, Resign resign)
{
    FL_ASSERT_MAIN_THREAD();
    const auto old = firstResponder();
    if (old == next)
        return true;
    if (old && resign == Resign::AskFirst && !old->canResignFirstResponder())
        return false;
    // The responders' hooks call delegates, which may drop the last references to either.
    const auto self = sharedAs<UIWindow>();
    firstResponder_ = next;
    if (old)
        old->didResignFirstResponder();
    if (next && firstResponder() == next)
        next->didBecomeFirstResponder();
    keyboardMayHaveChanged();
    return true;
}

void UIWindow::forgetFirstResponderInside(const UIView& view)
{
    auto first = std::dynamic_pointer_cast<UIView>(firstResponder());
    if (!first)
        return;
    if (first.get() == &view || first->isDescendantOfView(view.sharedAs<const UIView>()))
        changeFirstResponder(nullptr, Resign::Force);
}

CGRect UIWindow::keyboardFrame() const
{
    const CGRect b = bounds();
    return CGRectMake(0, b.size.height - keyboardHeight, b.size.width, keyboardHeight);
}

void UIWindow::keyboardMayHaveChanged()
{
    const auto now = firstResponder();
    const bool wantsKeyboard = dynamic_cast<UIKeyInput*>(now.get()) != nullptr;
    const CGRect shown = keyboardFrame();
    const CGRect away = CGRectOffset(shown, 0, keyboardHeight);
    if (wantsKeyboard && keyboardOwner_.lock() != now) {
        const bool wasShown = keyboardShown_;
        keyboardShown_ = true;
        keyboardOwner_ = now;
        postKeyboardNotification(UIKeyboardWillShowNotification, wasShown ? shown : away, shown);
    } else if (!wantsKeyboard && keyboardShown_) {
        keyboardShown_ = false;
        keyboardOwner_.reset();
        postKeyboardNotification(UIKeyboardWillHideNotification, shown, away);
    }
}

void UIWindow::postKeyboardNotification(const char* name, const CGRect& begin, const CGRect& end)
{
    auto frame = [](const CGRect& r) {
        return nlohmann::json { { "x", r.origin.x }, { "y", r.origin.y }, { "width", r.size.width },
            { "height", r.size.height } };
    };
    nlohmann::json userInfo = {
        { UIKeyboardAnimationDurationUserInfoKey, keyboardAnimationDuration },
        // The keyboard's own curve, as the platform reports it.
        { UIKeyboardAnimationCurveUserInfoKey, 7 },
        { UIKeyboardFrameBeginUserInfoKey, frame(begin) },
        { UIKeyboardFrameEndUserInfoKey, frame(end) },
    };
    NSNotificationCenter::defaultCenter()->postNotificationName(name, nullptr, std::move(userInfo));
}

void UIWindow::scheduleUpdate()
{
    if (!pendingUpdate_.expired())
        return;
    auto token = std::make_shared<int>(0);
    pendingUpdate_ = token;
    std::weak_ptr<UIWindow> weakWindow = sharedAs<UIWindow>();
    // The task holds the window weakly: a window that has gone needs no pass.
    RunLoop::main().post([weakWindow, token]() mutable {
        token.reset();
        if (auto window = weakWindow.lock())
            window->updateIfNeeded();
    });
}

void UIWindow::updateIfNeeded()
{
    const auto self = sharedAs<UIWindow>();
    layoutIfNeeded();
    displayIfNeeded();
}

} // namespace platform
