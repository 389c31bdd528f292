#pragma once

// What every screen shares (the category UIViewController(HVK)): the click report, the standard
// back button and search button of the navigation bar, the pop, and the screen's own class name.
//
// The bar buttons hold the controller weakly (its navigation item owns them) and send their action
// only while it lives. Main thread only.

#include <functional>
#include <memory>
#include <string>

namespace platform {
class UIViewController;
} // namespace platform

namespace UIViewControllerHVK {

using Action = std::function<void(platform::UIViewController& controller)>;

// Fetches the shared records (which resets them), fills the click record's current page, target
// page and event id, and hands it to the analytics library with no parameters.
void QHMAClickWithID(const platform::UIViewController& controller, const std::string& eventID,
    const std::string& curPage, const std::string& toPage);

// The left item: a 44 by 44 custom button with the back images, sending `action` on touch-up-inside.
void setLeftBarItemWithAction(const std::shared_ptr<platform::UIViewController>& controller, Action action);
// The left item popping the controller.
void setLeftBarItem(const std::shared_ptr<platform::UIViewController>& controller);
// The right item: a 35 by 35 custom button with the search images at x 35.
void setRightBarItemForSearch(const std::shared_ptr<platform::UIViewController>& controller, Action action);
// Pops the controller's navigation controller, animated.
void commonPop(platform::UIViewController& controller);

std::string getCurrentVCName(const platform::UIViewController& controller);
// "" outside a navigation controller (or with an empty stack), "root" on a stack of one, else the
// class name of the controller on top of the stack.
std::string getPreviousVCName(const platform::UIViewController& controller);

} // namespace UIViewControllerHVK
