#include "Common/stores/PickupReceiverManager.h"

#include "Common/AppDelegateInterface.h"
#include "Common/CFunction.h"
#include "Common/CurrentServerTimeManager.h"
#include "Common/categories/YRSafeCategory.h"
#include "Common/net/ServiceConfig.h"
#include "Common/stores/StoreDates.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/libs/MTLJSONAdapter.h"

namespace {

constexpr long kPickupCategory = 60;

bool pickupHasWaybill(const PickupModel& row) { return row.waybillCode() && !row.waybillCode()->empty(); }

} // namespace

std::shared_ptr<PickupReceiverManager> PickupReceiverManager::sharedPickupReceiverManager()
{
    return platform::ApplicationContext::current()->shared<PickupReceiverManager>(
        [] { return std::shared_ptr<PickupReceiverManager>(new PickupReceiverManager()); });
}

PickupReceiverManager::PickupReceiverManager()
    : table_(pickupHasWaybill)
{
}

void PickupReceiverManager::initPickupData()
{
    appDel_ = AppDelegateInterface::shared();
    // A new text at every opening; only a new client takes it.
    const std::string deviceId = platform::NSProcessInfo::processInfo().globallyUniqueString();
    userPin_ = CFunction::getUserPin();
    userAccount_ = CFunction::getUserAccount();
    initDB();

    // A client registered for another user would store that user's pickup tasks, customers'
    // names and telephone numbers included, under this user's account, and this user's own tasks
    // would never arrive: it is ended for good (no delegate, no timers, no socket) before one is
    // made for this pin. The same user's next opening keeps the client.
    if (push_ && push_->registerId() != userPin_.value_or("")) {
        const auto previous = std::exchange(push_, nullptr);
        previous->setDelegate({});
        previous->disconnect();
    }
    if (!push_ && userPin_ && !userPin_->empty())
        push_ = QHHVKPush::initWithRegisterId(*userPin_, deviceId);
    if (!push_)
        return;
    push_->setDelegate(weak_from_this());
    pickupReceiverConnect();
}

void PickupReceiverManager::initDB()
{
    table_.open(userAccount_);
    // The purge may outlive this store: it judges by the store time taken now.
    table_.purge([now = getCurrentTime()](const PickupModel& row) { return isOlderThanLimit(row, now); });
}

bool PickupReceiverManager::isMoreThanSevenDay(const PickupModel& row) const
{
    return isOlderThanLimit(row, getCurrentTime());
}

bool PickupReceiverManager::isOlderThanLimit(const PickupModel& row, double now)
{
    if (row.estimateFetchTime() == 0)
        return false;
    return now - row.estimateFetchTime() / 1000 > kAgeLimit;
}

double PickupReceiverManager::dateFromString(const std::optional<std::string>& text)
{
    return StoreDates::secondsFromMinuteText(text);
}

double PickupReceiverManager::getCurrentTime() const
{
    return CurrentServerTimeManager::sharedCurrentServerTimeManager()->currentStoreTime();
}

void PickupReceiverManager::insertPickupModel(const std::shared_ptr<PickupModel>& row)
{
    if (!row || !table_.isOpen())
        return;
    row->setCallPhoneNum(0);
    row->setStatus(0);
    row->setRecordTime(getCurrentTime());
    updateDBPickupModel(row);
}

void PickupReceiverManager::updatePickupModel(const std::shared_ptr<PickupModel>& row) { write(row, false); }

void PickupReceiverManager::updateDBPickupModel(const std::shared_ptr<PickupModel>& row) { write(row, true); }

void PickupReceiverManager::write(const std::shared_ptr<PickupModel>& row, bool ageGuarded)
{
    if (!row || !table_.isOpen())
        return;
    row->setAppertainUser(userAccount_);
    table_.store(*row, ageGuarded && isMoreThanSevenDay(*row));
}

void PickupReceiverManager::deletePickupModel(const std::shared_ptr<PickupModel>& row)
{
    if (row)
        table_.remove(*row);
}

std::optional<std::string> PickupReceiverManager::listClause(long type)
{
    if (type == 1)
        return "status = 0";
    if (type == 2)
        return "status = 1 OR status = 2";
    return std::nullopt;
}

int PickupReceiverManager::getPickupModelTotal(long type)
{
    const auto clause = listClause(type);
    return clause ? table_.count(*clause, {}) : 0;
}

void PickupReceiverManager::asynPickupData(long type, int start, int count, PageResult result)
{
    const auto clause = listClause(type);
    if (!clause || !result)
        return;
    table_.rowsAsync(*clause, {}, "estimateFetchTime desc", start, count, std::move(result));
}

int PickupReceiverManager::getUnreadPickupNumber() { return table_.count("unreadPickup = 1", {}); }

void PickupReceiverManager::pickupReceiverConnect()
{
    if (push_ && !push_->isConnected())
        push_->connect();
}

void PickupReceiverManager::pickupReceiverDisconnect()
{
    if (push_)
        push_->disconnect();
}

void PickupReceiverManager::receivedPush(const nlohmann::json& payload)
{
    if (!payload.is_object() || YRSafeCategory::integerForKeySafe(payload, "socketCategory") != kPickupCategory)
        return;
    const std::optional<std::string> message = YRSafeCategory::stringForKeySafe(payload, "message");
    if (!message)
        return;
    const nlohmann::json task = nlohmann::json::parse(*message, nullptr, false);
    const std::shared_ptr<PickupModel> row = platform::MTLJSONAdapter::modelOfClass<PickupModel>(task);
    if (!row || !pickupHasWaybill(*row))
        return;
    // The service's push is the task as it stands now: it replaces a stored row of the same waybill,
    // one the promoter finished or stopped too (the service sends it again when it hands the
    // pickup out anew).
    if (row->status() == 0)
        row->setUnreadPickup(true);
    insertPickupModel(row);
    if (!ServiceConfig::current().isDeliveryAndPickupEnabled())
        return;
    if (const auto app = appDel_.lock())
        app->receivePickupMessage();
}

void PickupReceiverManager::logoutSignal()
{
    if (const auto app = appDel_.lock())
        app->fieldlarkLogout();
}
