#pragma once

// One delivery task; a row of the local table "DeliveryTable", kept by the delivery store, one row
// per waybill for all accounts of the device (`appertainUser` tells them apart).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/libs/MTLModel.h"

class DeliveryModel : public platform::MTLModel {
public:
    static std::shared_ptr<DeliveryModel> create();

    // MTLJSONSerializing: the properties in declared order and the reply key of each mapped one.
    static const std::vector<platform::MTLProperty<DeliveryModel>>& properties();
    static const std::map<std::string, std::string>& JSONKeyPathsByPropertyKey();

    // The row of "DeliveryTable" (LKDBHelper).
    static std::string getTableName();
    static std::string getPrimaryKey();
    static int getTableVersion();
    // Each logs its step with the class name.
    static void dbWillInsert(const DeliveryModel& entity);
    static void dbDidInserted(const DeliveryModel& entity, bool result);

    const std::optional<std::string>& receiver() const { return receiver_; }
    void setReceiver(std::optional<std::string> receiver) { receiver_ = std::move(receiver); }
    const std::optional<std::string>& receiverTel() const { return receiverTel_; }
    void setReceiverTel(std::optional<std::string> receiverTel) { receiverTel_ = std::move(receiverTel); }
    const std::optional<std::string>& recevierAddress() const { return recevierAddress_; }
    void setRecevierAddress(std::optional<std::string> recevierAddress)
    {
        recevierAddress_ = std::move(recevierAddress);
    }
    // Primary key of the table.
    const std::optional<std::string>& waybillCode() const { return waybillCode_; }
    void setWaybillCode(std::optional<std::string> waybillCode) { waybillCode_ = std::move(waybillCode); }
    // Time of hand-over as text; on signing or refusal "yyyy-MM-dd HH:mm:ss" of that moment.
    const std::optional<std::string>& handoverTimeStr() const { return handoverTimeStr_; }
    void setHandoverTimeStr(std::optional<std::string> handoverTimeStr)
    {
        handoverTimeStr_ = std::move(handoverTimeStr);
    }
    // Amount to collect from the recipient.
    float receiveMoney() const { return receiveMoney_; }
    void setReceiveMoney(float receiveMoney) { receiveMoney_ = receiveMoney; }
    // Times the promoter called the recipient from the list.
    std::int32_t callPhoneNum() const { return callPhoneNum_; }
    void setCallPhoneNum(std::int32_t callPhoneNum) { callPhoneNum_ = callPhoneNum; }
    // 1 when the recipient refused the parcel, 0 when signed.
    std::int32_t haveRefuse() const { return haveRefuse_; }
    void setHaveRefuse(std::int32_t haveRefuse) { haveRefuse_ = haveRefuse; }
    // The reply's query time, decimal text of milliseconds since 1970.
    const std::optional<std::string>& queryTime() const { return queryTime_; }
    void setQueryTime(std::optional<std::string> queryTime) { queryTime_ = std::move(queryTime); }
    // Seconds since 1970 at which the store wrote the row.
    double recordTime() const { return recordTime_; }
    void setRecordTime(double recordTime) { recordTime_ = recordTime; }
    // The list: 0 to hand over, 1 to deliver, 2 done.
    std::int32_t deliveryType() const { return deliveryType_; }
    void setDeliveryType(std::int32_t deliveryType) { deliveryType_ = deliveryType; }
    // Account that owns the row.
    const std::optional<std::string>& appertainUser() const { return appertainUser_; }
    void setAppertainUser(std::optional<std::string> appertainUser) { appertainUser_ = std::move(appertainUser); }

private:
    DeliveryModel() = default;

    std::optional<std::string> receiver_;
    std::optional<std::string> receiverTel_;
    std::optional<std::string> recevierAddress_;
    std::optional<std::string> waybillCode_;
    std::optional<std::string> handoverTimeStr_;
    float receiveMoney_ = 0;
    std::int32_t callPhoneNum_ = 0;
    std::int32_t haveRefuse_ = 0;
    std::optional<std::string> queryTime_;
    double recordTime_ = 0;
    std::int32_t deliveryType_ = 0;
    std::optional<std::string> appertainUser_;
};
