#pragma once

// Builds models from dictionaries of decoded JSON replies, through each class's property table and
// key map (see MTLJSONSerializing.h). No model declares value transformers, so the adapter
// converts by the kind of the property alone:
//
//   text       a text as it stands; a number as its decimal text ("7", "0.1"); a boolean as "1"/"0"
//   int        a number or a numeric text that fits in 32 bits (a fraction is cut toward zero)
//   float      a number or a numeric text within the range of a 32-bit real
//   double     a number or a numeric text
//   bool       a number or a numeric text, non-zero reads 1
//   list       an array only
//   model list an array only; the class makes its models from the array's dictionaries
//
// A boolean reads 1 or 0 wherever a number is taken, as the platform's decoder gives it. Any other
// value (null, an object, an array where a scalar is wanted, a text that is not wholly a number, a
// number out of range) leaves the property at its initial value: the model is still made. A
// "numeric text" is an optional sign and a decimal number with optional fraction and exponent,
// optionally surrounded by blanks ("12", " -3.5 ", "1e3"); never "12abc", "0x1F", "inf" or "".
//
// Anything but a JSON object yields no model. The adapter never throws and keeps no state: any
// thread.
//
//   auto notice = MTLJSONAdapter::modelOfClass<MsgModel>(element);   // null when none
//   auto contracts = MTLJSONAdapter::modelsOfClass<ContractModel>(reply["data"]);

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/libs/MTLJSONSerializing.h"

namespace platform {

namespace detail {

// The conversions of the table above; nothing means "leave the initial value".
std::optional<std::string> mtlText(const nlohmann::json& value);
std::optional<std::string> mtlText(nlohmann::json&& value);
std::optional<std::int32_t> mtlInt(const nlohmann::json& value);
std::optional<float> mtlFloat(const nlohmann::json& value);
std::optional<double> mtlDouble(const nlohmann::json& value);
std::optional<bool> mtlBool(const nlohmann::json& value);

// Sets one property from a JSON value by the rules above. LKDBHelper reads its columns through
// this too, so a stored row and a reply fill a model alike. An rvalue's text is moved, not copied.
template <class Model, class Value>
requires std::same_as<std::remove_cvref_t<Value>, nlohmann::json>
void mtlAssign(Model& model, const MTLProperty<Model>& property, Value&& value)
{
    std::visit(MTLOverloaded {
                   [&](std::optional<std::string> Model::*member) {
                       if (auto text = mtlText(std::forward<Value>(value)))
                           model.*member = std::move(*text);
                   },
                   [&](std::int32_t Model::*member) {
                       if (auto number = mtlInt(value))
                           model.*member = *number;
                   },
                   [&](float Model::*member) {
                       if (auto number = mtlFloat(value))
                           model.*member = *number;
                   },
                   [&](double Model::*member) {
                       if (auto number = mtlDouble(value))
                           model.*member = *number;
                   },
                   [&](bool Model::*member) {
                       if (auto flag = mtlBool(value))
                           model.*member = *flag;
                   },
                   [&](nlohmann::json Model::*member) {
                       if (value.is_array())
                           model.*member = std::forward<Value>(value);
                   },
                   [&](const MTLModelList<Model>& list) {
                       if (value.is_array())
                           list.assign(model, value);
                   },
               },
        property.member);
}

// The reply key of each property, in the order of `properties()`: the mapped key, or the
// property's own name when the map leaves it out.
template <MTLJSONSerializing Model>
const std::vector<std::string>& mtlReplyKeys()
{
    // Derived once from the class's constant tables.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> found;
        const auto& map = Model::JSONKeyPathsByPropertyKey();
        for (const auto& property : Model::properties()) {
            const auto mapped = map.find(property.name);
            found.push_back(mapped != map.end() ? mapped->second : std::string(property.name));
        }
        return found;
    }();
    return keys;
}

} // namespace detail

class MTLJSONAdapter {
public:
    MTLJSONAdapter() = delete;

    // `+modelOfClass:fromJSONDictionary:error:` without the error holder: null for anything but
    // an object.
    template <MTLJSONSerializing Model>
    static std::shared_ptr<Model> modelOfClass(const nlohmann::json& dictionary)
    {
        if (!dictionary.is_object())
            return nullptr;
        auto model = Model::create();
        const auto& properties = Model::properties();
        const auto& keys = detail::mtlReplyKeys<Model>();
        for (std::size_t i = 0; i < properties.size(); ++i) {
            const auto found = dictionary.find(keys[i]);
            if (found != dictionary.end())
                detail::mtlAssign(*model, properties[i], *found);
        }
        return model;
    }

    // One model per element of an array that yields one (the dictionaries), in order; nothing for
    // anything but an array.
    template <MTLJSONSerializing Model>
    static std::vector<std::shared_ptr<Model>> modelsOfClass(const nlohmann::json& array)
    {
        std::vector<std::shared_ptr<Model>> models;
        if (!array.is_array())
            return models;
        for (const auto& element : array) {
            if (auto model = modelOfClass<Model>(element))
                models.push_back(std::move(model));
        }
        return models;
    }
};

} // namespace platform
