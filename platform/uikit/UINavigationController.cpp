#include "platform/uikit/UINavigationController.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIAnimationRegistry.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UITabBarController.h"

#include <algorithm>

namespace platform {

struct UINavigationController::Transition {
    std::shared_ptr<UIViewController> from;
    std::shared_ptr<UIViewController> to;
    // Controllers that left the stack; they stay alive, and children, until the transition ends.
    std::vector<std::shared_ptr<UIViewController>> removed;
    bool animated = false;
    std::weak_ptr<CALayer> layer;
};

namespace {
constexpr const char* transitionKey = navigationTransitionKey;
} // namespace

std::shared_ptr<UINavigationController> UINavigationController::create(
    const std::shared_ptr<UIViewController>& rootViewController)
{
    std::shared_ptr<UINavigationController> controller(new UINavigationController());
    controller->initWithRootViewController(rootViewController);
    return controller;
}

void UINavigationController::initWithNibName(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle)
{
    UIViewController::initWithNibName(nibName, bundle);
    if (navigationBar_)
        return;
    const CGRect screen = UIScreen::mainScreen().bounds();
    navigationBar_ = UINavigationBar::create(
        CGRectMake(0, UIScreen::statusBarHeight, screen.size.width, UINavigationBar::barHeight));
    navigationBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    navigationBar_->setDelegate(std::static_pointer_cast<UINavigationBarDelegate>(sharedAs<UINavigationController>()));
}

void UINavigationController::initWithRootViewController(const std::shared_ptr<UIViewController>& rootViewController)
{
    initWithNibName({}, nullptr);
    if (rootViewController)
        setViewControllers({ rootViewController }, false);
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const
{
    return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const
{
    auto top = topViewController();
    if (top)
        if (auto presented = top->presentedViewController())
            return presented;
    return top;
}

void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& viewController, bool animated)
{
    if (!viewController || std::find(stack_.begin(), stack_.end(), viewController) != stack_.end()
        || viewController.get() == this)
        return;
    const auto self = sharedAs<UINavigationController>();
    finishTransitionNow();
    const auto from = topViewController();
    attachChild(viewController);
    stack_.push_back(viewController);
    showTopViewController(from, {}, animated);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated)
{
    if (stack_.size() < 2)
        return nullptr;
    auto popped = popAbove(stack_.size() - 2, animated);
    return popped.empty() ? nullptr : popped.back();
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::
    popToViewController(const std::shared_ptr<UIViewController>& viewController, bool animated)
{
    auto it = std::find(stack_.begin(), stack_.end(), viewController);
    if (!viewController || it == stack_.end())
        return {};
    return popAbove(static_cast<std::size_t>(it - stack_.begin()), animated);
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToRootViewControllerAnimated(bool animated)
{
    if (stack_.empty())
        return {};
    return popAbove(0, animated);
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popAbove(std::size_t index, bool animated)
{
    if (index + 1 >= stack_.size())
        return {};
    const auto self = sharedAs<UINavigationController>();
    finishTransitionNow();
    if (index + 1 >= stack_.size())
        return {};
    const auto from = topViewController();
    const auto firstPopped = stack_.begin() + static_cast<std::ptrdiff_t>(index + 1);
    std::vector<std::shared_ptr<UIViewController>> popped(firstPopped, stack_.end());
    stack_.resize(index + 1);
    showTopViewController(from, popped, animated);
    return popped;
}

void UINavigationController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> viewControllers,
    bool animated)
{
    const auto self = sharedAs<UINavigationController>();
    finishTransitionNow();
    std::vector<std::shared_ptr<UIViewController>> stack;
    for (auto& controller : viewControllers)
        if (controller && controller.get() != this && std::find(stack.begin(), stack.end(), controller) == stack.end())
            stack.push_back(std::move(controller));
    std::vector<std::shared_ptr<UIViewController>> removed;
    for (const auto& old : stack_)
        if (std::find(stack.begin(), stack.end(), old) == stack.end())
            removed.push_back(old);
    const auto from = topViewController();
    for (const auto& controller : stack)
        attachChild(controller);
    stack_ = std::move(stack);
    showTopViewController(from, std::move(removed), animated);
}

void UINavigationController::showTopViewController(const std::shared_ptr<UIViewController>& from,
    std::vector<std::shared_ptr<UIViewController>> removed, bool animated)
{
    FL_ASSERT_MAIN_THREAD();
    const auto self = sharedAs<UINavigationController>();
    const auto to = topViewController();
    std::vector<std::shared_ptr<UINavigationItem>> items;
    for (const auto& controller : stack_)
        items.push_back(controller->navigationItem());
    navigationBar_->setItems(std::move(items), animated);
    if (auto tabBarController = this->tabBarController())
        tabBarController->updateTabBarVisibility();

    if (from == to) {
        for (const auto& controller : removed)
            detachChild(controller);
        return;
    }
    // The coming screen's view loads before anyone hears of the transition, as on the platform.
    if (to && isViewLoaded())
        to->view();
    const bool onScreen = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    const bool animate = animated && appearance() == Appearance::Appeared;
    if (onScreen) {
        if (from)
            from->beginAppearanceTransition(false, animate);
        if (to)
            to->beginAppearanceTransition(true, animate);
    }
    if (auto delegate = delegate_.lock(); delegate && to)
        delegate->navigationControllerWillShowViewController(self, to, animate);
    if (isViewLoaded() && to) {
        // Frames are taken after the appearance calls, which may show or hide the bar.
        const auto toView = to->view();
        const CGRect frame = contentFrameForViewController(*to);
        toView->setFrame(frame);
        to->setBarOverlap(barOverlapForFrame(frame));
        ViewMoveScope moving(to);
        view()->insertSubviewBelowSubview(toView, navigationBar_);
    }

    auto transition = std::make_shared<Transition>();
    transition->from = from;
    transition->to = to;
    transition->removed = std::move(removed);
    transition->animated = animate;
    transition_ = transition;
    if (!animate || !isViewLoaded()) {
        finishTransitionNow();
        return;
    }
    transition->layer = view()->layerPtr();
    std::weak_ptr<UINavigationController> weakSelf = self;
    std::weak_ptr<Transition> weakTransition = transition;
    auto& registry = UIAnimationRegistry::shared();
    // Holds the controller weakly: one that has gone finishes nothing.
    auto group = registry.beginGroup([weakSelf, weakTransition](bool) {
        const auto controller = weakSelf.lock();
        const auto transition = weakTransition.lock();
        if (controller && transition && controller->transition_ == transition)
            controller->finishTransitionNow();
    });
    registry.addTrack(group, view()->layerPtr(), transitionKey, transitionDuration);
    registry.sealGroup(group);
}

void UINavigationController::finishTransitionNow()
{
    auto transition = std::move(transition_);
    if (!transition)
        return;
    const auto self = sharedAs<UINavigationController>();
    if (auto layer = transition->layer.lock())
        UIAnimationRegistry::shared().removeAnimation(*layer, transitionKey);
    const auto& from = transition->from;
    const auto& to = transition->to;
    if (from && from != topViewController() && from->isViewLoaded() && isViewLoaded()
        && from->view()->superview() == view()) {
        ViewMoveScope moving(from);
        from->view()->removeFromSuperview();
    }
    // Controllers that left the stack have lost their parent by the time they hear they are gone.
    for (const auto& controller : transition->removed)
        if (std::find(stack_.begin(), stack_.end(), controller) == stack_.end())
            detachChild(controller);
    if (from)
        from->endAppearanceTransition();
    if (auto delegate = delegate_.lock(); delegate && to)
        delegate->navigationControllerDidShowViewController(self, to, transition->animated);
    if (to)
        to->endAppearanceTransition();
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::childViewControllersForAppearance()
{
    finishTransitionNow();
    if (auto top = topViewController(); top && top->isViewLoaded())
        return { top };
    return {};
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    if (navigationBarHidden_ == hidden)
        return;
    navigationBarHidden_ = hidden;
    // The block runs within the call; `this` is alive throughout.
    if (animated && appearance() == Appearance::Appeared)
        UIView::animateWithDuration(hideShowBarDuration, [this] { layoutBarAndTop(); });
    else
        layoutBarAndTop();
}

CGRect UINavigationController::contentFrameForViewController(const UIViewController& viewController) const
{
    const CGRect bounds = isViewLoaded() ? const_cast<UINavigationController*>(this)->view()->bounds()
                                         : UIScreen::mainScreen().bounds();
    CGFloat top = 0;
    if (!navigationBarHidden_) {
        const bool underTop = (viewController.edgesForExtendedLayout() & UIRectEdgeTop)
            && (navigationBar_->isTranslucent() || viewController.extendedLayoutIncludesOpaqueBars());
        if (!underTop)
            top = UIScreen::statusBarHeight + UINavigationBar::barHeight;
    }
    CGFloat bottom = bounds.size.height;
    if (auto tabBarController = this->tabBarController()) {
        const auto& tabBar = tabBarController->tabBar();
        if (!tabBar->isHidden()) {
            const bool underBottom = (viewController.edgesForExtendedLayout() & UIRectEdgeBottom)
                && (tabBar->isTranslucent() || viewController.extendedLayoutIncludesOpaqueBars());
            if (!underBottom)
                bottom -= UITabBar::barHeight;
        }
    }
    return CGRectMake(0, top, bounds.size.width, std::max<CGFloat>(0, bottom - top));
}

UIEdgeInsets UINavigationController::barOverlapForFrame(const CGRect& frame) const
{
    UIEdgeInsets overlap;
    if (!navigationBarHidden_)
        overlap.top
            = std::max<CGFloat>(0, UIScreen::statusBarHeight + UINavigationBar::barHeight - CGRectGetMinY(frame));
    if (auto tabBarController = this->tabBarController(); tabBarController && !tabBarController->tabBar()->isHidden()) {
        const CGRect bounds = isViewLoaded() ? const_cast<UINavigationController*>(this)->view()->bounds()
                                             : UIScreen::mainScreen().bounds();
        overlap.bottom = std::max<CGFloat>(0, CGRectGetMaxY(frame) - (CGRectGetMaxY(bounds) - UITabBar::barHeight));
    }
    return overlap;
}

void UINavigationController::layoutBarAndTop()
{
    navigationBar_->setHidden(navigationBarHidden_);
    if (!isViewLoaded())
        return;
    const CGRect bounds = view()->bounds();
    navigationBar_->setFrame(CGRectMake(0, UIScreen::statusBarHeight, bounds.size.width, UINavigationBar::barHeight));
    if (auto top = topViewController(); top && top->isViewLoaded() && top->view()->superview() == view()) {
        const CGRect frame = contentFrameForViewController(*top);
        top->view()->setFrame(frame);
        top->setBarOverlap(barOverlapForFrame(frame));
    }
}

void UINavigationController::loadView()
{
    UIViewController::loadView();
    const auto container = view();
    container->addSubview(navigationBar_);
    if (auto top = topViewController()) {
        const auto topView = top->view();
        ViewMoveScope moving(top);
        container->insertSubviewBelowSubview(topView, navigationBar_);
    }
    layoutBarAndTop();
}

void UINavigationController::viewWillLayoutSubviews()
{
    UIViewController::viewWillLayoutSubviews();
    layoutBarAndTop();
}

std::shared_ptr<UITabBarItem> UINavigationController::tabBarItem()
{
    if (!hasOwnTabBarItem() && !stack_.empty())
        return stack_.front()->tabBarItem();
    return UIViewController::tabBarItem();
}

bool UINavigationController::navigationBarShouldPopItem(const std::shared_ptr<UINavigationBar>&,
    const std::shared_ptr<UINavigationItem>&)
{
    // The stack decides what the bar shows; the bar does not pop on its own.
    popViewControllerAnimated(true);
    return false;
}

} // namespace platform
