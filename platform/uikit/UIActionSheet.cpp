#include "platform/uikit/UIActionSheet.h"

#include "platform/dispatch/Process.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDimmingView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace platform {

namespace {

constexpr CGFloat margin = 8;
constexpr CGFloat sheetButtonHeight = 44;

std::vector<std::shared_ptr<UIActionSheet>>& sheetsOnScreen()
{
    static std::vector<std::shared_ptr<UIActionSheet>> sheets;
    return sheets;
}

} // namespace

std::shared_ptr<UIActionSheet> UIActionSheet::create(std::optional<std::string> title,
    std::weak_ptr<UIActionSheetDelegate> delegate, std::optional<std::string> cancelButtonTitle,
    std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles)
{
    std::shared_ptr<UIActionSheet> sheet(new UIActionSheet());
    sheet->initWithFrame(CGRectZero);
    sheet->title_ = std::move(title);
    sheet->delegate_ = std::move(delegate);
    if (destructiveButtonTitle) {
        sheet->buttonTitles_.push_back(*destructiveButtonTitle);
        sheet->destructiveButtonIndex_ = 0;
    }
    for (auto& other : otherButtonTitles)
        sheet->buttonTitles_.push_back(std::move(other));
    if (cancelButtonTitle) {
        sheet->buttonTitles_.push_back(*cancelButtonTitle);
        sheet->cancelButtonIndex_ = sheet->numberOfButtons() - 1;
    }
    return sheet;
}

long UIActionSheet::addButtonWithTitle(const std::string& title)
{
    buttonTitles_.push_back(title);
    return numberOfButtons() - 1;
}

std::optional<std::string> UIActionSheet::buttonTitleAtIndex(long buttonIndex) const
{
    if (buttonIndex < 0 || buttonIndex >= numberOfButtons())
        return std::nullopt;
    return buttonTitles_[static_cast<std::size_t>(buttonIndex)];
}

void UIActionSheet::setCancelButtonIndex(long index)
{
    cancelButtonIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
}

void UIActionSheet::setDestructiveButtonIndex(long index)
{
    destructiveButtonIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
}

long UIActionSheet::firstOtherButtonIndex() const
{
    for (long i = 0; i < numberOfButtons(); ++i)
        if (i != cancelButtonIndex_ && i != destructiveButtonIndex_)
            return i;
    return -1;
}

void UIActionSheet::showInView(const std::shared_ptr<UIView>& view)
{
    FL_ASSERT_MAIN_THREAD();
    const auto window = view ? view->window() : nullptr;
    if (!window || isVisible())
        return;
    const auto self = sharedAs<UIActionSheet>();
    if (auto delegate = delegate_.lock())
        delegate->willPresentActionSheet(self);
    build(window->bounds());
    dimming_ = UIDimmingView::showInWindow(window, self);
    // A tap on the dimmed area outside the sheet is the cancel button's.
    std::weak_ptr<UIActionSheet> weakSheet = self;
    dimming_->addGestureRecognizer(UITapGestureRecognizer::create([weakSheet](const auto& recognizer) {
        auto sheet = weakSheet.lock();
        if (!sheet || sheet->cancelButtonIndex() < 0)
            return;
        if (CGRectContainsPoint(sheet->bounds(), recognizer->locationInView(sheet)))
            return;
        sheet->clickButtonAtIndex(sheet->cancelButtonIndex());
    }));
    sheetsOnScreen().push_back(self);
    owner_ = Process::current();
    if (!owner_.expired()) {
        static std::once_flag registered;
        std::call_once(registered, [] { Process::addEndListener(&UIActionSheet::dismissSheetsOf); });
    }
    if (auto delegate = delegate_.lock())
        delegate->didPresentActionSheet(self);
}

