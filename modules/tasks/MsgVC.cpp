#include "modules/tasks/MsgVC.h"

std::shared_ptr<MsgVC> MsgVC::create()
{
    std::shared_ptr<MsgVC> controller(new MsgVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

void MsgVC::refreshNavBarBadgeNume()
{
    ++refreshCount_;
}

void MsgVC::barChangeTo(long index)
{
    if (index >= 0)
        selectedList_ = index;
}
