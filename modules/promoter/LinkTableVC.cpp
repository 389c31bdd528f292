#include "modules/promoter/LinkTableVC.h"

#include "modules/promoter/NatterShareSuccess.h"

std::shared_ptr<LinkTableVC> LinkTableVC::create()
{
    std::shared_ptr<LinkTableVC> controller(new LinkTableVC());
    controller->initWithNibName({}, nullptr);
    NatterShareSuccess::observe(controller, &LinkTableVC::natterShareSucceeded);
    return controller;
}

LinkTableVC::~LinkTableVC()
{
    platform::NSNotificationCenter::defaultCenter()->removeObserver(this);
}
