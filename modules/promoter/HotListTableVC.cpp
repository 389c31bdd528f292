#include "modules/promoter/HotListTableVC.h"

std::shared_ptr<HotListTableVC> HotListTableVC::create(std::shared_ptr<HotModelList> array, long type)
{
    std::shared_ptr<HotListTableVC> controller(new HotListTableVC());
    controller->initWithStyle(platform::UITableViewStylePlain);
    controller->dataArray_ = array ? std::move(array) : std::make_shared<HotModelList>();
    controller->type_ = type;
    return controller;
}
