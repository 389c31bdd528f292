/*
 * Declares how a promotion material is read from a reply. Three properties take shorter reply keys
 * (promotionId from `id`, promotionName from `name`, imageUrl from `url`), while the two links
 * keep their own names.
 */
#include "Common/models/PromotionModel.h"

std::shared_ptr<PromotionModel> PromotionModel::create()
{
    return std::shared_ptr<PromotionModel>(new PromotionModel());
}

const std::vector<platform::MTLProperty<PromotionModel>>& PromotionModel::properties()
{
    // Built on the first call and returned by reference; later calls reuse the same table.
    static const std::vector<platform::MTLProperty<PromotionModel>> table {
        { "promotionId", &PromotionModel::promotionId_ },
        { "promotionName", &PromotionModel::promotionName_ },
        { "imageUrl", &PromotionModel::imageUrl_ },
        { "unionUrl", &PromotionModel::unionUrl_ },
        { "clickUrl", &PromotionModel::clickUrl_ },
    };
    return table;
}

const std::map<std::string, std::string>& PromotionModel::JSONKeyPathsByPropertyKey()
{
    static const std::map<std::string, std::string> keys {
        { "promotionId", "id" },
        { "promotionName", "name" },
        { "imageUrl", "url" },
        { "unionUrl", "unionUrl" },
        { "clickUrl", "clickUrl" },
    };
    return keys;
}
