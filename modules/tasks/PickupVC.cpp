#include "modules/tasks/PickupVC.h"

std::shared_ptr<PickupVC> PickupVC::create()
{
    std::shared_ptr<PickupVC> controller(new PickupVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

void PickupVC::showUnreadPickupNum()
{
    badges_[0] = std::to_string(unreadCount_);
    badges_[1] = "0";
}

void PickupVC::barChangeTo(long /*index*/) { }
