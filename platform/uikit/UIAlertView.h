#pragma once

// A modal alert: a title, a message and buttons in a box over the dimmed key window. Buttons are
// numbered as the platform numbers them: the cancel button (when given at creation) is 0, the
// other titles follow in order, and addButtonWithTitle appends.
//
// Shown alerts queue: the first shown stays on screen, later ones wait in the order they were
// shown, and each comes up when the one before it has gone. The queue owns the alerts it holds,
// so a caller need not keep one, until the process of the application that showed them ends
// (they leave without a word to their delegates, since nothing of that application runs any
// more); the delegate is held weakly.
//
// A person's tap on a button (a tap through the window on the box's button, or clickButtonAtIndex
// for a driver) tells the delegate alertViewClickedButtonAtIndex, then dismisses the alert
// (willDismiss, the box leaves, didDismiss). dismissWithClickedButtonIndex, the code's way, sends
// only the two dismissal calls. Main thread only.

#include "platform/uikit/UIView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Process;
class UIAlertView;
class UIButton;
class UILabel;
class UIDimmingView;

class UIAlertViewDelegate {
public:
    virtual ~UIAlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(const std::shared_ptr<UIAlertView>& /*alertView*/, long /*buttonIndex*/)
    {
    }
    virtual void willPresentAlertView(const std::shared_ptr<UIAlertView>& /*alertView*/) { }
    virtual void didPresentAlertView(const std::shared_ptr<UIAlertView>& /*alertView*/) { }
    virtual void alertViewWillDismissWithButtonIndex(const std::shared_ptr<UIAlertView>& /*alertView*/,
        long /*buttonIndex*/)
    {
    }
    virtual void alertViewDidDismissWithButtonIndex(const std::shared_ptr<UIAlertView>& /*alertView*/,
        long /*buttonIndex*/)
    {
    }
};

enum UIAlertViewStyle {
    UIAlertViewStyleDefault,
    UIAlertViewStyleSecureTextInput,
    UIAlertViewStylePlainTextInput,
    UIAlertViewStyleLoginAndPasswordInput,
};

class UIAlertView : public UIView {
public:
    // initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:
    static std::shared_ptr<UIAlertView> create(std::optional<std::string> title, std::optional<std::string> message,
        std::weak_ptr<UIAlertViewDelegate> delegate, std::optional<std::string> cancelButtonTitle,
        std::vector<std::string> otherButtonTitles);
    static std::shared_ptr<UIAlertView> create();

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message);
    std::shared_ptr<UIAlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIAlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Recorded; no text fields are shown.
    UIAlertViewStyle alertViewStyle() const { return alertViewStyle_; }
    void setAlertViewStyle(UIAlertViewStyle style) { alertViewStyle_ = style; }

    // Answers the added button's index.
    long addButtonWithTitle(const std::string& title);
    std::optional<std::string> buttonTitleAtIndex(long buttonIndex) const;
    long numberOfButtons() const { return static_cast<long>(buttonTitles_.size()); }
    // -1 when there is none.
    long cancelButtonIndex() const { return cancelButtonIndex_; }
    void setCancelButtonIndex(long index);
    long firstOtherButtonIndex() const;
    // On screen (not waiting in the queue).
    bool isVisible() const;

    void show();
    void dismissWithClickedButtonIndex(long buttonIndex, bool animated);
    // A person's tap on the button (ignored unless the alert is on screen).
    void clickButtonAtIndex(long buttonIndex);

    // The alert on screen, and every alert shown and not yet dismissed (the one on screen first).
    static std::shared_ptr<UIAlertView> visibleAlert();
    static std::vector<std::shared_ptr<UIAlertView>> queuedAlerts();
    // Forgets every alert without telling anyone (each test starts with no alert).
    static void resetForTesting();

    // The box's buttons, in button-index order, while it shows.
    const std::vector<std::shared_ptr<UIButton>>& buttons() const { return buttons_; }

    static constexpr CGFloat boxWidth = 270;

protected:
    UIAlertView() = default;

private:
    void present();
    void build();
    // Leaves the screen and lets go of the dimmed layer, which holds the alert in turn.
    void takeOffScreen();
    static void dismissAlertsOf(Process& process);

    std::optional<std::string> title_;
    std::optional<std::string> message_;
    std::weak_ptr<UIAlertViewDelegate> delegate_;
    UIAlertViewStyle alertViewStyle_ = UIAlertViewStyleDefault;
    std::vector<std::string> buttonTitles_;
    long cancelButtonIndex_ = -1;
    std::shared_ptr<UIDimmingView> dimming_;
    // The application that showed the alert (none outside any application).
    std::weak_ptr<Process> owner_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> messageLabel_;
    std::vector<std::shared_ptr<UIButton>> buttons_;
};

} // namespace platform
