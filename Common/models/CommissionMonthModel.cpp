/*
 * Builds month fee-type sums and gives their property table, their reply keys and the fixed list
 * of shown fee types.
 */
#include "Common/models/CommissionMonthModel.h"

std::shared_ptr<CommissionMonthModel> CommissionMonthModel::create()
{
    return std::shared_ptr<CommissionMonthModel>(new CommissionMonthModel());
}

const std::vector<platform::MTLProperty<CommissionMonthModel>>& CommissionMonthModel::properties()
{
    static const std::vector<platform::MTLProperty<CommissionMonthModel>> table {
        { "bussineObject", &CommissionMonthModel::bussineObject_ },
        { "businessType", &CommissionMonthModel::businessType_ },
        { "sumMoney", &CommissionMonthModel::sumMoney_ },
    };
    return table;
}

const std::map<std::string, std::string>& CommissionMonthModel::JSONKeyPathsByPropertyKey()
{
    // bussineObject reads the reply key businessObject, which is spelled differently from the
    // property; the other two read keys of their own names.
    static const std::map<std::string, std::string> keys {
        { "bussineObject", "businessObject" },
        { "businessType", "businessType" },
        { "sumMoney", "sumMoney" },
    };
    return keys;
}

const std::vector<std::int32_t>& CommissionMonthModel::shownBusinessTypes()
{
    // The list keeps this order rather than a sorted one, so 6 comes after 12 for anyone walking
    // it.
    static const std::vector<std::int32_t> types { 1, 2, 11, 12, 6 };
    return types;
}
