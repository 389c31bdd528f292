#include "platform/uikit/UIAlertView.h"

#include "platform/dispatch/Process.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDimmingView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace platform {

namespace {

constexpr CGFloat padding = 16;
constexpr CGFloat buttonHeight = 44;

// Alerts shown and not yet dismissed; the front one is on screen.
std::vector<std::shared_ptr<UIAlertView>>& alertQueue()
{
    static std::vector<std::shared_ptr<UIAlertView>> queue;
    return queue;
}

std::shared_ptr<UIWindow> windowForAlerts()
{
    if (auto key = UIWindow::keyWindow())
        return key;
    auto windows = UIWindow::visibleWindows();
    return windows.empty() ? nullptr : windows.back();
}

} // namespace

std::shared_ptr<UIAlertView> UIAlertView::create()
{
    std::shared_ptr<UIAlertView> alert(new UIAlertView());
    alert->initWithFrame(CGRectZero);
    return alert;
}

std::shared_ptr<UIAlertView> UIAlertView::create(std::optional<std::string> title, std::optional<std::string> message,
    std::weak_ptr<UIAlertViewDelegate> delegate, std::optional<std::string> cancelButtonTitle,
    std::vector<std::string> otherButtonTitles)
{
    auto alert = create();
    alert->title_ = std::move(title);
    alert->message_ = std::move(message);
    alert->delegate_ = std::move(delegate);
    if (cancelButtonTitle) {
        alert->buttonTitles_.push_back(*cancelButtonTitle);
        alert->cancelButtonIndex_ = 0;
    }
    for (auto& other : otherButtonTitles)
        alert->buttonTitles_.push_back(std::move(other));
    return alert;
}

void UIAlertView::setTitle(std::optional<std::string> title)
{
    title_ = std::move(title);
    if (isVisible())
        build();
}

void UIAlertView::setMessage(std::optional<std::string> message)
{
    message_ = std::move(message);
    if (isVisible())
        build();
}

long UIAlertView::addButtonWithTitle(const std::string& title)
{
    buttonTitles_.push_back(title);
    if (isVisible())
        build();
    return numberOfButtons() - 1;
}

std::optional<std::string> UIAlertView::buttonTitleAtIndex(long buttonIndex) const
{
    if (buttonIndex < 0 || buttonIndex >= numberOfButtons())
        return std::nullopt;
    return buttonTitles_[static_cast<std::size_t>(buttonIndex)];
}

void UIAlertView::setCancelButtonIndex(long index)
{
    cancelButtonIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
    if (isVisible())
        build();
}

long UIAlertView::firstOtherButtonIndex() const
{
    for (long i = 0; i < numberOfButtons(); ++i)
        if (i != cancelButtonIndex_)
            return i;
    return -1;
}

bool UIAlertView::isVisible() const { return dimming_ != nullptr; }

void UIAlertView::show()
{
    FL_ASSERT_MAIN_THREAD();
    auto& queue = alertQueue();
    const auto self = sharedAs<UIAlertView>();
    if (std::find(queue.begin(), queue.end(), self) != queue.end())
        return;
    queue.push_back(self);
    owner_ = Process::current();
    if (!owner_.expired()) {
        static std::once_flag registered;
        std::call_once(registered, [] { Process::addEndListener(&UIAlertView::dismissAlertsOf); });
    }
    if (queue.front() == self)
        present();
}

void UIAlertView::present()
{
    const auto self = sharedAs<UIAlertView>();
    if (auto delegate = delegate_.lock())
        delegate->willPresentAlertView(self);
    build();
    dimming_ = UIDimmingView::showInWindow(windowForAlerts(), self);
    build();
    if (auto delegate = delegate_.lock())
        delegate->didPresentAlertView(self);
}

