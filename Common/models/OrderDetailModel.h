#pragma once

// One order line in the detail of a settlement sheet.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/libs/MTLModel.h"

class OrderDetailModel : public platform::MTLModel {
public:
    static std::shared_ptr<OrderDetailModel> create();

    // MTLJSONSerializing: the properties in declared order and the reply key of each mapped one.
    static const std::vector<platform::MTLProperty<OrderDetailModel>>& properties();
    static const std::map<std::string, std::string>& JSONKeyPathsByPropertyKey();

    // Order number.
    const std::optional<std::string>& orderID() const { return orderID_; }
    void setOrderID(std::optional<std::string> orderID) { orderID_ = std::move(orderID); }
    // Fee type code (`businessTypeName`).
    std::int32_t businessType() const { return businessType_; }
    void setBusinessType(std::int32_t businessType) { businessType_ = businessType; }
    // Fee earned or deducted.
    float money() const { return money_; }
    void setMoney(float money) { money_ = money; }
    float orderAmount() const { return orderAmount_; }
    void setOrderAmount(float orderAmount) { orderAmount_ = orderAmount; }

private:
    OrderDetailModel() = default;

    std::optional<std::string> orderID_;
    std::int32_t businessType_ = 0;
    float money_ = 0;
    float orderAmount_ = 0;
};
