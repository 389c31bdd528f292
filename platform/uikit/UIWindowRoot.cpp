// UIWindow: the root view controller, visibility and the key window.
#include "platform/uikit/UIWindow.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIViewController.h"

#include <algorithm>

namespace platform {

namespace {

// Windows hold no reference to each other; these lists forget windows that have gone.
struct WindowList {
    std::weak_ptr<UIWindow> key;
    std::vector<std::weak_ptr<UIWindow>> visible;
};

WindowList& windowList()
{
    static WindowList list;
    return list;
}

} // namespace

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller)
{
    FL_ASSERT_MAIN_THREAD();
    if (rootViewController_ == controller)
        return;
    // The appearance calls run the application's code, which may drop its references to either.
    const auto self = sharedAs<UIWindow>();
    const auto old = rootViewController_;
    // The new root's view loads before anyone hears of the switch, as on the platform.
    if (controller)
        controller->view();
    if (visible_) {
        if (old)
            old->beginAppearanceTransition(false, false);
        if (controller)
            controller->beginAppearanceTransition(true, false);
    }
    if (old && old->isViewLoaded() && old->view()->superview() == self)
        old->view()->removeFromSuperview();
    rootViewController_ = controller;
    if (controller) {
        const auto rootView = controller->view();
        rootView->setFrame(bounds());
        insertSubview(rootView, 0);
    }
    if (visible_) {
        if (old)
            old->endAppearanceTransition();
        if (controller)
            controller->endAppearanceTransition();
    }
}

void UIWindow::makeKeyAndVisible()
{
    const auto self = sharedAs<UIWindow>();
    makeKeyWindow();
    if (visible_)
        return;
    visible_ = true;
    auto& visible = windowList().visible;
    visible.erase(std::remove_if(visible.begin(), visible.end(), [](const auto& weak) { return weak.expired(); }),
        visible.end());
    visible.push_back(self);
    setHidden(false);
    if (auto root = rootViewController_) {
        root->beginAppearanceTransition(true, false);
        root->endAppearanceTransition();
    }
}

void UIWindow::makeKeyWindow() { windowList().key = sharedAs<UIWindow>(); }

bool UIWindow::isKeyWindow() const { return windowList().key.lock().get() == this; }

std::shared_ptr<UIWindow> UIWindow::keyWindow() { return windowList().key.lock(); }

std::vector<std::shared_ptr<UIWindow>> UIWindow::visibleWindows()
{
    std::vector<std::shared_ptr<UIWindow>> windows;
    for (const auto& weak : windowList().visible)
        if (auto window = weak.lock())
            windows.push_back(window);
    return windows;
}

} // namespace platform
