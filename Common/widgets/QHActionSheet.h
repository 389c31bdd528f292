#pragma once

// The platform's action sheet with a block per button instead of a delegate. The feedback screen
// offers the camera and the album with it.
//
//   auto sheet = QHActionSheet::actionSheetWithTitle(std::nullopt);
//   sheet->addButtonWithTitle("拍照", [weak] { ... });
//   sheet->addButtonWithTitle("从相册选择", [weak] { ... });
//   sheet->showInView(window);
//
// A shown sheet is kept in the process's list of sheets on screen until one of its buttons is
// chosen, so the caller need not keep it; the choice runs the button's block and then lets the
// sheet go, after its own delegate call has returned. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIActionSheet.h"

class QHActionSheet : public platform::UIActionSheetDelegate, public std::enable_shared_from_this<QHActionSheet> {
public:
    using Action = std::function<void()>;

    // -[QHActionSheet initWithTitle:cancelButtonTitle:cancelAction:destructiveButtonTitle:destructiveAction:]
    static std::shared_ptr<QHActionSheet> initWithTitle(std::optional<std::string> title,
        std::optional<std::string> cancelButtonTitle, Action cancelAction,
        std::optional<std::string> destructiveButtonTitle, Action destructiveAction);
    // The cancel button "取消" with no block, and no destructive button.
    static std::shared_ptr<QHActionSheet> actionSheetWithTitle(std::optional<std::string> title);

    QHActionSheet(const QHActionSheet&) = delete;
    QHActionSheet& operator=(const QHActionSheet&) = delete;

    // An empty action: the button does nothing when chosen.
    void addButtonWithTitle(const std::string& title, Action action);
    void showInView(const std::shared_ptr<platform::UIView>& view);

    void actionSheetClickedButtonAtIndex(const std::shared_ptr<platform::UIActionSheet>& actionSheet,
        long buttonIndex) override;

    const std::optional<std::string>& title() const { return title_; }
    const std::vector<std::string>& buttonTitleArray() const { return buttonTitleArray_; }
    // The sheets shown and not yet chosen from, in the order shown.
    static std::vector<std::shared_ptr<QHActionSheet>> sheetsOnScreen();

private:
    QHActionSheet() = default;

    std::vector<std::string> buttonTitleArray_;
    std::vector<Action> buttonActionBlockArray_;
    std::optional<std::string> cancelButtonTitle_;
    Action cancelAction_;
    std::optional<std::string> destructiveButtonTitle_;
    Action destructiveAction_;
    std::optional<std::string> title_;
};
