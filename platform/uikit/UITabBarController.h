#pragma once

// Tabs: one child controller per tab, the selected one's view filling the container, and the tab
// bar over the container's bottom 49 points, listing the children's tab bar items. Switching the
// selected tab, by code or by a tap on the bar, sends the appearance calls to the old and the new
// child (will-disappear old, will-appear new, did-disappear old, did-appear new) when the
// container is on screen. A tap asks the delegate first (shouldSelect) and tells it afterwards
// (didSelect); a selection made by code tells nobody, as on the platform. A tap on the tab already
// selected takes a navigation controller back to its root.
//
// The tab bar hides while the selected child is a navigation controller with a controller above
// its root that hides the bottom bar when pushed (hidesBottomBarWhenPushed), and shows again once
// those are popped. Children's views fill the container; a child that is not a navigation
// controller stops above the tab bar unless it extends under the bottom edge of a translucent bar.

#include "platform/foundation/NSRange.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <vector>

namespace platform {

class UITabBarController;

class UITabBarControllerDelegate {
public:
    virtual ~UITabBarControllerDelegate() = default;
    virtual bool tabBarControllerShouldSelectViewController(const std::shared_ptr<UITabBarController>& /*controller*/,
        const std::shared_ptr<UIViewController>& /*viewController*/)
    {
        return true;
    }
    virtual void tabBarControllerDidSelectViewController(const std::shared_ptr<UITabBarController>& /*controller*/,
        const std::shared_ptr<UIViewController>& /*viewController*/)
    {
    }
};

class UITabBarController : public UIViewController, public UITabBarDelegate {
public:
    static std::shared_ptr<UITabBarController> create();

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return viewControllers_; }
    // The selection stays on the same index when it can, else goes to the first tab.
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> viewControllers);
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> viewControllers, bool animated);
    // NSNotFound while there are no tabs.
    unsigned long selectedIndex() const { return selectedIndex_; }
    // An index past the last tab is ignored.
    void setSelectedIndex(unsigned long index);
    std::shared_ptr<UIViewController> selectedViewController() const;
    void setSelectedViewController(const std::shared_ptr<UIViewController>& viewController);

    const std::shared_ptr<UITabBar>& tabBar() const { return tabBar_; }

    std::shared_ptr<UITabBarControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITabBarControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // Shows or hides the tab bar for the selected child (navigation controllers call it when their
    // stack changes).
    void updateTabBarVisibility();
    // The children's tab bar items were replaced.
    void tabBarItemsDidChange();
    // Where a child's view goes inside this controller's view.
    CGRect contentFrameForViewController(const UIViewController& viewController) const;
    // How far the tab bar reaches over a child's view at `frame`.
    UIEdgeInsets barOverlapForFrame(const CGRect& frame) const;

    void loadView() override;
    void viewWillLayoutSubviews() override;
    void tabBarDidSelectItem(const std::shared_ptr<UITabBar>& tabBar,
        const std::shared_ptr<UITabBarItem>& item) override;

protected:
    UITabBarController() = default;
    void initWithNibName(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle) override;
    std::vector<std::shared_ptr<UIViewController>> childViewControllersForAppearance() override;

private:
    void select(unsigned long index);
    void installSelectedView();
    void layoutChildren();

    std::vector<std::shared_ptr<UIViewController>> viewControllers_;
    unsigned long selectedIndex_ = NSNotFound;
    std::shared_ptr<UITabBar> tabBar_;
    std::weak_ptr<UITabBarControllerDelegate> delegate_;
};

} // namespace platform
