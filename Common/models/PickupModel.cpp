/*
 * Supplies the pickup task's serialization and storage hooks: the property table and reply keys
 * for the MTLModel layer, and the table name, key and version for the local table. Two insert
 * hooks only log, and one function gives the text for the after-sales code. Every mapped property
 * reads a reply key of its own name, and both tables are built once on the first call.
 */
#include "Common/models/PickupModel.h"

#include "platform/foundation/NSLog.h"

std::shared_ptr<PickupModel> PickupModel::create() { return std::shared_ptr<PickupModel>(new PickupModel()); }

const std::vector<platform::MTLProperty<PickupModel>>& PickupModel::properties()
{
    // Five properties here (appertainUser, status, callPhoneNum, recordTime, unreadPickup) have no
    // entry in the key map below, so they have no reply key.
    static const std::vector<platform::MTLProperty<PickupModel>> table {
        { "orderId", &PickupModel::orderId_ },
        { "waybillCode", &PickupModel::waybillCode_ },
        { "customName", &PickupModel::customName_ },
        { "customTel", &PickupModel::customTel_ },
        { "customAddress", &PickupModel::customAddress_ },
        { "remark", &PickupModel::remark_ },
        { "attachDetail", &PickupModel::attachDetail_ },
        { "goodsDetailList", &PickupModel::goodsDetailList_ },
        { "appertainUser", &PickupModel::appertainUser_ },
        { "supportType", &PickupModel::supportType_ },
        { "haveReceipt", &PickupModel::haveReceipt_ },
        { "haveReceiptCopy", &PickupModel::haveReceiptCopy_ },
        { "isUnpack", &PickupModel::isUnpack_ },
        { "havenExaminingReport", &PickupModel::havenExaminingReport_ },
        { "goodsAmount", &PickupModel::goodsAmount_ },
        { "haveFetchBill", &PickupModel::haveFetchBill_ },
        { "isNewBill", &PickupModel::isNewBill_ },
        { "havePack", &PickupModel::havePack_ },
        { "status", &PickupModel::status_ },
        { "callPhoneNum", &PickupModel::callPhoneNum_ },
        { "estimateFetchTime", &PickupModel::estimateFetchTime_ },
        { "recordTime", &PickupModel::recordTime_ },
        { "unreadPickup", &PickupModel::unreadPickup_ },
    };
    return table;
}

const std::map<std::string, std::string>& PickupModel::JSONKeyPathsByPropertyKey()
{
    static const std::map<std::string, std::string> keys {
        { "orderId", "orderId" },
        { "waybillCode", "waybillCode" },
        { "customName", "customName" },
        { "customTel", "customTel" },
        { "customAddress", "customAddress" },
        { "remark", "remark" },
        { "attachDetail", "attachDetail" },
        { "goodsDetailList", "goodsDetailList" },
        { "supportType", "supportType" },
        { "haveReceipt", "haveReceipt" },
        { "haveReceiptCopy", "haveReceiptCopy" },
        { "isUnpack", "isUnpack" },
        { "havenExaminingReport", "havenExaminingReport" },
        { "goodsAmount", "goodsAmount" },
        { "haveFetchBill", "haveFetchBill" },
        { "isNewBill", "isNewBill" },
        { "havePack", "havePack" },
        { "estimateFetchTime", "estimateFetchTime" },
    };
    return keys;
}

std::string PickupModel::getTableName() { return "PickupTable"; }

// Rows are keyed by the pickup number alone; the owning account is an ordinary column.
std::string PickupModel::getPrimaryKey() { return "waybillCode"; }

int PickupModel::getTableVersion() { return 1; }

// The entity is not examined; the log line names only the class.
void PickupModel::dbWillInsert(const PickupModel&) { platform::NSLog("will insert : %@", "PickupModel"); }

// The insert result is ignored, so success and failure log the same line.
void PickupModel::dbDidInserted(const PickupModel&, bool) { platform::NSLog("did insert : %@", "PickupModel"); }

// Maps the code to its handler text; for example, 20 gives "商家售后". Zero, negatives and any code
// other than 10, 20 or 30 give "未知".
std::string PickupModel::supportTypeName(std::int32_t supportType)
{
    switch (supportType) {
    case 10:
        return "栖槐售后";
    case 20:
        return "商家售后";
    case 30:
        return "供应商售后";
    default:
        return "未知";
    }
}
