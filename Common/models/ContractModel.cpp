/*
 * Builds contract records, maps their properties to reply keys and turns a review state into its
 * display text.
 */
#include "Common/models/ContractModel.h"

std::shared_ptr<ContractModel> ContractModel::create() { return std::shared_ptr<ContractModel>(new ContractModel()); }

const std::vector<platform::MTLProperty<ContractModel>>& ContractModel::properties()
{
    static const std::vector<platform::MTLProperty<ContractModel>> table {
        { "cooperationNum", &ContractModel::cooperationNum_ },
        { "contractContent", &ContractModel::contractContent_ },
        { "applyDate", &ContractModel::applyDate_ },
        { "effectiveDate", &ContractModel::effectiveDate_ },
        { "expirationDate", &ContractModel::expirationDate_ },
        { "auditStatus", &ContractModel::auditStatus_ },
        { "contractNum", &ContractModel::contractNum_ },
    };
    return table;
}

const std::map<std::string, std::string>& ContractModel::JSONKeyPathsByPropertyKey()
{
    // Only auditStatus reads a key of its own name; the three dates read the text forms whose keys
    // end in Str.
    static const std::map<std::string, std::string> keys {
        { "cooperationNum", "cooperationCode" },
        { "contractContent", "contractSubjectName" },
        { "applyDate", "applyDateStr" },
        { "effectiveDate", "effectiveDateStr" },
        { "expirationDate", "expirationDateStr" },
        { "auditStatus", "auditStatus" },
        { "contractNum", "contractNo" },
    };
    return keys;
}

std::string ContractModel::auditStatusName(std::int32_t auditStatus)
{
    // A model from create that is never given a status keeps 0 and so shows the case-0 text.
    switch (auditStatus) {
    case 0:
        return "待提交";
    case 1:
        return "提交待审核";
    case 2:
        return "审核通过";
    case 3:
        return "审核不通过";
    case 4:
        return "已过期";
    default:
        // Any unlisted state, such as 5 or -1, falls here and yields an empty string rather than
        // an error.
        return "";
    }
}
