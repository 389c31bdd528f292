#include "modules/tasks/HomePageTableVC.h"

#include "modules/tasks/DeliveryVC.h"
#include "modules/tasks/PickupVC.h"
#include "platform/uikit/UINavigationController.h"

std::shared_ptr<HomePageTableVC> HomePageTableVC::create()
{
    std::shared_ptr<HomePageTableVC> controller(new HomePageTableVC());
    controller->initWithStyle(platform::UITableViewStylePlain);
    return controller;
}

void HomePageTableVC::pushDeliveryVC()
{
    pushHidingBottomBar(DeliveryVC::create());
}

void HomePageTableVC::pushPickupVC()
{
    pushHidingBottomBar(PickupVC::create());
}

void HomePageTableVC::pushHidingBottomBar(const std::shared_ptr<platform::UIViewController>& screen)
{
    screen->setHidesBottomBarWhenPushed(true);
    if (auto navigation = navigationController())
        navigation->pushViewController(screen, true);
}
