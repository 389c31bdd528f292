#include "Common/PickupReceiverManager.h"

#include "Common/AppDelegateInterface.h"
#include "Common/CFunction.h"
#include "Common/CurrentServerTimeManager.h"
#include "Common/StoreDates.h"
#include "Common/YRSafeCategory.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/libs/MTLJSONAdapter.h"

namespace {

constexpr long kPickupCategory = 60;

bool hasWaybill(const PickupModel& row) { return row.waybillCode() && !row.waybillCode()->empty(); }

} // namespace

std::shared_ptr<PickupReceiverManager> PickupReceiverManager::sharedPickupReceiverManager()
{
    return platform::ApplicationContext::current()->shared<PickupReceiverManager>(
        [] { return std::shared_ptr<PickupReceiverManager>(new PickupReceiverManager()); });
}

PickupReceiverManager::PickupReceiverManager()
    : table_(hasWaybill)
{
}

void PickupReceiverManager::initPickupData()
{
    appDel_ = AppDelegateInterface::shared();
    userPin_ = CFunction::getUserPin();
    userAccount_ = CFunction::getUserAccount();
    initDB();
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

void PickupReceiverManager::updatePickupModel(const std::shared_ptr<PickupModel>& row)
{
    write(row, false);
}

void PickupReceiverManager::updateDBPickupModel(const std::shared_ptr<PickupModel>& row)
{
    write(row, true);
}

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

int PickupReceiverManager::getUnreadPickupNumber()
{
    return table_.count("unreadPickup = 1", {});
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
    if (!row)
        return;
    if (row->status() == 0)
        row->setUnreadPickup(true);
    insertPickupModel(row);
}

void PickupReceiverManager::logoutSignal()
{
    if (const auto app = appDel_.lock())
        app->fieldlarkLogout();
}
