/*
 * Gives the adapter its tables for a customer entry, whose two properties keep their reply key
 * names unchanged; create wraps the private constructor in a shared pointer.
 */
#include "Common/models/ClientDetailModel.h"

std::shared_ptr<ClientDetailModel> ClientDetailModel::create()
{
    return std::shared_ptr<ClientDetailModel>(new ClientDetailModel());
}

const std::vector<platform::MTLProperty<ClientDetailModel>>& ClientDetailModel::properties()
{
    // Built once on first call and shared after that; entries follow declared order.
    static const std::vector<platform::MTLProperty<ClientDetailModel>> table {
        { "qhAccount", &ClientDetailModel::qhAccount_ },
        { "createTime", &ClientDetailModel::createTime_ },
    };
    return table;
}

const std::map<std::string, std::string>& ClientDetailModel::JSONKeyPathsByPropertyKey()
{
    static const std::map<std::string, std::string> keys {
        { "qhAccount", "qhAccount" },
        { "createTime", "createTime" },
    };
    return keys;
}
