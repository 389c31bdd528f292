#pragma once

// Model classes of the library tests: one property of every kind, a key map with a renamed key and
// an unmapped property, a row of a table with insert hooks, and a class holding a list of models.

#include "platform/libs/MTLJSONSerializing.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fieldlark::test {

class SampleRow : public platform::MTLModel {
public:
    static std::shared_ptr<SampleRow> create() { return std::shared_ptr<SampleRow>(new SampleRow()); }

    static const std::vector<platform::MTLProperty<SampleRow>>& properties()
    {
        static const std::vector<platform::MTLProperty<SampleRow>> table {
            { "code", &SampleRow::code },
            { "title", &SampleRow::title },
            { "count", &SampleRow::count },
            { "price", &SampleRow::price },
            { "time", &SampleRow::time },
            { "unread", &SampleRow::unread },
            { "tags", &SampleRow::tags },
            { "note", &SampleRow::note },
        };
        return table;
    }
    // `note` is left out: it reads the reply key of its own name.
    static const std::map<std::string, std::string>& JSONKeyPathsByPropertyKey()
    {
        static const std::map<std::string, std::string> keys {
            { "code", "id" },
            { "title", "title" },
            { "count", "count" },
            { "price", "price" },
            { "time", "time" },
            { "unread", "unread" },
            { "tags", "tags" },
        };
        return keys;
    }

    static std::string getTableName() { return "SampleTable"; }
    static std::string getPrimaryKey() { return "code"; }

    // What the hooks saw, in order, since the last clear.
    static std::vector<std::string>& hookCalls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
    static void dbWillInsert(const SampleRow& row) { hookCalls().push_back("will " + row.code.value_or("?")); }
    static void dbDidInserted(const SampleRow& row, bool result)
    {
        hookCalls().push_back("did " + row.code.value_or("?") + (result ? " ok" : " failed"));
    }

    // Every property by name, absent texts and lists as null: what a test compares.
    nlohmann::json fields() const
    {
        const auto text
            = [](const std::optional<std::string>& value) { return value ? nlohmann::json(*value) : nlohmann::json(); };
        return {
            { "code", text(code) },
            { "title", text(title) },
            { "count", count },
            { "price", price },
            { "time", time },
            { "unread", unread },
            { "tags", tags },
            { "note", text(note) },
        };
    }

    std::optional<std::string> code;
    std::optional<std::string> title;
    std::int32_t count = 0;
    float price = 0;
    double time = 0;
    bool unread = false;
    nlohmann::json tags;
    std::optional<std::string> note;

private:
    SampleRow() = default;
};

// A class with a list of nested models, built from the reply's "children".
class SampleParent : public platform::MTLModel {
public:
    static std::shared_ptr<SampleParent> create() { return std::shared_ptr<SampleParent>(new SampleParent()); }

    static const std::vector<platform::MTLProperty<SampleParent>>& properties()
    {
        static const std::vector<platform::MTLProperty<SampleParent>> table {
            { "name", &SampleParent::name },
            { "children", platform::MTLModelList<SampleParent> { [](SampleParent& parent, const nlohmann::json& array) {
                 parent.children.clear();
                 for (const auto& element : array) {
                     if (!element.is_object())
                         continue;
                     const auto id = element.find("id");
                     parent.children.push_back(id != element.end() && id->is_string() ? id->get<std::string>() : "");
                 }
             } } },
        };
        return table;
    }
    static const std::map<std::string, std::string>& JSONKeyPathsByPropertyKey()
    {
        static const std::map<std::string, std::string> keys { { "name", "name" }, { "children", "children" } };
        return keys;
    }

    static std::string getTableName() { return "ParentTable"; }
    static std::string getPrimaryKey() { return "name"; }

    std::optional<std::string> name;
    // The ids of the children made, standing in for the nested models.
    std::vector<std::string> children;

private:
    SampleParent() = default;
};

static_assert(platform::MTLJSONSerializing<SampleRow>);
static_assert(platform::MTLJSONSerializing<SampleParent>);

} // namespace fieldlark::test
