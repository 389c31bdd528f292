#include "platform/uikit/UITabBarController.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBarItem.h"

#include <algorithm>
#include <utility>

namespace platform {

std::shared_ptr<UITabBarController> UITabBarController::create()
{
    std::shared_ptr<UITabBarController> controller(new UITabBarController());
    controller->initWithNibName({}, nullptr);
    return controller;
}

void UITabBarController::initWithNibName(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle)
{
    UIViewController::initWithNibName(nibName, bundle);
    if (tabBar_)
        return;
    const CGRect screen = UIScreen::mainScreen().bounds();
    tabBar_ = UITabBar::create(
        CGRectMake(0, screen.size.height - UITabBar::barHeight, screen.size.width, UITabBar::barHeight));
    tabBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    tabBar_->setDelegate(std::static_pointer_cast<UITabBarDelegate>(sharedAs<UITabBarController>()));
}

void UITabBarController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> viewControllers)
{
    setViewControllers(std::move(viewControllers), false);
}

void UITabBarController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> viewControllers, bool)
{
    const auto self = sharedAs<UITabBarController>();
    std::vector<std::shared_ptr<UIViewController>> controllers;
    for (auto& controller : viewControllers)
        if (controller && controller.get() != this
            && std::find(controllers.begin(), controllers.end(), controller) == controllers.end())
            controllers.push_back(std::move(controller));
    const auto previous = selectedViewController();
    // The old list stays alive until the switch below has told the controller that leaves.
    const auto oldControllers = std::exchange(viewControllers_, controllers);
    for (const auto& controller : viewControllers_)
        attachChild(controller);
    tabBarItemsDidChange();
    unsigned long index = NSNotFound;
    if (!viewControllers_.empty())
        index = selectedIndex_ < viewControllers_.size() ? selectedIndex_ : 0;
    selectedIndex_ = NSNotFound;
    // Switch from what showed before to the new selection.
    const auto next = index == NSNotFound ? nullptr : viewControllers_[index];
    selectedIndex_ = index;
    if (previous != next) {
        const bool onScreen = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
        if (onScreen && previous)
            previous->beginAppearanceTransition(false, false);
        if (onScreen && next)
            next->beginAppearanceTransition(true, false);
        if (previous && previous->isViewLoaded() && isViewLoaded() && previous->view()->superview() == view()) {
            ViewMoveScope moving(previous);
            previous->view()->removeFromSuperview();
        }
        installSelectedView();
        if (onScreen && previous)
            previous->endAppearanceTransition();
        if (onScreen && next)
            next->endAppearanceTransition();
    }
    for (const auto& old : oldControllers)
        if (std::find(viewControllers_.begin(), viewControllers_.end(), old) == viewControllers_.end())
            detachChild(old);
    tabBar_->setSelectedItem(next ? next->tabBarItem() : nullptr);
    updateTabBarVisibility();
}

std::shared_ptr<UIViewController> UITabBarController::selectedViewController() const
{
    return selectedIndex_ < viewControllers_.size() ? viewControllers_[selectedIndex_] : nullptr;
}

void UITabBarController::setSelectedIndex(unsigned long index)
{
    if (index >= viewControllers_.size())
        return;
    select(index);
}

void UITabBarController::setSelectedViewController(const std::shared_ptr<UIViewController>& viewController)
{
    auto it = std::find(viewControllers_.begin(), viewControllers_.end(), viewController);
    if (it != viewControllers_.end())
        select(static_cast<unsigned long>(it - viewControllers_.begin()));
}

void UITabBarController::select(unsigned long index)
{
    FL_ASSERT_MAIN_THREAD();
    const auto self = sharedAs<UITabBarController>();
    const auto from = selectedViewController();
    selectedIndex_ = index;
    const auto to = selectedViewController();
    tabBar_->setSelectedItem(to ? to->tabBarItem() : nullptr);
    updateTabBarVisibility();
    if (from == to)
        return;
    if (to && isViewLoaded())
        to->view();
    const bool onScreen = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    if (onScreen) {
        if (from)
            from->beginAppearanceTransition(false, false);
        if (to)
            to->beginAppearanceTransition(true, false);
    }
    if (from && from->isViewLoaded() && isViewLoaded() && from->view()->superview() == view()) {
        ViewMoveScope moving(from);
        from->view()->removeFromSuperview();
    }
    installSelectedView();
    if (onScreen) {
        if (from)
            from->endAppearanceTransition();
        if (to)
            to->endAppearanceTransition();
    }
}

