#include "modules/promoter/MineVC.h"

#include "Common/AppDelegateInterface.h"

std::shared_ptr<MineVC> MineVC::create()
{
    std::shared_ptr<MineVC> controller(new MineVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

void MineVC::logout()
{
    if (auto appDelegate = AppDelegateInterface::shared())
        appDelegate->fieldlarkLogout();
}
