#pragma once

// One top-level product-street category, from an element of the category reply's `data` list,
// with the fields it shares with its sub-categories (StreetCategoryModel). Its `children` become
// one StreetKindModel each (the adapter builds them; a null or missing `children` leaves the list
// empty).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Common/models/StreetCategoryModel.h"

class StreetKindModel;

class StreetModel : public StreetCategoryModel {
public:
    static std::shared_ptr<StreetModel> create();

    // MTLJSONSerializing: the properties in declared order and the reply key of each mapped one.
    static const std::vector<platform::MTLProperty<StreetModel>>& properties();
    static const std::map<std::string, std::string>& JSONKeyPathsByPropertyKey();

    // One StreetKindModel per dictionary of `children`, in order; empty for null, a missing list or
    // anything but an array.
    static std::vector<std::shared_ptr<StreetKindModel>> streetKindArrayWithChildren(const nlohmann::json& children);

    // The sub-categories, one per child dictionary.
    const std::vector<std::shared_ptr<StreetKindModel>>& streetKindArray() const { return streetKindArray_; }
    void setStreetKindArray(std::vector<std::shared_ptr<StreetKindModel>> streetKindArray)
    {
        streetKindArray_ = std::move(streetKindArray);
    }
    // Image shown until the icon has loaded; the product-street page sets it by position.
    const std::optional<std::string>& placeholderImageName() const { return placeholderImageName_; }
    void setPlaceholderImageName(std::optional<std::string> placeholderImageName)
    {
        placeholderImageName_ = std::move(placeholderImageName);
    }

private:
    StreetModel() = default;

    std::vector<std::shared_ptr<StreetKindModel>> streetKindArray_;
    std::optional<std::string> placeholderImageName_;
};
