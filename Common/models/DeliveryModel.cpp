/*
 * Builds delivery tasks, maps them to reply keys and describes their local table, logging before
 * and after each insert.
 */
#include "Common/models/DeliveryModel.h"

#include "platform/foundation/NSLog.h"

std::shared_ptr<DeliveryModel> DeliveryModel::create() { return std::shared_ptr<DeliveryModel>(new DeliveryModel()); }

const std::vector<platform::MTLProperty<DeliveryModel>>& DeliveryModel::properties()
{
    // Lists all twelve properties, including five that have no reply key in the map below.
    static const std::vector<platform::MTLProperty<DeliveryModel>> table {
        { "receiver", &DeliveryModel::receiver_ },
        { "receiverTel", &DeliveryModel::receiverTel_ },
        { "recevierAddress", &DeliveryModel::recevierAddress_ },
        { "waybillCode", &DeliveryModel::waybillCode_ },
        { "handoverTimeStr", &DeliveryModel::handoverTimeStr_ },
        { "receiveMoney", &DeliveryModel::receiveMoney_ },
        { "callPhoneNum", &DeliveryModel::callPhoneNum_ },
        { "haveRefuse", &DeliveryModel::haveRefuse_ },
        { "queryTime", &DeliveryModel::queryTime_ },
        { "recordTime", &DeliveryModel::recordTime_ },
        { "deliveryType", &DeliveryModel::deliveryType_ },
        { "appertainUser", &DeliveryModel::appertainUser_ },
    };
    return table;
}

const std::map<std::string, std::string>& DeliveryModel::JSONKeyPathsByPropertyKey()
{
    // callPhoneNum, haveRefuse, recordTime, deliveryType and appertainUser have no reply key here;
    // they hold local state such as call counts and the owning account.
    static const std::map<std::string, std::string> keys {
        { "receiver", "receiver" },
        { "receiverTel", "receiverTel" },
        { "recevierAddress", "recevierAddress" },
        { "waybillCode", "waybillCode" },
        { "handoverTimeStr", "handoverTimeStr" },
        { "receiveMoney", "receiveMoney" },
        { "queryTime", "queryTime" },
    };
    return keys;
}

std::string DeliveryModel::getTableName() { return "DeliveryTable"; }

// The row key is the waybill code alone, so rows are told apart by waybill, not by account.
std::string DeliveryModel::getPrimaryKey() { return "waybillCode"; }

int DeliveryModel::getTableVersion() { return 1; }

void DeliveryModel::dbWillInsert(const DeliveryModel&) { platform::NSLog("will insert : %@", "DeliveryModel"); }

// The result flag is ignored: the same line is logged whether the insert succeeded or failed, and
// the entity is not read.
void DeliveryModel::dbDidInserted(const DeliveryModel&, bool) { platform::NSLog("did insert : %@", "DeliveryModel"); }
