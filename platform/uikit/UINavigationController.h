#pragma once

// A stack of screens with a navigation bar: the top controller's view fills the container below
// the bar, the bar shows the stack's navigation items. Pushing and popping send the appearance
// calls in the platform's order (will-disappear old, will-appear new, did-disappear old,
// did-appear new). A transition while the container is on screen and `animated` takes 0.35 s on the
// main run loop's clock before the did- calls; any other completes within the call. An operation
// that comes while a transition runs first completes the running one at once.
//
// Layout of the top controller's view (the rules of the platform's extended layout):
//  - the bar sits at (0, 20, width, 44), below the status bar; hidden, it takes no room;
//  - the view starts at the top of the container when the bar is hidden, or when the controller
//    extends under the top edge (edgesForExtendedLayout) and the bar is translucent (or the
//    controller includes opaque bars); otherwise it starts below the bar, at 64;
//  - inside a tab bar controller whose tab bar shows, the view stops above the 49-point tab bar
//    unless it extends under the bottom edge and the tab bar is translucent.
//
// The navigation controller's tab bar item is its root controller's unless it was given its own,
// so a title or badge set on the root screen shows in the tab bar.
//
// Pushed and popped controllers are owned by the stack, and a popped one by the running transition
// until it ends; the transition's timer holds the navigation controller weakly.

#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <vector>

namespace platform {

class UINavigationController;

class UINavigationControllerDelegate {
public:
    virtual ~UINavigationControllerDelegate() = default;
    virtual void navigationControllerWillShowViewController(const std::shared_ptr<
                                                                UINavigationController>& /*controller*/,
        const std::shared_ptr<UIViewController>& /*viewController*/, bool /*animated*/)
    {
    }
    virtual void navigationControllerDidShowViewController(const std::shared_ptr<
                                                               UINavigationController>& /*controller*/,
        const std::shared_ptr<UIViewController>& /*viewController*/, bool /*animated*/)
    {
    }
};

class UINavigationController : public UIViewController, public UINavigationBarDelegate {
public:
    // initWithRootViewController: (a null root: an empty stack).
    static std::shared_ptr<UINavigationController> create(const std::shared_ptr<UIViewController>& rootViewController);

    static constexpr double transitionDuration = 0.35;
    static constexpr double hideShowBarDuration = 0.2;

    // Pushing a controller that is already in the stack, or null, does nothing.
    virtual void pushViewController(const std::shared_ptr<UIViewController>& viewController, bool animated);
    // Null when only the root is left.
    virtual std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    // The controllers popped, bottom to top; empty when `viewController` is not in the stack.
    virtual std::vector<std::shared_ptr<UIViewController>> popToViewController(const std::shared_ptr<UIViewController>&
                                                                                   viewController,
        bool animated);
    virtual std::vector<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(bool animated);
    virtual void setViewControllers(std::vector<std::shared_ptr<UIViewController>> viewControllers, bool animated);

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return stack_; }
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> viewControllers)
    {
        setViewControllers(std::move(viewControllers), false);
    }
    std::shared_ptr<UIViewController> topViewController() const;
    // The controller presented over the top one, else the top one.
    std::shared_ptr<UIViewController> visibleViewController() const;
    // Whether a transition is under way.
    bool isInTransition() const { return transition_ != nullptr; }

    const std::shared_ptr<UINavigationBar>& navigationBar() const { return navigationBar_; }
    bool isNavigationBarHidden() const { return navigationBarHidden_; }
    void setNavigationBarHidden(bool hidden) { setNavigationBarHidden(hidden, false); }
    void setNavigationBarHidden(bool hidden, bool animated);

    std::shared_ptr<UINavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UINavigationControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // Where a child's view goes inside this controller's view (see the header comment).
    CGRect contentFrameForViewController(const UIViewController& viewController) const;
    // How far the navigation bar and an enclosing tab bar reach over a child's view at `frame`.
    UIEdgeInsets barOverlapForFrame(const CGRect& frame) const;

    std::shared_ptr<UITabBarItem> tabBarItem() override;
    void loadView() override;
    void viewWillLayoutSubviews() override;
    bool navigationBarShouldPopItem(const std::shared_ptr<UINavigationBar>& navigationBar,
        const std::shared_ptr<UINavigationItem>& item) override;

protected:
    UINavigationController() = default;
    void initWithNibName(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle) override;
    // Runs initWithNibName, then makes the root the stack.
    virtual void initWithRootViewController(const std::shared_ptr<UIViewController>& rootViewController);
    std::vector<std::shared_ptr<UIViewController>> childViewControllersForAppearance() override;

private:
    struct Transition;

    void showTopViewController(const std::shared_ptr<UIViewController>& from,
        std::vector<std::shared_ptr<UIViewController>> removed, bool animated);
    void finishTransitionNow();
    void layoutBarAndTop();
    std::vector<std::shared_ptr<UIViewController>> popAbove(std::size_t index, bool animated);

    std::vector<std::shared_ptr<UIViewController>> stack_;
    std::shared_ptr<UINavigationBar> navigationBar_;
    bool navigationBarHidden_ = false;
    std::weak_ptr<UINavigationControllerDelegate> delegate_;
    std::shared_ptr<Transition> transition_;
};

} // namespace platform
