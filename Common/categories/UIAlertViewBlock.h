#pragma once

// Alerts whose button press is answered by a block (the category UIAlertView(block)). The caller
// makes the alert, adds its buttons, registers the block and shows it:
//
//   auto alert = UIAlertViewBlock::alertWithTitle("发现新版本", notes);
//   alert->addButtonWithTitle("取消");
//   alert->addButtonWithTitle("更新");
//   UIAlertViewBlock::handleBlock(alert, [](long index, const std::string& title) { ... });
//   alert->show();
//
// Each alert keeps its own block, so alerts waiting at the same time answer with their own
// handlers. A block runs at most once, on the first press, and is dropped with its alert. The
// blocks are held by one delegate object that every block alert of the application's process
// shares (as the alert class itself is their delegate); an alert is held weakly there, and the
// blocks go with the process. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class UIAlertView;
} // namespace platform

namespace UIAlertViewBlock {

using Block = std::function<void(long buttonIndex, const std::string& buttonTitle)>;

// Shows an alert with one cancel button and no delegate.
void showWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& message,
    const std::string& cancelButtonTitle);
// An alert without buttons whose delegate answers through the registered block; not shown.
std::shared_ptr<platform::UIAlertView> alertWithTitle(const std::optional<std::string>& title,
    const std::optional<std::string>& message);
// Registers the block of an alert made by alertWithTitle; ignored for any other alert or an empty
// block. A second registration replaces the alert's first block.
void handleBlock(const std::shared_ptr<platform::UIAlertView>& alert, Block block);

} // namespace UIAlertViewBlock
