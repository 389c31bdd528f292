/*
 * Builds the sub-category's tables from the shared category ones and adds one property whose reply
 * key differs from its name.
 */
#include "Common/models/StreetKindModel.h"

std::shared_ptr<StreetKindModel> StreetKindModel::create()
{
    return std::shared_ptr<StreetKindModel>(new StreetKindModel());
}

const std::vector<platform::MTLProperty<StreetKindModel>>& StreetKindModel::properties()
{
    static const auto table = categoryPropertiesWith<StreetKindModel>({
        { "kindArray", &StreetKindModel::kindArray_ },
    });
    return table;
}

const std::map<std::string, std::string>& StreetKindModel::JSONKeyPathsByPropertyKey()
{
    // `kindArray` is filled from the reply's `children`.
    static const auto keys = categoryKeysWith({ { "kindArray", "children" } });
    return keys;
}
