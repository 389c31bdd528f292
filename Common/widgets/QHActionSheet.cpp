/*
 * Collects titles and blocks, builds a system action sheet from them in showInView, and maps the
 * clicked index back to the right block. A process-wide list keeps each shown sheet alive while
 * the system sheet is up, since the system sheet holds it only weakly as its delegate. The click
 * handler runs the block and then takes the sheet out of that list.
 */
#include "Common/widgets/QHActionSheet.h"

#include <algorithm>

#include "platform/foundation/ApplicationContext.h"

namespace {

// The class-wide list of sheets on screen, one per application process.
struct QHActionSheetsOnScreen {
    std::vector<std::shared_ptr<QHActionSheet>> sheets;
};

std::shared_ptr<QHActionSheetsOnScreen> actionSheetsOnScreen()
{
    return platform::ApplicationContext::current()->shared<QHActionSheetsOnScreen>(
        [] { return std::make_shared<QHActionSheetsOnScreen>(); });
}

} // namespace

std::shared_ptr<QHActionSheet> QHActionSheet::initWithTitle(std::optional<std::string> title,
    std::optional<std::string> cancelButtonTitle, Action cancelAction,
    std::optional<std::string> destructiveButtonTitle, Action destructiveAction)
{
    // Makes sure the shared list exists before any sheet does; the returned pointer is not kept.
    actionSheetsOnScreen();
    std::shared_ptr<QHActionSheet> sheet(new QHActionSheet());
    sheet->title_ = std::move(title);
    sheet->cancelButtonTitle_ = std::move(cancelButtonTitle);
    sheet->cancelAction_ = std::move(cancelAction);
    sheet->destructiveButtonTitle_ = std::move(destructiveButtonTitle);
    sheet->destructiveAction_ = std::move(destructiveAction);
    return sheet;
}

std::shared_ptr<QHActionSheet> QHActionSheet::actionSheetWithTitle(std::optional<std::string> title)
{
    return initWithTitle(std::move(title), "取消", {}, std::nullopt, {});
}

void QHActionSheet::addButtonWithTitle(const std::string& title, Action action)
{
    buttonTitleArray_.push_back(title);
    buttonActionBlockArray_.push_back(std::move(action));
}

void QHActionSheet::showInView(const std::shared_ptr<platform::UIView>& view)
{
    actionSheetsOnScreen()->sheets.push_back(shared_from_this());
    auto sheet = platform::UIActionSheet::create(title_, weak_from_this(), std::nullopt, std::nullopt, {});
    // Buttons are added in this order: the destructive one, then the custom ones, then cancel. The
    // click handler's index arithmetic relies on this order.
    if (destructiveButtonTitle_)
        sheet->setDestructiveButtonIndex(sheet->addButtonWithTitle(*destructiveButtonTitle_));
    for (const auto& title : buttonTitleArray_)
        sheet->addButtonWithTitle(title);
    if (cancelButtonTitle_)
        sheet->setCancelButtonIndex(sheet->addButtonWithTitle(*cancelButtonTitle_));
    sheet->showInView(view);
}

void QHActionSheet::actionSheetClickedButtonAtIndex(const std::shared_ptr<platform::UIActionSheet>& actionSheet,
    long buttonIndex)
{
    // Leaving the list below may drop the last reference to this sheet; it lives until the call
    // returns.
    const auto protector = shared_from_this();
    if (buttonIndex == actionSheet->cancelButtonIndex()) {
        if (cancelAction_)
            cancelAction_();
    } else if (buttonIndex == actionSheet->destructiveButtonIndex()) {
        if (destructiveAction_)
            destructiveAction_();
    } else {
        // Example: with a destructive button, two custom buttons and cancel, the indices are 0, 1,
        // 2 and 3, so index 2 maps to the second custom action. Without a destructive button no
        // offset is taken.
        const long index = buttonIndex - (actionSheet->destructiveButtonIndex() >= 0 ? 1 : 0);
        if (index >= 0 && static_cast<std::size_t>(index) < buttonActionBlockArray_.size()) {
            const auto action = buttonActionBlockArray_[static_cast<std::size_t>(index)];
            if (action)
                action();
        }
    }
    // Clearing the delegate stops further calls from this system sheet into a sheet that is about
    // to leave the list.
    actionSheet->setDelegate({});
    auto& sheets = actionSheetsOnScreen()->sheets;
    // Only the first matching entry is removed, so a sheet shown twice stays listed once more.
    if (auto found = std::find(sheets.begin(), sheets.end(), protector); found != sheets.end())
        sheets.erase(found);
}

// Returns a copy, which later shows and clicks do not change.
std::vector<std::shared_ptr<QHActionSheet>> QHActionSheet::sheetsOnScreen() { return actionSheetsOnScreen()->sheets; }
