#pragma once

// One cooperation contract of the promoter, from an element of the contract reply's `data` list
// (the profile's contract list).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/libs/MTLModel.h"

class ContractModel : public platform::MTLModel {
public:
    static std::shared_ptr<ContractModel> create();

    // MTLJSONSerializing: the properties in declared order and the reply key of each mapped one.
    static const std::vector<platform::MTLProperty<ContractModel>>& properties();
    static const std::map<std::string, std::string>& JSONKeyPathsByPropertyKey();

    // The text of a review state: 0 "待提交", 1 "提交待审核", 2 "审核通过", 3 "审核不通过", 4 "已过期";
    // empty for any other value.
    static std::string auditStatusName(std::int32_t auditStatus);

    // Code of the cooperation point that holds the contract.
    const std::optional<std::string>& cooperationNum() const { return cooperationNum_; }
    void setCooperationNum(std::optional<std::string> cooperationNum) { cooperationNum_ = std::move(cooperationNum); }
    // The contract's subject.
    const std::optional<std::string>& contractContent() const { return contractContent_; }
    void setContractContent(std::optional<std::string> contractContent)
    {
        contractContent_ = std::move(contractContent);
    }
    // Dates as the service writes them.
    const std::optional<std::string>& applyDate() const { return applyDate_; }
    void setApplyDate(std::optional<std::string> applyDate) { applyDate_ = std::move(applyDate); }
    const std::optional<std::string>& effectiveDate() const { return effectiveDate_; }
    void setEffectiveDate(std::optional<std::string> effectiveDate) { effectiveDate_ = std::move(effectiveDate); }
    const std::optional<std::string>& expirationDate() const { return expirationDate_; }
    void setExpirationDate(std::optional<std::string> expirationDate) { expirationDate_ = std::move(expirationDate); }
    // Review state; `auditStatusName` gives its text.
    std::int32_t auditStatus() const { return auditStatus_; }
    void setAuditStatus(std::int32_t auditStatus) { auditStatus_ = auditStatus; }
    const std::optional<std::string>& contractNum() const { return contractNum_; }
    void setContractNum(std::optional<std::string> contractNum) { contractNum_ = std::move(contractNum); }

private:
    ContractModel() = default;

    std::optional<std::string> cooperationNum_;
    std::optional<std::string> contractContent_;
    std::optional<std::string> applyDate_;
    std::optional<std::string> effectiveDate_;
    std::optional<std::string> expirationDate_;
    std::int32_t auditStatus_ = 0;
    std::optional<std::string> contractNum_;
};
