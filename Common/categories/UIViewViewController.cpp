/*
 * One function walks the superview chain and returns the first superview whose next responder is a
 * view controller, or null when the chain ends without one.
 */
#include "Common/categories/UIViewViewController.h"

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

namespace UIViewViewController {

std::shared_ptr<platform::UIViewController> viewController(const platform::UIView& view)
{
    for (auto next = view.superview(); next; next = next->superview()) {
        if (auto controller = std::dynamic_pointer_cast<platform::UIViewController>(next->nextResponder()))
            return controller;
    }
    return nullptr;
}

} // namespace UIViewViewController
