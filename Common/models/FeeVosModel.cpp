/*
 * Builds settlement fee lines and gives their property table along with an empty key map.
 */
#include "Common/models/FeeVosModel.h"

std::shared_ptr<FeeVosModel> FeeVosModel::create() { return std::shared_ptr<FeeVosModel>(new FeeVosModel()); }

const std::vector<platform::MTLProperty<FeeVosModel>>& FeeVosModel::properties()
{
    // All six properties are numbers, so a line from create starts with every value at zero.
    static const std::vector<platform::MTLProperty<FeeVosModel>> table {
        { "arapType", &FeeVosModel::arapType_ },
        { "billCount", &FeeVosModel::billCount_ },
        { "businessType", &FeeVosModel::businessType_ },
        { "feeType", &FeeVosModel::feeType_ },
        { "money", &FeeVosModel::money_ },
        { "settlementId", &FeeVosModel::settlementId_ },
    };
    return table;
}

const std::map<std::string, std::string>& FeeVosModel::JSONKeyPathsByPropertyKey()
{
    // Having no entries means no property is given a reply key different from its own name.
    static const std::map<std::string, std::string> keys;
    return keys;
}
