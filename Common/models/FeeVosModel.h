#pragma once

// One fee line of a settlement sheet: an element of its `feeVos`. Every property reads the reply
// key of its own name.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/libs/MTLModel.h"

class FeeVosModel : public platform::MTLModel {
public:
    static std::shared_ptr<FeeVosModel> create();

    // MTLJSONSerializing: the properties in declared order and the reply key of each mapped one.
    static const std::vector<platform::MTLProperty<FeeVosModel>>& properties();
    static const std::map<std::string, std::string>& JSONKeyPathsByPropertyKey();

    // Payable or receivable kind of the line.
    std::int32_t arapType() const { return arapType_; }
    void setArapType(std::int32_t arapType) { arapType_ = arapType; }
    std::int32_t billCount() const { return billCount_; }
    void setBillCount(std::int32_t billCount) { billCount_ = billCount; }
    // Fee type code (`businessTypeName`).
    std::int32_t businessType() const { return businessType_; }
    void setBusinessType(std::int32_t businessType) { businessType_ = businessType; }
    std::int32_t feeType() const { return feeType_; }
    void setFeeType(std::int32_t feeType) { feeType_ = feeType; }
    float money() const { return money_; }
    void setMoney(float money) { money_ = money; }
    // Settlement sheet the line belongs to.
    std::int32_t settlementId() const { return settlementId_; }
    void setSettlementId(std::int32_t settlementId) { settlementId_ = settlementId; }

private:
    FeeVosModel() = default;

    std::int32_t arapType_ = 0;
    std::int32_t billCount_ = 0;
    std::int32_t businessType_ = 0;
    std::int32_t feeType_ = 0;
    float money_ = 0;
    std::int32_t settlementId_ = 0;
};
