/*
 * Sets up the client list screen as a plain-style table. Once loaded, its view gets a light
 * background, given as 0–255 channels, and a fixed title.
 */
#include "modules/promoter/ClientTableVC.h"

#include "platform/uikit/UIColor.h"

std::shared_ptr<ClientTableVC> ClientTableVC::create()
{
    std::shared_ptr<ClientTableVC> controller(new ClientTableVC());
    controller->initWithStyle(platform::UITableViewStylePlain);
    return controller;
}

void ClientTableVC::viewDidLoad()
{
    platform::UITableViewController::viewDidLoad();
    view()->setBackgroundColor(platform::UIColor::rgb255(239, 243, 244));
    setTitle(std::string("我的客户"));
}
