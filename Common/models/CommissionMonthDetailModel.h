/*
 * Declares the fee detail line as an MTLModel with a private constructor, so instances exist only
 * as shared pointers from create. Texts are optional, so an absent value stays apart from an empty
 * one, and numbers start at zero.
 */
#pragma once

// One unsettled fee detail line of the month detail list.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/libs/MTLModel.h"

class CommissionMonthDetailModel : public platform::MTLModel {
public:
    static std::shared_ptr<CommissionMonthDetailModel> create();

    // MTLJSONSerializing: the properties in declared order and the reply key of each mapped one.
    static const std::vector<platform::MTLProperty<CommissionMonthDetailModel>>& properties();
    static const std::map<std::string, std::string>& JSONKeyPathsByPropertyKey();

    // Order number.
    const std::optional<std::string>& orderNO() const { return orderNO_; }
    // Takes the value by copy and moves it in, so a caller passing a temporary avoids a second
    // copy.
    void setOrderNO(std::optional<std::string> orderNO) { orderNO_ = std::move(orderNO); }
    float money() const { return money_; }
    void setMoney(float money) { money_ = money; }
    float orderAmount() const { return orderAmount_; }
    void setOrderAmount(float orderAmount) { orderAmount_ = orderAmount; }
    // Settling organisation.
    const std::optional<std::string>& comName() const { return comName_; }
    void setComName(std::optional<std::string> comName) { comName_ = std::move(comName); }
    // Read from the reply key "id"; a line built by create and never given a reply keeps 0.
    std::int32_t detailId() const { return detailId_; }
    void setDetailId(std::int32_t detailId) { detailId_ = detailId; }

private:
    CommissionMonthDetailModel() = default;

    std::optional<std::string> orderNO_;
    float money_ = 0;
    float orderAmount_ = 0;
    std::optional<std::string> comName_;
    std::int32_t detailId_ = 0;
};
