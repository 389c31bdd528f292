#pragma once

// One settlement sheet of a settled month, from an element of the month's inner `data` list.
// `modelWithSettlement` also makes its fee lines from the element's `feeVos`.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/libs/MTLModel.h"

class FeeVosModel;

class CommissionHistoryModel : public platform::MTLModel {
public:
    static std::shared_ptr<CommissionHistoryModel> create();

    // MTLJSONSerializing: the properties in declared order and the reply key of each mapped one.
    static const std::vector<platform::MTLProperty<CommissionHistoryModel>>& properties();
    static const std::map<std::string, std::string>& JSONKeyPathsByPropertyKey();

    // The model of a settlement element with `feeVosArr` made from its `feeVos`; null for anything
    // but an object.
    static std::shared_ptr<CommissionHistoryModel> modelWithSettlement(const nlohmann::json& element);
    // One FeeVosModel per dictionary of `feeVos` (other elements are skipped); empty for null, a
    // missing list or anything but an array.
    static std::vector<std::shared_ptr<FeeVosModel>> feeVosArrWithFeeVos(const nlohmann::json& feeVos);
    // Payment state: 30 and below "未发放", 31 and above "已发放".
    static std::string stateName(std::int32_t state);

    // Settlement sheet id.
    std::int32_t orderID() const { return orderID_; }
    void setOrderID(std::int32_t orderID) { orderID_ = orderID; }
    // Amount payable to the promoter; the sheet's amount is `apMoney` - `arMoney`.
    float apMoney() const { return apMoney_; }
    void setApMoney(float apMoney) { apMoney_ = apMoney; }
    // Amount deducted from the promoter.
    float arMoney() const { return arMoney_; }
    void setArMoney(float arMoney) { arMoney_ = arMoney; }
    // Settling organisation.
    const std::optional<std::string>& orgName() const { return orgName_; }
    void setOrgName(std::optional<std::string> orgName) { orgName_ = std::move(orgName); }
    const std::optional<std::string>& applyTime() const { return applyTime_; }
    void setApplyTime(std::optional<std::string> applyTime) { applyTime_ = std::move(applyTime); }
    const std::optional<std::string>& createTime() const { return createTime_; }
    void setCreateTime(std::optional<std::string> createTime) { createTime_ = std::move(createTime); }
    // Payment state; `stateName` gives its text.
    std::int32_t state() const { return state_; }
    void setState(std::int32_t state) { state_ = state; }
    // The sheet's fee lines.
    const std::vector<std::shared_ptr<FeeVosModel>>& feeVosArr() const { return feeVosArr_; }
    void setFeeVosArr(std::vector<std::shared_ptr<FeeVosModel>> feeVosArr) { feeVosArr_ = std::move(feeVosArr); }

private:
    CommissionHistoryModel() = default;

    std::int32_t orderID_ = 0;
    float apMoney_ = 0;
    float arMoney_ = 0;
    std::optional<std::string> orgName_;
    std::optional<std::string> applyTime_;
    std::optional<std::string> createTime_;
    std::int32_t state_ = 0;
    std::vector<std::shared_ptr<FeeVosModel>> feeVosArr_;
};