void UIAlertView::build()
{
    for (const auto& subview : std::vector<std::shared_ptr<UIView>>(subviews()))
        subview->removeFromSuperview();
    buttons_.clear();
    titleLabel_.reset();
    messageLabel_.reset();
    setBackgroundColor(UIColor::whiteColor());
    layer().setCornerRadius(7);
    setClipsToBounds(true);

    const CGFloat textWidth = boxWidth - 2 * padding;
    CGFloat y = 20;
    if (title_) {
        titleLabel_ = UILabel::create();
        titleLabel_->setText(*title_);
        titleLabel_->setFont(UIFont::boldSystemFontOfSize(17));
        titleLabel_->setTextAlignment(NSTextAlignmentCenter);
        titleLabel_->setNumberOfLines(0);
        const CGFloat height = titleLabel_->sizeThatFits({ textWidth, CGFLOAT_MAX_VALUE }).height;
        titleLabel_->setFrame(CGRectMake(padding, y, textWidth, height));
        addSubview(titleLabel_);
        y += height + 4;
    }
    if (message_) {
        messageLabel_ = UILabel::create();
        messageLabel_->setText(*message_);
        messageLabel_->setFont(UIFont::systemFontOfSize(13));
        messageLabel_->setTextAlignment(NSTextAlignmentCenter);
        messageLabel_->setNumberOfLines(0);
        const CGFloat height = messageLabel_->sizeThatFits({ textWidth, CGFLOAT_MAX_VALUE }).height;
        messageLabel_->setFrame(CGRectMake(padding, y, textWidth, height));
        addSubview(messageLabel_);
        y += height;
    }
    y += 20;

    std::weak_ptr<UIAlertView> weakAlert = sharedAs<UIAlertView>();
    for (long i = 0; i < numberOfButtons(); ++i) {
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setTitle(buttonTitles_[static_cast<std::size_t>(i)], UIControlStateNormal);
        button->setTitleColor(UIColor::rgb255(0, 122, 255), UIControlStateNormal);
        button->setTitleColor(UIColor::rgb255(0, 122, 255).colorWithAlphaComponent(0.2), UIControlStateHighlighted);
        button->titleLabel()->setFont(
            i == cancelButtonIndex_ ? UIFont::boldSystemFontOfSize(17) : UIFont::systemFontOfSize(17));
        button->addTarget(
            [weakAlert, i](const std::shared_ptr<UIControl>&) {
                if (auto alert = weakAlert.lock())
                    alert->clickButtonAtIndex(i);
            },
            UIControlEventTouchUpInside);
        addSubview(button);
        buttons_.push_back(button);
    }
    // Two buttons stand side by side (by index); more stand one above the other, cancel last.
    if (buttons_.size() == 2) {
        buttons_[0]->setFrame(CGRectMake(0, y, boxWidth / 2, buttonHeight));
        buttons_[1]->setFrame(CGRectMake(boxWidth / 2, y, boxWidth / 2, buttonHeight));
        y += buttonHeight;
    } else {
        for (long i = 0; i < numberOfButtons(); ++i) {
            if (i == cancelButtonIndex_)
                continue;
            buttons_[static_cast<std::size_t>(i)]->setFrame(CGRectMake(0, y, boxWidth, buttonHeight));
            y += buttonHeight;
        }
        if (cancelButtonIndex_ >= 0) {
            buttons_[static_cast<std::size_t>(cancelButtonIndex_)]->setFrame(CGRectMake(0, y, boxWidth, buttonHeight));
            y += buttonHeight;
        }
    }
    const CGRect area = dimming_ ? dimming_->bounds() : UIScreen::mainScreen().bounds();
    setFrame(CGRectMake((area.size.width - boxWidth) / 2, (area.size.height - y) / 2, boxWidth, y));
}

void UIAlertView::dismissWithClickedButtonIndex(long buttonIndex, bool)
{
    auto& queue = alertQueue();
    const auto self = sharedAs<UIAlertView>();
    if (std::find(queue.begin(), queue.end(), self) == queue.end())
        return;
    const bool wasOnScreen = isVisible();
    if (auto delegate = delegate_.lock())
        delegate->alertViewWillDismissWithButtonIndex(self, buttonIndex);
    // The delegate may have dismissed the alert itself meanwhile.
    auto it = std::find(queue.begin(), queue.end(), self);
    if (it == queue.end())
        return;
    queue.erase(it);
    takeOffScreen();
    if (auto delegate = delegate_.lock())
        delegate->alertViewDidDismissWithButtonIndex(self, buttonIndex);
    if (wasOnScreen && !queue.empty() && !queue.front()->isVisible())
        queue.front()->present();
}

void UIAlertView::clickButtonAtIndex(long buttonIndex)
{
    if (!isVisible() || buttonIndex < 0 || buttonIndex >= numberOfButtons())
        return;
    const auto self = sharedAs<UIAlertView>();
    if (auto delegate = delegate_.lock())
        delegate->alertViewClickedButtonAtIndex(self, buttonIndex);
    dismissWithClickedButtonIndex(buttonIndex, true);
}

std::shared_ptr<UIAlertView> UIAlertView::visibleAlert()
{
    const auto& queue = alertQueue();
    return !queue.empty() && queue.front()->isVisible() ? queue.front() : nullptr;
}

std::vector<std::shared_ptr<UIAlertView>> UIAlertView::queuedAlerts() { return alertQueue(); }

void UIAlertView::takeOffScreen()
{
    if (auto dimming = std::move(dimming_)) {
        removeFromSuperview();
        dimming->removeFromSuperview();
    }
    owner_.reset();
}

void UIAlertView::dismissAlertsOf(Process& process)
{
    auto& queue = alertQueue();
    const bool frontEnded = !queue.empty() && queue.front()->owner_.lock().get() == &process;
    std::vector<std::shared_ptr<UIAlertView>> ended;
    std::erase_if(queue, [&](const auto& alert) {
        if (alert->owner_.lock().get() != &process)
            return false;
        ended.push_back(alert);
        return true;
    });
    for (const auto& alert : ended)
        alert->takeOffScreen();
    // The next alert in line comes up as the application that showed it.
    if (frontEnded && !queue.empty() && !queue.front()->isVisible()) {
        const auto next = queue.front();
        Process::Scope scope(next->owner_.lock());
        next->present();
    }
}

void UIAlertView::resetForTesting()
{
    auto queue = std::exchange(alertQueue(), {});
    for (const auto& alert : queue)
        alert->takeOffScreen();
}

} // namespace platform
