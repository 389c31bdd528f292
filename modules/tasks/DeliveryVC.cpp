#include "modules/tasks/DeliveryVC.h"

std::shared_ptr<DeliveryVC> DeliveryVC::create()
{
    std::shared_ptr<DeliveryVC> controller(new DeliveryVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

void DeliveryVC::barChangeTo(long index)
{
    if (index < 0 || index >= listCount)
        return;
    ++reloads_[index];
}

long DeliveryVC::reloadCount(long index) const
{
    return index < 0 || index >= listCount ? 0 : reloads_[index];
}
