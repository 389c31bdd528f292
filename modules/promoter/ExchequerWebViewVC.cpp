#include "modules/promoter/ExchequerWebViewVC.h"

std::shared_ptr<ExchequerWebViewVC> ExchequerWebViewVC::create()
{
    std::shared_ptr<ExchequerWebViewVC> controller(new ExchequerWebViewVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}
