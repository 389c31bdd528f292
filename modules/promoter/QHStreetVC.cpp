#include "modules/promoter/QHStreetVC.h"

std::shared_ptr<QHStreetVC> QHStreetVC::create()
{
    std::shared_ptr<QHStreetVC> controller(new QHStreetVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}
