#pragma once

// The view controller that holds a view (the category UIView(ViewController)): walking up from the
// view's superview, the first next responder that is a view controller. The view's own next
// responder is not looked at, so a controller's root view answers the controller above it.

#include <memory>

namespace platform {
class UIView;
class UIViewController;
}

namespace UIViewViewController {

std::shared_ptr<platform::UIViewController> viewController(const platform::UIView& view);

} // namespace UIViewViewController
