#pragma once

// The unsettled sum of one fee type in the current month (the month figures).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/libs/MTLModel.h"

class CommissionMonthModel : public platform::MTLModel {
public:
    static std::shared_ptr<CommissionMonthModel> create();

    // MTLJSONSerializing: the properties in declared order and the reply key of each mapped one.
    static const std::vector<platform::MTLProperty<CommissionMonthModel>>& properties();
    static const std::map<std::string, std::string>& JSONKeyPathsByPropertyKey();

    // The fee types the month figures show, in their order; they ignore the others.
    static const std::vector<std::int32_t>& shownBusinessTypes();

    // Description of the business object.
    const std::optional<std::string>& bussineObject() const { return bussineObject_; }
    void setBussineObject(std::optional<std::string> bussineObject) { bussineObject_ = std::move(bussineObject); }
    // Fee type code (`businessTypeName`).
    std::int32_t businessType() const { return businessType_; }
    void setBusinessType(std::int32_t businessType) { businessType_ = businessType; }
    float sumMoney() const { return sumMoney_; }
    void setSumMoney(float sumMoney) { sumMoney_ = sumMoney; }

private:
    CommissionMonthModel() = default;

    std::optional<std::string> bussineObject_;
    std::int32_t businessType_ = 0;
    float sumMoney_ = 0;
};
