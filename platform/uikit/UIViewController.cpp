#include "platform/uikit/UIViewController.h"

#include "platform/dispatch/Process.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

struct ViewDidAppearHookSlot {
    UIViewController::ViewDidAppearHook hook;
};

// The hook of the current process, which ends with it; outside any process, one for the program.
UIViewController::ViewDidAppearHook& viewDidAppearHook()
{
    if (const auto process = Process::current())
        return process->shared<ViewDidAppearHookSlot>([] { return std::make_shared<ViewDidAppearHookSlot>(); })->hook;
    static ViewDidAppearHookSlot outsideProcesses;
    return outsideProcesses.hook;
}

} // namespace

std::shared_ptr<UIViewController> UIViewController::create()
{
    std::shared_ptr<UIViewController> controller(new UIViewController());
    controller->initWithNibName({}, nullptr);
    return controller;
}

UIViewController::~UIViewController()
{
    // The view may outlive its controller (a caller still holds it); it must not name a dead one.
    if (view_)
        view_->setViewDelegate({});
}

void UIViewController::initWithNibName(const std::string&, const std::shared_ptr<NSBundle>&) { }

std::shared_ptr<UIView> UIViewController::view()
{
    FL_ASSERT_MAIN_THREAD();
    if (view_ || loadingView_)
        return view_;
    // loadView and viewDidLoad may drop the last outside reference to this controller.
    const auto self = sharedAs<UIViewController>();
    loadingView_ = true;
    loadView();
    if (!view_)
        setView(UIView::create(UIScreen::mainScreen().bounds()));
    loadingView_ = false;
    viewDidLoad();
    return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view)
{
    if (view_ == view)
        return;
    if (view_)
        view_->setViewDelegate({});
    view_ = std::move(view);
    if (view_)
        view_->setViewDelegate(weak_from_this());
}

void UIViewController::loadView()
{
    auto view = UIView::create(UIScreen::mainScreen().bounds());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(std::move(view));
}

void UIViewController::viewWillAppear(bool) { }

void UIViewController::viewDidAppear(bool animated)
{
    // The hook may replace itself while it runs; call a copy.
    const ViewDidAppearHook hook = viewDidAppearHook();
    if (hook)
        hook(*this, animated, [] {});
}

void UIViewController::viewWillDisappear(bool) { }

void UIViewController::viewDidDisappear(bool) { }

UIViewController::ViewDidAppearHook UIViewController::setViewDidAppearHook(ViewDidAppearHook hook)
{
    return std::exchange(viewDidAppearHook(), std::move(hook));
}

void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated)
{
    if (isAppearing && (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared))
        return;
    if (!isAppearing && (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared))
        return;
    // The calls below run the application's code, which may drop the last reference to this one.
    const auto self = sharedAs<UIViewController>();
    if (isAppearing)
        view();
    appearance_ = isAppearing ? Appearance::Appearing : Appearance::Disappearing;
    appearanceAnimated_ = animated;
    if (isAppearing)
        viewWillAppear(animated);
    else
        viewWillDisappear(animated);
    forwardAppearance(true, isAppearing, animated);
}

void UIViewController::endAppearanceTransition()
{
    if (appearance_ != Appearance::Appearing && appearance_ != Appearance::Disappearing)
        return;
    const auto self = sharedAs<UIViewController>();
    const bool isAppearing = appearance_ == Appearance::Appearing;
    appearance_ = isAppearing ? Appearance::Appeared : Appearance::Disappeared;
    if (isAppearing)
        viewDidAppear(appearanceAnimated_);
    else
        viewDidDisappear(appearanceAnimated_);
    forwardAppearance(false, isAppearing, appearanceAnimated_);
}

void UIViewController::forwardAppearance(bool begin, bool isAppearing, bool animated)
{
    if (!shouldAutomaticallyForwardAppearanceMethods())
        return;
    for (const auto& child : childViewControllersForAppearance()) {
        if (begin) {
            child->beginAppearanceTransition(isAppearing, animated);
            continue;
        }
        const auto expected = isAppearing ? Appearance::Appearing : Appearance::Disappearing;
        if (child->appearance_ == expected)
            child->endAppearanceTransition();
    }
}

std::vector<std::shared_ptr<UIViewController>> UIViewController::childViewControllersForAppearance()
{
    std::vector<std::shared_ptr<UIViewController>> shown;
    if (!view_)
        return shown;
    for (const auto& child : children_)
        if (child->view_ && child->view_->isDescendantOfView(view_))
            shown.push_back(child);
    return shown;
}

void UIViewController::viewWillMoveToWindow(const std::shared_ptr<UIWindow>& newWindow)
{
    // Only a child that its parent shows by itself appears with its view: containers that show
    // their children in their own way move the views inside a ViewMoveScope, and a parent that is
    // itself in transition forwards its own calls.
    if (viewMoves_ > 0)
        return;
    const auto parent = parentViewController();
    if (!parent || !parent->shouldAutomaticallyForwardAppearanceMethods()
        || parent->appearance_ != Appearance::Appeared)
        return;
    const bool shown = appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing;
    if (newWindow && !shown) {
        windowMoveTransition_ = true;
        beginAppearanceTransition(true, false);
    } else if (!newWindow && shown) {
        windowMoveTransition_ = true;
        beginAppearanceTransition(false, false);
    }
}

