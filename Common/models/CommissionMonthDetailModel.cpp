/*
 * Builds fee detail lines and gives the adapter their property table and the reply key of each
 * property.
 */
#include "Common/models/CommissionMonthDetailModel.h"

std::shared_ptr<CommissionMonthDetailModel> CommissionMonthDetailModel::create()
{
    return std::shared_ptr<CommissionMonthDetailModel>(new CommissionMonthDetailModel());
}

const std::vector<platform::MTLProperty<CommissionMonthDetailModel>>& CommissionMonthDetailModel::properties()
{
    // Function-local static, built once on the first call and shared by every later caller; its
    // order follows the declared fields.
    static const std::vector<platform::MTLProperty<CommissionMonthDetailModel>> table {
        { "orderNO", &CommissionMonthDetailModel::orderNO_ },
        { "money", &CommissionMonthDetailModel::money_ },
        { "orderAmount", &CommissionMonthDetailModel::orderAmount_ },
        { "comName", &CommissionMonthDetailModel::comName_ },
        { "detailId", &CommissionMonthDetailModel::detailId_ },
    };
    return table;
}

const std::map<std::string, std::string>& CommissionMonthDetailModel::JSONKeyPathsByPropertyKey()
{
    // Three properties are renamed: orderNO reads billCode, comName reads settlementOrgname and
    // detailId reads id.
    static const std::map<std::string, std::string> keys {
        { "orderNO", "billCode" },
        { "money", "money" },
        { "orderAmount", "orderAmount" },
        { "comName", "settlementOrgname" },
        { "detailId", "id" },
    };
    return keys;
}
