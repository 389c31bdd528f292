#pragma once

// The pickup task screen ("取货"): the pending tasks ("待取货") and the finished or stopped ones
// ("已完成") in a tab container, opening on the first, with the number of unread pending tasks as
// the first tab's badge (the second always "0", which hides it). A task finished or stopped in the
// detail brings the screen back to the pending tab.
//
// Pushed by the home page or the more page; owns the container, which owns the lists. Main thread
// only.

#include <memory>
#include <string>
#include <vector>

#include "Common/widgets/QHNavTabBarVC.h"
#include "modules/tasks/PickupTableVC.h"
#include "platform/uikit/UIViewController.h"

class PickupVC : public platform::UIViewController, public QHNavTabBarVcDelegate, public PickupTableVCDelegate {
public:
    static std::shared_ptr<PickupVC> create();

    // The badges from the store's unread count ("%d") and "0"; the lists are not reloaded.
    void showUnreadPickupNum();
    // PickupTableVCDelegate.
    void showPickupBadgeNume(const std::string& number) override;
    // Selects the pending tab.
    void showPickupTableDoneVC() override;
    // QHNavTabBarVcDelegate: does nothing.
    void barChangeTo(int index) override;

    const std::shared_ptr<QHNavTabBarVC>& navTabBar() const { return _navTabBar; }
    // The pending list, then the done one.
    const std::vector<std::shared_ptr<PickupTableVC>>& vcs() const { return _vcs; }

    void viewDidLoad() override;

protected:
    PickupVC() = default;

private:
    std::vector<std::shared_ptr<PickupTableVC>> _vcs;
    std::shared_ptr<QHNavTabBarVC> _navTabBar;
};
