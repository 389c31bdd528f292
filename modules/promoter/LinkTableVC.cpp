#include "modules/promoter/LinkTableVC.h"

#include "modules/promoter/NatterShareSuccess.h"
#include "platform/uikit/UIColor.h"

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

void LinkTableVC::viewDidLoad()
{
    platform::UIViewController::viewDidLoad();
    view()->setBackgroundColor(platform::UIColor::rgb255(236, 240, 241));
    setTitle(std::string("推广链接"));
}