void UIViewController::viewDidMoveToWindow(const std::shared_ptr<UIWindow>&)
{
    if (!std::exchange(windowMoveTransition_, false))
        return;
    endAppearanceTransition();
}

UIViewController::ViewMoveScope::ViewMoveScope(const std::shared_ptr<UIViewController>& controller)
    : controller_(controller)
{
    if (controller_)
        ++controller_->viewMoves_;
}

UIViewController::ViewMoveScope::~ViewMoveScope()
{
    if (controller_)
        --controller_->viewMoves_;
}

void UIViewController::setTitle(std::optional<std::string> title)
{
    title_ = std::move(title);
    if (navigationItem_)
        navigationItem_->setTitle(title_);
    if (tabBarItem_)
        tabBarItem_->setTitle(title_);
}

void UIViewController::setAutomaticallyAdjustsScrollViewInsets(bool adjusts)
{
    automaticallyAdjustsScrollViewInsets_ = adjusts;
    applyBarOverlap();
}

void UIViewController::setBarOverlap(const UIEdgeInsets& overlap)
{
    barOverlap_ = overlap;
    applyBarOverlap();
}

// The overlap goes into the content inset as a difference from what was given before, so that
// what the application added itself (a pull-to-refresh header) stays. A scroll view resting at
// its top moves with its top inset, so the first row starts below the bar.
void UIViewController::applyBarOverlap()
{
    if (!view_)
        return;
    std::shared_ptr<UIScrollView> scroll = view_->scrollViewForBarInsets();
    if (!scroll && !view_->subviews().empty())
        scroll = view_->subviews().front()->scrollViewForBarInsets();
    const auto previous = insetScrollView_.lock();
    if (previous && previous != scroll) {
        UIEdgeInsets insets = previous->contentInset();
        insets.top -= appliedOverlap_.top;
        insets.bottom -= appliedOverlap_.bottom;
        previous->setContentInset(insets);
    }
    if (previous != scroll)
        appliedOverlap_ = UIEdgeInsetsZero;
    insetScrollView_ = scroll;
    if (!scroll)
        return;
    UIEdgeInsets wanted;
    if (automaticallyAdjustsScrollViewInsets_) {
        wanted.top = barOverlap_.top;
        wanted.bottom = barOverlap_.bottom;
    }
    if (wanted == appliedOverlap_)
        return;
    UIEdgeInsets insets = scroll->contentInset();
    const bool atTop = scroll->contentOffset().y == -insets.top;
    insets.top += wanted.top - appliedOverlap_.top;
    insets.bottom += wanted.bottom - appliedOverlap_.bottom;
    appliedOverlap_ = wanted;
    scroll->setContentInset(insets);
    if (atTop)
        scroll->setContentOffset({ scroll->contentOffset().x, -insets.top });
}

std::shared_ptr<UINavigationItem> UIViewController::navigationItem()
{
    if (!navigationItem_)
        navigationItem_ = UINavigationItem::create(title_);
    return navigationItem_;
}

std::shared_ptr<UITabBarItem> UIViewController::tabBarItem()
{
    if (!tabBarItem_) {
        tabBarItem_ = UITabBarItem::create();
        tabBarItem_->setTitle(title_);
    }
    return tabBarItem_;
}

void UIViewController::setTabBarItem(std::shared_ptr<UITabBarItem> item)
{
    tabBarItem_ = std::move(item);
    if (auto tabBarController = this->tabBarController())
        tabBarController->tabBarItemsDidChange();
}

void UIViewController::attachChild(const std::shared_ptr<UIViewController>& child)
{
    if (!child || child.get() == this)
        return;
    if (auto old = child->parentViewController(); old && old.get() != this)
        old->detachChild(child);
    if (std::find(children_.begin(), children_.end(), child) == children_.end())
        children_.push_back(child);
    child->parent_ = sharedAs<UIViewController>();
}

void UIViewController::detachChild(const std::shared_ptr<UIViewController>& child)
{
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end())
        return;
    // The child may hold no other owner; it leaves this list last.
    const auto keep = child;
    keep->parent_.reset();
    children_.erase(it);
}

void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child)
{
    if (!child || child.get() == this || child->parentViewController().get() == this)
        return;
    const auto self = sharedAs<UIViewController>();
    child->willMoveToParentViewController(self);
    attachChild(child);
}

void UIViewController::removeFromParentViewController()
{
    auto parent = parentViewController();
    if (!parent)
        return;
    const auto self = sharedAs<UIViewController>();
    parent->detachChild(self);
    didMoveToParentViewController(nullptr);
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const
{
    for (auto ancestor = parentViewController(); ancestor; ancestor = ancestor->parentViewController())
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(ancestor))
            return navigation;
    return nullptr;
}

std::shared_ptr<UITabBarController> UIViewController::tabBarController() const
{
    for (auto ancestor = parentViewController(); ancestor; ancestor = ancestor->parentViewController())
        if (auto tabBar = std::dynamic_pointer_cast<UITabBarController>(ancestor))
            return tabBar;
    return nullptr;
}

std::shared_ptr<UIResponder> UIViewController::nextResponder() const
{
    if (view_)
        if (auto superview = view_->superview())
            return superview;
    if (auto parent = parentViewController())
        return parent;
    return presenting_.lock();
}

} // namespace platform
