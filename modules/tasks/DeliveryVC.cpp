/*
 * Builds the delivery task screen from three DeliveryListTableVC lists, one per type 0 to 2, and
 * places them in a QHNavTabBarVC container. The screen is the delegate of each list and of the
 * container. A list's pushQHNavBarVCWithIndex selects a tab through the container, and the
 * container's barChangeTo reloads the list at that index from the store. Both delegate methods
 * ignore an index outside _vcs, so neither can reach past the three lists.
 */
#include "modules/tasks/DeliveryVC.h"

#include "Common/categories/UIViewControllerHVK.h"
#include "modules/tasks/TaskScreens.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"

std::shared_ptr<DeliveryVC> DeliveryVC::create()
{
    std::shared_ptr<DeliveryVC> controller(new DeliveryVC());
    // The controller is owned by a shared_ptr before its view exists, because viewDidLoad hands
    // sharedAs<DeliveryVC>() to the lists and the container as their delegate.
    controller->initWithNibName({}, nullptr);
    return controller;
}

void DeliveryVC::viewDidLoad()
{
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(TaskScreens::listBackground());
    setTitle(std::string("送货"));

    const auto self = sharedAs<DeliveryVC>();
    // A title's index is the type passed to initWithType, so titles[0] labels the list of type 0.
    const char* titles[listCount] = { "待交接", "待送货", "已完成" };
    std::vector<std::shared_ptr<platform::UIViewController>> pages;
    for (int type = 0; type < listCount; ++type) {
        auto list = DeliveryListTableVC::initWithType(type);
        list->setDelegate(std::static_pointer_cast<DeliveryListTableVCDelegate>(self));
        list->setTitle(std::string(titles[type]));
        // _vcs and pages are filled in the same order, so a tab index the container reports is
        // also the index into _vcs.
        _vcs.push_back(list);
        pages.push_back(list);
    }
    _navTabBar = QHNavTabBarVC::initWithSubVCs(std::move(pages), self);
    _navTabBar->setScrollAnimation(true);
    _navTabBar->setDelegate(std::static_pointer_cast<QHNavTabBarVcDelegate>(self));

    // The action receives the screen as a plain UIViewController, so it is cast back to DeliveryVC
    // before backVC can be called.
    UIViewControllerHVK::setLeftBarItemWithAction(self, [](platform::UIViewController& screen) {
        if (auto delivery = dynamic_cast<DeliveryVC*>(&screen))
            delivery->backVC();
    });
    // The screen's back image sits a little larger than the shared button's.
    if (const auto item = navigationItem()->leftBarButtonItem())
        if (const auto back = std::dynamic_pointer_cast<platform::UIButton>(item->customView()))
            back->setImageEdgeInsets({ 10, 0, 10, 20 });
}

void DeliveryVC::backVC()
{
    if (const auto navigation = navigationController())
        navigation->popToRootViewControllerAnimated(true);
}

void DeliveryVC::pushQHNavBarVCWithIndex(int index)
{
    if (_navTabBar && index >= 0 && index < static_cast<int>(_vcs.size()))
        _navTabBar->pushQHNavBarWithIndex(index);
}

void DeliveryVC::barChangeTo(int index)
{
    if (index >= 0 && index < static_cast<int>(_vcs.size()))
        _vcs[static_cast<std::size_t>(index)]->loadDeliveryData();
}
