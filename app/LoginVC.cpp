#include "app/LoginVC.h"

#include "platform/uikit/UIColor.h"

std::shared_ptr<LoginVC> LoginVC::create()
{
    std::shared_ptr<LoginVC> controller(new LoginVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

void LoginVC::viewDidLoad()
{
    platform::UIViewController::viewDidLoad();
    view()->setBackgroundColor(platform::UIColor::whiteColor());
}