void UITabBarController::installSelectedView()
{
    const auto selected = selectedViewController();
    if (!selected || !isViewLoaded())
        return;
    const auto selectedView = selected->view();
    const CGRect frame = contentFrameForViewController(*selected);
    selectedView->setFrame(frame);
    if (!dynamic_cast<const UINavigationController*>(selected.get()))
        selected->setBarOverlap(barOverlapForFrame(frame));
    if (selectedView->superview() == view())
        return;
    ViewMoveScope moving(selected);
    view()->insertSubviewBelowSubview(selectedView, tabBar_);
}

void UITabBarController::updateTabBarVisibility()
{
    bool hidden = false;
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(selectedViewController())) {
        const auto& stack = navigation->viewControllers();
        hidden = std::any_of(stack.begin() + (stack.empty() ? 0 : 1), stack.end(),
            [](const auto& controller) { return controller->hidesBottomBarWhenPushed(); });
    }
    if (tabBar_->isHidden() == hidden)
        return;
    tabBar_->setHidden(hidden);
    layoutChildren();
}

void UITabBarController::tabBarItemsDidChange()
{
    std::vector<std::shared_ptr<UITabBarItem>> items;
    for (const auto& controller : viewControllers_)
        items.push_back(controller->tabBarItem());
    tabBar_->setItems(std::move(items));
    if (auto selected = selectedViewController())
        tabBar_->setSelectedItem(selected->tabBarItem());
}

CGRect UITabBarController::contentFrameForViewController(const UIViewController& viewController) const
{
    const CGRect bounds
        = isViewLoaded() ? const_cast<UITabBarController*>(this)->view()->bounds() : UIScreen::mainScreen().bounds();
    if (dynamic_cast<const UINavigationController*>(&viewController) || tabBar_->isHidden())
        return bounds;
    const bool underBottom = (viewController.edgesForExtendedLayout() & UIRectEdgeBottom)
        && (tabBar_->isTranslucent() || viewController.extendedLayoutIncludesOpaqueBars());
    if (underBottom)
        return bounds;
    return CGRectMake(0, 0, bounds.size.width, std::max<CGFloat>(0, bounds.size.height - UITabBar::barHeight));
}

UIEdgeInsets UITabBarController::barOverlapForFrame(const CGRect& frame) const
{
    // A navigation controller works out its children's overlap itself.
    if (tabBar_->isHidden())
        return {};
    const CGRect bounds
        = isViewLoaded() ? const_cast<UITabBarController*>(this)->view()->bounds() : UIScreen::mainScreen().bounds();
    return { 0, 0, std::max<CGFloat>(0, CGRectGetMaxY(frame) - (CGRectGetMaxY(bounds) - UITabBar::barHeight)), 0 };
}

void UITabBarController::layoutChildren()
{
    if (!isViewLoaded())
        return;
    const CGRect bounds = view()->bounds();
    tabBar_->setFrame(CGRectMake(0, bounds.size.height - UITabBar::barHeight, bounds.size.width, UITabBar::barHeight));
    const auto selected = selectedViewController();
    if (!selected || !selected->isViewLoaded() || selected->view()->superview() != view())
        return;
    const CGRect frame = contentFrameForViewController(*selected);
    selected->view()->setFrame(frame);
    if (!dynamic_cast<const UINavigationController*>(selected.get()))
        selected->setBarOverlap(barOverlapForFrame(frame));
    // A navigation controller lays its top screen out against the tab bar.
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(selected))
        navigation->viewWillLayoutSubviews();
}

void UITabBarController::loadView()
{
    UIViewController::loadView();
    view()->addSubview(tabBar_);
    installSelectedView();
    layoutChildren();
}

void UITabBarController::viewWillLayoutSubviews()
{
    UIViewController::viewWillLayoutSubviews();
    layoutChildren();
}

std::vector<std::shared_ptr<UIViewController>> UITabBarController::childViewControllersForAppearance()
{
    if (auto selected = selectedViewController(); selected && selected->isViewLoaded())
        return { selected };
    return {};
}

void UITabBarController::tabBarDidSelectItem(const std::shared_ptr<UITabBar>&,
    const std::shared_ptr<UITabBarItem>& item)
{
    const auto self = sharedAs<UITabBarController>();
    auto it = std::find_if(viewControllers_.begin(), viewControllers_.end(),
        [&](const auto& controller) { return controller->tabBarItem() == item; });
    if (it == viewControllers_.end())
        return;
    const auto controller = *it;
    const auto index = static_cast<unsigned long>(it - viewControllers_.begin());
    const auto delegate = delegate_.lock();
    if (delegate && !delegate->tabBarControllerShouldSelectViewController(self, controller))
        return;
    if (index == selectedIndex_) {
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller))
            navigation->popToRootViewControllerAnimated(true);
    } else {
        select(index);
    }
    if (delegate)
        delegate->tabBarControllerDidSelectViewController(self, controller);
}

} // namespace platform
