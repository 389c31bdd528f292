#pragma once

// Reading and filling any model through its property table, so the model tests compare whole
// models instead of a getter at a time.

#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/libs/MTLModel.h"

namespace fieldlark::test {

template <class... Ts>
struct Visitor : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Visitor(Ts...) -> Visitor<Ts...>;

// Every property by name; absent texts and lists are null. A list of models, which the table
// cannot read back, is left out.
template <class Model>
nlohmann::json fieldsOf(const Model& model)
{
    nlohmann::json fields = nlohmann::json::object();
    for (const auto& property : Model::properties()) {
        std::visit(Visitor {
                       [&](std::optional<std::string> Model::*member) {
                           const auto& text = model.*member;
                           fields[property.name] = text ? nlohmann::json(*text) : nlohmann::json();
                       },
                       [&](const platform::MTLModelList<Model>&) {},
                       [&](auto member) { fields[property.name] = model.*member; },
                   },
            property.member);
    }
    return fields;
}

// One value per kind, written into every property of that kind.
struct FieldValues {
    std::optional<std::string> text;
    std::int32_t integer = 0;
    float real = 0;
    double wide = 0;
    bool flag = false;
    nlohmann::json list;
};

template <class Model>
void fillEveryProperty(Model& model, const FieldValues& values)
{
    for (const auto& property : Model::properties()) {
        std::visit(Visitor {
                       [&](std::optional<std::string> Model::*member) { model.*member = values.text; },
                       [&](std::int32_t Model::*member) { model.*member = values.integer; },
                       [&](float Model::*member) { model.*member = values.real; },
                       [&](double Model::*member) { model.*member = values.wide; },
                       [&](bool Model::*member) { model.*member = values.flag; },
                       [&](nlohmann::json Model::*member) { model.*member = values.list; },
                       [&](const platform::MTLModelList<Model>&) {},
                   },
            property.member);
    }
}

} // namespace fieldlark::test
