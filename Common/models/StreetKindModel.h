#pragma once

// One product-street sub-category: an element of a category's `children`, with the category's
// fields (StreetCategoryModel) and its own children as received.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Common/models/StreetCategoryModel.h"

class StreetKindModel : public StreetCategoryModel {
public:
    static std::shared_ptr<StreetKindModel> create();

    // MTLJSONSerializing: the properties in declared order and the reply key of each mapped one.
    static const std::vector<platform::MTLProperty<StreetKindModel>>& properties();
    static const std::map<std::string, std::string>& JSONKeyPathsByPropertyKey();

    // The sub-category's own children, the dictionaries as received.
    const nlohmann::json& kindArray() const { return kindArray_; }
    void setKindArray(nlohmann::json kindArray) { kindArray_ = std::move(kindArray); }

private:
    StreetKindModel() = default;

    nlohmann::json kindArray_;
};