void UIActionSheet::build(const CGRect& area)
{
    for (const auto& subview : std::vector<std::shared_ptr<UIView>>(subviews()))
        subview->removeFromSuperview();
    buttons_.clear();
    titleLabel_.reset();
    const CGFloat width = area.size.width - 2 * margin;
    std::weak_ptr<UIActionSheet> weakSheet = sharedAs<UIActionSheet>();
    for (long i = 0; i < numberOfButtons(); ++i) {
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setTitle(buttonTitles_[static_cast<std::size_t>(i)], UIControlStateNormal);
        const UIColor color
            = i == destructiveButtonIndex_ ? UIColor::rgb255(255, 59, 48) : UIColor::rgb255(0, 122, 255);
        button->setTitleColor(color, UIControlStateNormal);
        button->setTitleColor(color.colorWithAlphaComponent(0.2), UIControlStateHighlighted);
        button->titleLabel()->setFont(
            i == cancelButtonIndex_ ? UIFont::boldSystemFontOfSize(20) : UIFont::systemFontOfSize(20));
        button->setBackgroundColor(UIColor::whiteColor());
        button->addTarget(
            [weakSheet, i](const std::shared_ptr<UIControl>&) {
                if (auto sheet = weakSheet.lock())
                    sheet->clickButtonAtIndex(i);
            },
            UIControlEventTouchUpInside);
        buttons_.push_back(button);
    }
    // From the top: the title, the buttons in index order except cancel, then the cancel button
    // apart, all in a column 8 points from the window's edges.
    CGFloat y = 0;
    if (title_) {
        titleLabel_ = UILabel::create();
        titleLabel_->setText(*title_);
        titleLabel_->setFont(UIFont::systemFontOfSize(13));
        titleLabel_->setTextColor(UIColor::rgb255(143, 143, 143));
        titleLabel_->setTextAlignment(NSTextAlignmentCenter);
        titleLabel_->setNumberOfLines(0);
        titleLabel_->setBackgroundColor(UIColor::whiteColor());
        const CGFloat height = titleLabel_->sizeThatFits({ width - 2 * margin, CGFLOAT_MAX_VALUE }).height + 2 * 14;
        titleLabel_->setFrame(CGRectMake(0, y, width, height));
        addSubview(titleLabel_);
        y += height;
    }
    for (long i = 0; i < numberOfButtons(); ++i) {
        if (i == cancelButtonIndex_)
            continue;
        buttons_[static_cast<std::size_t>(i)]->setFrame(CGRectMake(0, y, width, sheetButtonHeight));
        addSubview(buttons_[static_cast<std::size_t>(i)]);
        y += sheetButtonHeight;
    }
    if (cancelButtonIndex_ >= 0) {
        y += margin;
        buttons_[static_cast<std::size_t>(cancelButtonIndex_)]->setFrame(CGRectMake(0, y, width, sheetButtonHeight));
        addSubview(buttons_[static_cast<std::size_t>(cancelButtonIndex_)]);
        y += sheetButtonHeight;
    }
    layer().setCornerRadius(4);
    setFrame(CGRectMake(area.origin.x + margin, area.origin.y + area.size.height - y - margin, width, y));
}

void UIActionSheet::dismissWithClickedButtonIndex(long buttonIndex, bool)
{
    if (!isVisible())
        return;
    const auto self = sharedAs<UIActionSheet>();
    if (auto delegate = delegate_.lock())
        delegate->actionSheetWillDismissWithButtonIndex(self, buttonIndex);
    // The delegate may have dismissed the sheet itself meanwhile.
    if (!isVisible())
        return;
    takeOffScreen();
    if (auto delegate = delegate_.lock())
        delegate->actionSheetDidDismissWithButtonIndex(self, buttonIndex);
}

void UIActionSheet::clickButtonAtIndex(long buttonIndex)
{
    if (!isVisible() || buttonIndex < 0 || buttonIndex >= numberOfButtons())
        return;
    const auto self = sharedAs<UIActionSheet>();
    if (auto delegate = delegate_.lock())
        delegate->actionSheetClickedButtonAtIndex(self, buttonIndex);
    dismissWithClickedButtonIndex(buttonIndex, true);
}

void UIActionSheet::takeOffScreen()
{
    const auto self = sharedAs<UIActionSheet>();
    auto& sheets = sheetsOnScreen();
    sheets.erase(std::remove(sheets.begin(), sheets.end(), self), sheets.end());
    if (auto dimming = std::move(dimming_)) {
        removeFromSuperview();
        dimming->removeFromSuperview();
    }
    owner_.reset();
}

void UIActionSheet::dismissSheetsOf(Process& process)
{
    std::vector<std::shared_ptr<UIActionSheet>> ended;
    for (const auto& sheet : sheetsOnScreen())
        if (sheet->owner_.lock().get() == &process)
            ended.push_back(sheet);
    for (const auto& sheet : ended)
        sheet->takeOffScreen();
}

std::vector<std::shared_ptr<UIActionSheet>> UIActionSheet::visibleSheets() { return sheetsOnScreen(); }

void UIActionSheet::resetForTesting()
{
    for (const auto& sheet : std::vector<std::shared_ptr<UIActionSheet>>(sheetsOnScreen()))
        sheet->takeOffScreen();
}

} // namespace platform
