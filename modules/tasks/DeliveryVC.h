#pragma once

// The delivery task screen ("送货"): the lists of tasks to hand over ("待交接"), to deliver
// ("待送货") and done ("已完成") in a tab container, opening on the first. A switch to a tab, by a
// tap or by a list's request, reloads that list from the store; the back button returns to the
// home page.
//
// Pushed by the home page or the more page; owns the container, which owns the lists. Main thread
// only.

#include <memory>
#include <vector>

#include "Common/widgets/QHNavTabBarVC.h"
#include "modules/tasks/DeliveryListTableVC.h"
#include "platform/uikit/UIViewController.h"

class DeliveryVC : public platform::UIViewController, public QHNavTabBarVcDelegate, public DeliveryListTableVCDelegate {
public:
    // The number of lists the screen shows.
    static constexpr int listCount = 3;

    static std::shared_ptr<DeliveryVC> create();

    // Pops to the home page.
    void backVC();
    // DeliveryListTableVCDelegate: selects the tab as a tap on its title would.
    void pushQHNavBarVCWithIndex(int index) override;
    // QHNavTabBarVcDelegate: the list at that index reloads from the store; an index past the
    // lists does nothing.
    void barChangeTo(int index) override;

    const std::shared_ptr<QHNavTabBarVC>& navTabBar() const { return _navTabBar; }
    // The lists, in tab order.
    const std::vector<std::shared_ptr<DeliveryListTableVC>>& vcs() const { return _vcs; }

    void viewDidLoad() override;

protected:
    DeliveryVC() = default;

private:
    std::vector<std::shared_ptr<DeliveryListTableVC>> _vcs;
    std::shared_ptr<QHNavTabBarVC> _navTabBar;
};
