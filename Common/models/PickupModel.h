#pragma once

// One pickup task; a row of the local table "PickupTable", kept by the pickup store, one row per
// pickup number for all accounts of the device (`appertainUser` tells them apart). A push line of
// category 60 carries one as JSON text.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/libs/MTLModel.h"

class PickupModel : public platform::MTLModel {
public:
    static std::shared_ptr<PickupModel> create();

    // MTLJSONSerializing: the properties in declared order and the reply key of each mapped one.
    static const std::vector<platform::MTLProperty<PickupModel>>& properties();
    static const std::map<std::string, std::string>& JSONKeyPathsByPropertyKey();

    // The row of "PickupTable" (LKDBHelper).
    static std::string getTableName();
    static std::string getPrimaryKey();
    static int getTableVersion();
    // Each logs its step with the class name.
    static void dbWillInsert(const PickupModel& entity);
    static void dbDidInserted(const PickupModel& entity, bool result);

    // Who handles the after-sales case: 10 "栖槐售后", 20 "商家售后", 30 "供应商售后", any other "未知".
    static std::string supportTypeName(std::int32_t supportType);

    // Order number of the goods to collect.
    const std::optional<std::string>& orderId() const { return orderId_; }
    void setOrderId(std::optional<std::string> orderId) { orderId_ = std::move(orderId); }
    // Pickup number; primary key of the table.
    const std::optional<std::string>& waybillCode() const { return waybillCode_; }
    void setWaybillCode(std::optional<std::string> waybillCode) { waybillCode_ = std::move(waybillCode); }
    const std::optional<std::string>& customName() const { return customName_; }
    void setCustomName(std::optional<std::string> customName) { customName_ = std::move(customName); }
    const std::optional<std::string>& customTel() const { return customTel_; }
    void setCustomTel(std::optional<std::string> customTel) { customTel_ = std::move(customTel); }
    const std::optional<std::string>& customAddress() const { return customAddress_; }
    void setCustomAddress(std::optional<std::string> customAddress) { customAddress_ = std::move(customAddress); }
    const std::optional<std::string>& remark() const { return remark_; }
    void setRemark(std::optional<std::string> remark) { remark_ = std::move(remark); }
    // Description of the attachments.
    const std::optional<std::string>& attachDetail() const { return attachDetail_; }
    void setAttachDetail(std::optional<std::string> attachDetail) { attachDetail_ = std::move(attachDetail); }
    // Description of the goods.
    const std::optional<std::string>& goodsDetailList() const { return goodsDetailList_; }
    void setGoodsDetailList(std::optional<std::string> goodsDetailList)
    {
        goodsDetailList_ = std::move(goodsDetailList);
    }
    // Account that owns the row.
    const std::optional<std::string>& appertainUser() const { return appertainUser_; }
    void setAppertainUser(std::optional<std::string> appertainUser) { appertainUser_ = std::move(appertainUser); }
    // Who handles the after-sales case; `supportTypeName` gives its text.
    std::int32_t supportType() const { return supportType_; }
    void setSupportType(std::int32_t supportType) { supportType_ = supportType; }
    // Flags: the pickup detail shows each one's mark when non-zero.
    std::int32_t haveReceipt() const { return haveReceipt_; }
    void setHaveReceipt(std::int32_t haveReceipt) { haveReceipt_ = haveReceipt; }
    std::int32_t haveReceiptCopy() const { return haveReceiptCopy_; }
    void setHaveReceiptCopy(std::int32_t haveReceiptCopy) { haveReceiptCopy_ = haveReceiptCopy; }
    std::int32_t isUnpack() const { return isUnpack_; }
    void setIsUnpack(std::int32_t isUnpack) { isUnpack_ = isUnpack; }
    std::int32_t havenExaminingReport() const { return havenExaminingReport_; }
    void setHavenExaminingReport(std::int32_t havenExaminingReport) { havenExaminingReport_ = havenExaminingReport; }
    // Number of items.
    std::int32_t goodsAmount() const { return goodsAmount_; }
    void setGoodsAmount(std::int32_t goodsAmount) { goodsAmount_ = goodsAmount; }
    std::int32_t haveFetchBill() const { return haveFetchBill_; }
    void setHaveFetchBill(std::int32_t haveFetchBill) { haveFetchBill_ = haveFetchBill; }
    std::int32_t isNewBill() const { return isNewBill_; }
    void setIsNewBill(std::int32_t isNewBill) { isNewBill_ = isNewBill; }
    std::int32_t havePack() const { return havePack_; }
    void setHavePack(std::int32_t havePack) { havePack_ = havePack; }
    // 0 to pick up, 1 picked up, 2 stopped.
    std::int32_t status() const { return status_; }
    void setStatus(std::int32_t status) { status_ = status; }
    // Times the promoter called the customer.
    std::int32_t callPhoneNum() const { return callPhoneNum_; }
    void setCallPhoneNum(std::int32_t callPhoneNum) { callPhoneNum_ = callPhoneNum; }
    // Agreed pickup time in milliseconds since 1970; 0 when none is agreed.
    double estimateFetchTime() const { return estimateFetchTime_; }
    void setEstimateFetchTime(double estimateFetchTime) { estimateFetchTime_ = estimateFetchTime; }
    // Seconds since 1970 at which the store wrote the row.
    double recordTime() const { return recordTime_; }
    void setRecordTime(double recordTime) { recordTime_ = recordTime; }
    // Set while the task is unread.
    bool unreadPickup() const { return unreadPickup_; }
    void setUnreadPickup(bool unreadPickup) { unreadPickup_ = unreadPickup; }

private:
    PickupModel() = default;

    std::optional<std::string> orderId_;
    std::optional<std::string> waybillCode_;
    std::optional<std::string> customName_;
    std::optional<std::string> customTel_;
    std::optional<std::string> customAddress_;
    std::optional<std::string> remark_;
    std::optional<std::string> attachDetail_;
    std::optional<std::string> goodsDetailList_;
    std::optional<std::string> appertainUser_;
    std::int32_t supportType_ = 0;
    std::int32_t haveReceipt_ = 0;
    std::int32_t haveReceiptCopy_ = 0;
    std::int32_t isUnpack_ = 0;
    std::int32_t havenExaminingReport_ = 0;
    std::int32_t goodsAmount_ = 0;
    std::int32_t haveFetchBill_ = 0;
    std::int32_t isNewBill_ = 0;
    std::int32_t havePack_ = 0;
    std::int32_t status_ = 0;
    std::int32_t callPhoneNum_ = 0;
    double estimateFetchTime_ = 0;
    double recordTime_ = 0;
    bool unreadPickup_ = false;
};
