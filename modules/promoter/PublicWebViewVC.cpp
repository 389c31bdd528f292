#include "modules/promoter/PublicWebViewVC.h"

#include "Common/ShareModel.h"
#include "modules/promoter/NatterShareSuccess.h"

std::shared_ptr<PublicWebViewVC> PublicWebViewVC::create()
{
    std::shared_ptr<PublicWebViewVC> controller(new PublicWebViewVC());
    controller->initWithNibName({}, nullptr);
    NatterShareSuccess::observe(controller, &PublicWebViewVC::natterShareSucceeded);
    return controller;
}

PublicWebViewVC::~PublicWebViewVC()
{
    platform::NSNotificationCenter::defaultCenter()->removeObserver(this);
}
