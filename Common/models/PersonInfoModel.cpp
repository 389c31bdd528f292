/*
 * Builds the person-info model straight from a reply, without MTLModel tables. A failed reply, or
 * one without a dictionary, gives no model. The five texts come through the safe accessor, and a
 * local helper flattens the two area lists to texts.
 */
#include "Common/models/PersonInfoModel.h"

#include "Common/categories/YRSafeCategory.h"
#include "Common/net/HVKReplyEnvelope.h"

namespace {

// Returns an empty list when the input is absent or not an array. A number keeps its JSON text, so
// 3 becomes "3" and 2.5 becomes "2.5"; null, booleans, arrays and objects are dropped.
std::vector<std::string> personInfoAreaTexts(const std::optional<nlohmann::json>& list)
{
    std::vector<std::string> texts;
    if (!list || !list->is_array())
        return texts;
    for (const auto& element : *list) {
        if (element.is_string())
            texts.push_back(element.get<std::string>());
        else if (element.is_number())
            texts.push_back(element.dump());
    }
    return texts;
}

} // namespace

std::optional<PersonInfoModel> PersonInfoModel::modelWithReply(const std::optional<nlohmann::json>& reply)
{
    if (!HVKReplyEnvelope::isSuccess(reply))
        return std::nullopt;
    const auto data = HVKReplyEnvelope::dataDictionary(reply);
    if (!data)
        return std::nullopt;
    PersonInfoModel model;
    model.staffName_ = YRSafeCategory::stringForKeySafe(*data, "staffName");
    model.qhAccount_ = YRSafeCategory::stringForKeySafe(*data, "qhAccount");
    model.phone_ = YRSafeCategory::stringForKeySafe(*data, "phone");
    model.cooperationName_ = YRSafeCategory::stringForKeySafe(*data, "cooperationName");
    model.cooperationCode_ = YRSafeCategory::stringForKeySafe(*data, "cooperationCode");
    model.deliveryAreas_ = personInfoAreaTexts(YRSafeCategory::mutableArrayForKeySafe(*data, "deliveryAreas"));
    model.promotionAreas_ = personInfoAreaTexts(YRSafeCategory::mutableArrayForKeySafe(*data, "promotionAreas"));
    return model;
}
