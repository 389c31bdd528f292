/*
 * Builds the pickup screen from two lists, type 1 then type 2, placed in a tab container that this
 * controller also serves as delegate. Only the pending list gets this controller as its delegate,
 * so its badge counts and done reports arrive at showPickupBadgeNume and showPickupTableDoneVC.
 */
#include "modules/tasks/PickupVC.h"

#include "Common/stores/PickupReceiverManager.h"
#include "modules/tasks/TaskScreens.h"

std::shared_ptr<PickupVC> PickupVC::create()
{
    std::shared_ptr<PickupVC> controller(new PickupVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

void PickupVC::viewDidLoad()
{
    UIViewController::viewDidLoad();
    setTitle(std::string("取货"));
    view()->setBackgroundColor(TaskScreens::listBackground());

    const auto self = sharedAs<PickupVC>();
    auto pending = PickupTableVC::initWithType(1);
    // Only the pending list reports badges and finished tasks.
    pending->setDelegate(std::static_pointer_cast<PickupTableVCDelegate>(self));
    pending->setTitle(std::string("待取货"));
    auto done = PickupTableVC::initWithType(2);
    done->setTitle(std::string("已完成"));
    _vcs = { pending, done };
    _navTabBar = QHNavTabBarVC::initWithSubVCs({ pending, done }, self);
    _navTabBar->setScrollAnimation(true);
    _navTabBar->setDelegate(std::static_pointer_cast<QHNavTabBarVcDelegate>(self));
}

void PickupVC::showUnreadPickupNum()
{
    // Reads the count straight from the shared store, so the badge can be shown without waiting
    // for a list to load.
    showPickupBadgeNume(std::to_string(PickupReceiverManager::sharedPickupReceiverManager()->getUnreadPickupNumber()));
}

void PickupVC::showPickupBadgeNume(const std::string& number)
{
    if (_navTabBar)
        _navTabBar->setBadgeViewNumArray({ number, "0" });
}

void PickupVC::showPickupTableDoneVC()
{
    // Index 0 is the pending list, first in the container's order.
    if (_navTabBar)
        _navTabBar->pushQHNavBarWithIndex(0);
}

void PickupVC::barChangeTo(int /*index*/) { }
