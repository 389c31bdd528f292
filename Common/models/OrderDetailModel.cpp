/*
 * Gives the settlement order line a factory and the two static tables the MTLModel layer reads.
 * The order number comes from the reply key `billCode`; the other three fields come from keys of
 * their own names.
 */
#include "Common/models/OrderDetailModel.h"

std::shared_ptr<OrderDetailModel> OrderDetailModel::create()
{
    // The constructor is private, so std::make_shared cannot reach it, but plain new inside the
    // class can.
    return std::shared_ptr<OrderDetailModel>(new OrderDetailModel());
}

const std::vector<platform::MTLProperty<OrderDetailModel>>& OrderDetailModel::properties()
{
    // Built on the first call and returned by reference, so every caller shares one table.
    static const std::vector<platform::MTLProperty<OrderDetailModel>> table {
        { "orderID", &OrderDetailModel::orderID_ },
        { "businessType", &OrderDetailModel::businessType_ },
        { "money", &OrderDetailModel::money_ },
        { "orderAmount", &OrderDetailModel::orderAmount_ },
    };
    return table;
}

const std::map<std::string, std::string>& OrderDetailModel::JSONKeyPathsByPropertyKey()
{
    static const std::map<std::string, std::string> keys {
        { "orderID", "billCode" },
        { "businessType", "businessType" },
        { "money", "money" },
        { "orderAmount", "orderAmount" },
    };
    return keys;
}
