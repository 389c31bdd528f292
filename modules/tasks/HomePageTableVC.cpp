#include "modules/tasks/HomePageTableVC.h"

#include "Common/DeliveryNetAPI.h"
#include "Common/HVKNetShowSetup.h"
#include "Common/HVKReplyEnvelope.h"
#include "Common/VcNetManager.h"
#include "Common/YRSafeCategory.h"
#include "modules/tasks/DeliveryVC.h"
#include "modules/tasks/PickupVC.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UINavigationController.h"

std::shared_ptr<HomePageTableVC> HomePageTableVC::create()
{
    std::shared_ptr<HomePageTableVC> controller(new HomePageTableVC());
    controller->initWithStyle(platform::UITableViewStylePlain);
    return controller;
}

HomePageTableVC::~HomePageTableVC()
{
    // The session would otherwise keep the manager; running requests complete as cancelled.
    if (netManager_)
        netManager_->invalidateSessionCancelingTasks(true);
}

void HomePageTableVC::pushDeliveryVC()
{
    pushHidingBottomBar(DeliveryVC::create());
}

void HomePageTableVC::pushPickupVC()
{
    pushHidingBottomBar(PickupVC::create());
}

void HomePageTableVC::pushHidingBottomBar(const std::shared_ptr<platform::UIViewController>& screen)
{
    screen->setHidesBottomBarWhenPushed(true);
    if (auto navigation = navigationController())
        navigation->pushViewController(screen, true);
}

void HomePageTableVC::asynRequestloadData()
{
    if (!netManager_)
        netManager_ = VcNetManager::initWithVc(sharedAs<HomePageTableVC>());
    std::weak_ptr<HomePageTableVC> weak = sharedAs<HomePageTableVC>();
    netManager_->requestWithReqSet(DeliveryNetAPI::getHomeInfo(), HVKNetShowSetup::create(),
        [weak](std::optional<nlohmann::json> reply, std::optional<platform::NSError> /*error*/) {
            // The screen may have gone while the request ran.
            if (auto self = weak.lock())
                self->handleHomeReply(reply);
        });
}

void HomePageTableVC::handleHomeReply(const std::optional<nlohmann::json>& reply)
{
    // Only a reply that is surely a success changes what is stored.
    if (!HVKReplyEnvelope::isSuccess(reply))
        return;
    const auto data = HVKReplyEnvelope::dataDictionary(reply);
    if (!data)
        return;
    const auto defaults = platform::NSUserDefaults::standardUserDefaults();
    if (const auto tgId = YRSafeCategory::stringForKeySafe(*data, "tgId"))
        defaults->setObject(*tgId, "tgid");
    else
        defaults->removeObjectForKey("tgid");
    defaults->setObject(YRSafeCategory::stringForKeySafe(*data, "cooperationCode"), "stationCode");
}
