#include "modules/promoter/CommissionTableView.h"

#include "platform/uikit/UIColor.h"

std::shared_ptr<CommissionTableView> CommissionTableView::create()
{
    std::shared_ptr<CommissionTableView> controller(new CommissionTableView());
    controller->initWithStyle(platform::UITableViewStylePlain);
    return controller;
}

void CommissionTableView::viewDidLoad()
{
    platform::UITableViewController::viewDidLoad();
    view()->setBackgroundColor(platform::UIColor::rgb255(236, 240, 241));
    setTitle(std::string("我的佣金"));
}
