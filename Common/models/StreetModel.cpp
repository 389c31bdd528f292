/*
 * Supplies StreetModel's JSON mapping tables: the property table adds the sub-category list and
 * the placeholder image name to the category fields, and the key table reads the list from the
 * reply's `children` key, whose dictionaries the adapter turns into StreetKindModel objects.
 */
#include "Common/models/StreetModel.h"

#include "Common/models/StreetKindModel.h"
#include "platform/libs/MTLJSONAdapter.h"

std::shared_ptr<StreetModel> StreetModel::create() { return std::shared_ptr<StreetModel>(new StreetModel()); }

const std::vector<platform::MTLProperty<StreetModel>>& StreetModel::properties()
{
    // A function-local static, built once on first call; every later call returns the same table.
    static const auto table = categoryPropertiesWith<StreetModel>({
        { "streetKindArray",
            platform::MTLModelList<StreetModel> { [](StreetModel& model, const nlohmann::json& children) {
                // Assigns a whole new vector, so any earlier list is replaced rather than
                // extended.
                model.streetKindArray_ = streetKindArrayWithChildren(children);
            } } },
        { "placeholderImageName", &StreetModel::placeholderImageName_ },
    });
    return table;
}

const std::map<std::string, std::string>& StreetModel::JSONKeyPathsByPropertyKey()
{
    static const auto keys = categoryKeysWith({ { "streetKindArray", "children" } });
    return keys;
}

std::vector<std::shared_ptr<StreetKindModel>> StreetModel::streetKindArrayWithChildren(const nlohmann::json& children)
{
    return platform::MTLJSONAdapter::modelsOfClass<StreetKindModel>(children);
}
