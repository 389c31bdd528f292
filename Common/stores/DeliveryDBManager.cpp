/*
 * Keeps the promoter's delivery tasks in an account-tagged local table reached through one shared
 * instance, and `initDeliveryData` must run first: until it opens the table for an account, every
 * write, list and count does nothing or answers empty or 0. Every write goes through `write`,
 * which tags the row with the account; only the age-guarded path skips old rows.
 */
#include "Common/stores/DeliveryDBManager.h"

#include "Common/CFunction.h"
#include "Common/CurrentServerTimeManager.h"
#include "Common/stores/StoreDates.h"
#include "platform/foundation/ApplicationContext.h"

namespace {

// A task is stored or removed only when its waybill code is present and not empty, since that code
// identifies the row.
bool deliveryHasWaybill(const DeliveryModel& row) { return row.waybillCode() && !row.waybillCode()->empty(); }

} // namespace

std::shared_ptr<DeliveryDBManager> DeliveryDBManager::sharedDeliveryDBManager()
{
    return platform::ApplicationContext::current()->shared<DeliveryDBManager>(
        [] { return std::shared_ptr<DeliveryDBManager>(new DeliveryDBManager()); });
}

DeliveryDBManager::DeliveryDBManager()
    : table_(deliveryHasWaybill)
{
}

void DeliveryDBManager::initDeliveryData()
{
    userAccout_ = CFunction::getUserAccount();
    initDB();
}

void DeliveryDBManager::initDB()
{
    table_.open(userAccout_);
    // The purge runs on a background queue and may outlive this store: it judges by the store
    // time taken now, not through `this`.
    table_.purge([now = getCurrentTime()](const DeliveryModel& row) { return isOlderThanLimit(row, now); });
}

bool DeliveryDBManager::isMoreThanSevenDay(const DeliveryModel& row) const
{
    return isOlderThanLimit(row, getCurrentTime());
}

bool DeliveryDBManager::isOlderThanLimit(const DeliveryModel& row, double now)
{
    // A done task is judged by when it was stored. For example, with now 2,000,000 and a record
    // time of 600,000, the age is 1,400,000, which exceeds 1,296,000, so the task counts as too
    // old.
    if (row.deliveryType() == 2)
        return now - row.recordTime() > kAgeLimit;
    // A hand-over time that does not parse counts as too old.
    const std::optional<double> handover = StoreDates::secondsFromTimeText(row.handoverTimeStr());
    return !handover || now - *handover > kAgeLimit;
}

double DeliveryDBManager::dateFromString(const std::optional<std::string>& text)
{
    return StoreDates::secondsFromMinuteText(text);
}

double DeliveryDBManager::getCurrentTime() const
{
    return CurrentServerTimeManager::sharedCurrentServerTimeManager()->currentStoreTime();
}

void DeliveryDBManager::insertDeliveryList(const std::vector<std::shared_ptr<DeliveryModel>>& list)
{
    for (const auto& row : list) {
        if (!row)
            continue;
        // The hand-over write is not age-guarded, so even an old task still moves to list 1.
        row->setDeliveryType(1);
        updateDeliveryModel(row);
    }
}

void DeliveryDBManager::insertDeliveryModel(const std::shared_ptr<DeliveryModel>& row)
{
    if (!row || !table_.isOpen())
        return;
    // The row is stamped before the guarded write, so a fetched done task passes the age test by
    // this fresh time.
    row->setRecordTime(getCurrentTime());
    row->setCallPhoneNum(0);
    updateDBPickupModel(row);
}

void DeliveryDBManager::updateDeliveryModel(const std::shared_ptr<DeliveryModel>& row) { write(row, false); }

void DeliveryDBManager::updateDBPickupModel(const std::shared_ptr<DeliveryModel>& row) { write(row, true); }

void DeliveryDBManager::write(const std::shared_ptr<DeliveryModel>& row, bool ageGuarded)
{
    if (!row || !table_.isOpen())
        return;
    row->setAppertainUser(userAccout_);
    table_.store(*row, ageGuarded && isMoreThanSevenDay(*row));
}

void DeliveryDBManager::deleteDeliveryModel(const std::shared_ptr<DeliveryModel>& row)
{
    if (row)
        table_.remove(*row);
}

std::vector<std::shared_ptr<DeliveryModel>> DeliveryDBManager::getAllDeliveryModelWithType(long type)
{
    return table_.rows("deliveryType = ?", { static_cast<long long>(type) }, "handoverTimeStr desc", 0, kListLimit);
}

int DeliveryDBManager::getDeliveryModelTotalWithType(long type)
{
    // Types outside 0 to 2 answer 0 without querying the table.
    if (type < 0 || type > 2)
        return 0;
    return table_.count("deliveryType = ?", { static_cast<long long>(type) });
}

int DeliveryDBManager::getDeliveryAllModelTotal()
{
    return table_.count("deliveryType = 0 OR deliveryType = 1 OR deliveryType = 2", {});
}
