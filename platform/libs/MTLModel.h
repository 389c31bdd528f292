#pragma once

// The model library's base class and the property table every model class declares.
//
// A model is a value object built from one dictionary of a decoded reply (MTLJSONAdapter) and,
// for the classes that are rows of a local table, stored column by column (LKDBHelper). Both read
// the same table: each entry names a property and points at the data member that holds it, and
// the kind of that member decides how a JSON value or a column is turned into it. The entries are
// listed in the class's declared order, which is also the order of the table's columns.
//
//   const std::vector<MTLProperty<MsgModel>>& MsgModel::properties()
//   {
//       static const std::vector<MTLProperty<MsgModel>> table {
//           { "noticeTitle", &MsgModel::noticeTitle_ },
//           { "isTop", &MsgModel::isTop_ },
//       };
//       return table;
//   }
//
// A new model has every text and list absent and every number 0; the members' default
// initialisers say so.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace platform {

class MTLModel {
public:
    virtual ~MTLModel() = default;

protected:
    MTLModel() = default;
    MTLModel(const MTLModel&) = default;
    MTLModel& operator=(const MTLModel&) = default;
};

// In the order of the alternatives of `MTLProperty::Member`.
enum class MTLPropertyKind { Text, Int, Float, Double, Bool, List, ModelList };

// A list property whose elements the model class makes itself from the dictionaries of a JSON
// array (a list of nested models). It is filled only from an array and is never a table column.
template <class Model>
struct MTLModelList {
    void (*assign)(Model& model, const nlohmann::json& array);
};

template <class Model>
struct MTLProperty {
    // Text: absent (nullopt) and empty are different values. List: an ordered JSON array, or null
    // while absent.
    using Member = std::variant<std::optional<std::string> Model::*, std::int32_t Model::*, float Model::*,
        double Model::*, bool Model::*, nlohmann::json Model::*, MTLModelList<Model>>;

    const char* name;
    Member member;

    MTLPropertyKind kind() const { return static_cast<MTLPropertyKind>(member.index()); }
};

namespace detail {
// Builds a visitor out of lambdas, one per member kind.
template <class... Ts>
struct MTLOverloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
MTLOverloaded(Ts...) -> MTLOverloaded<Ts...>;
} // namespace detail

} // namespace platform
