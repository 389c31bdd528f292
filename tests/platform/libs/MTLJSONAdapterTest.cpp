// The adapter turns reply dictionaries into models by the kind of each property, and a value it
// cannot take leaves the property as a new model has it instead of failing.

#include "platform/libs/MTLJSONAdapter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "tests/platform/libs/SampleRows.h"

namespace fieldlark::test {
namespace {

using nlohmann::json;
using platform::MTLJSONAdapter;

json freshFields() { return SampleRow::create()->fields(); }

TEST(MTLJSONAdapterTest, ConvertsEachValueByThePropertysKind)
{
    const struct {
        const char* name;
        json reply;
        json changed; // the fields that differ from a new model
    } cases[] = {
        { "texts as they stand, empty included", { { "id", "" }, { "title", "栖槐 \"街\" 'x'" } },
            { { "code", "" }, { "title", "栖槐 \"街\" 'x'" } } },
        { "numeric texts fill numbers", { { "count", "42" }, { "price", "2.5" }, { "time", "1e3" }, { "unread", "1" } },
            { { "count", 42 }, { "price", 2.5f }, { "time", 1000.0 }, { "unread", true } } },
        { "blanks and signs around numeric texts", { { "count", " -7 " }, { "price", "+0.5" } },
            { { "count", -7 }, { "price", 0.5f } } },
        { "a fraction is cut toward zero in an int", { { "count", -3.9 } }, { { "count", -3 } } },
        { "a fractional text is cut too", { { "count", "3.9" } }, { { "count", 3 } } },
        { "32-bit bounds fit", { { "count", std::numeric_limits<std::int32_t>::min() } },
            { { "count", std::numeric_limits<std::int32_t>::min() } } },
        { "upper bound as text", { { "count", "2147483647" } }, { { "count", 2147483647 } } },
        { "booleans read 1 and 0", { { "count", true }, { "price", true }, { "time", true }, { "unread", true } },
            { { "count", 1 }, { "price", 1.0f }, { "time", 1.0 }, { "unread", true } } },
        { "a boolean into a text", { { "title", false } }, { { "title", "0" } } },
        { "numbers into texts as decimal text", { { "id", 7 }, { "title", 0.1 }, { "note", -12 } },
            { { "code", "7" }, { "title", "0.1" }, { "note", "-12" } } },
        { "a whole real into a text", { { "title", 3.0 } }, { { "title", "3" } } },
        { "a large unsigned number", { { "title", 18446744073709551615ULL }, { "time", 18446744073709551615ULL } },
            { { "title", "18446744073709551615" }, { "time", 18446744073709551615.0 } } },
        { "any non-zero number is true", { { "unread", 2 } }, { { "unread", true } } },
        { "lists from arrays", { { "tags", json::array({ 1, "二", nullptr }) } },
            { { "tags", json::array({ 1, "二", nullptr }) } } },
        { "an empty array is an empty list", { { "tags", json::array() } }, { { "tags", json::array() } } },
        { "an unmapped property reads its own name", { { "note", "n" } }, { { "note", "n" } } },
        { "a mapped property does not read its own name", { { "code", "x" } }, json::object() },
        { "nulls leave every kind",
            { { "id", nullptr }, { "count", nullptr }, { "price", nullptr }, { "unread", nullptr },
                { "tags", nullptr } },
            json::object() },
        { "objects and arrays leave scalars",
            { { "title", json::object() }, { "count", json { { "a", 1 } } }, { "price", json::array({ 1 }) },
                { "time", json::array() } },
            json::object() },
        { "texts that are not wholly a number",
            { { "count", "12abc" }, { "price", "abc" }, { "time", "" }, { "unread", "YES" } }, json::object() },
        { "no hexadecimal, infinity or bare signs",
            { { "count", "0x1F" }, { "price", "inf" }, { "time", "nan" }, { "unread", "-" } }, json::object() },
        { "a plus before a minus", { { "count", "+-5" } }, json::object() },
        { "ints out of 32 bits", { { "count", 2147483648LL } }, json::object() },
        { "below the int range", { { "count", -2147483649LL } }, json::object() },
        { "int text out of range", { { "count", "9999999999" } }, json::object() },
        { "reals out of the int range", { { "count", 1e20 } }, json::object() },
        { "beyond a float", { { "price", 1e39 }, { "time", 1e39 } }, { { "time", 1e39 } } },
        { "a text beyond a double", { { "time", "1e400" } }, json::object() },
        { "lists only from arrays", { { "tags", "a,b" } }, json::object() },
        { "a dictionary is no list", { { "tags", json { { "a", 1 } } } }, json::object() },
        { "keys of no property are ignored", { { "other", 1 } }, json::object() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto model = MTLJSONAdapter::modelOfClass<SampleRow>(c.reply);
        ASSERT_TRUE(model);
        json expected = freshFields();
        expected.update(c.changed);
        EXPECT_EQ(model->fields(), expected);
    }
}

TEST(MTLJSONAdapterTest, OnlyAnObjectYieldsAModel)
{
    const struct {
        const char* name;
        json reply;
    } cases[] = {
        { "null", nullptr },
        { "array of an object", json::array({ { { "id", "x" } } }) },
        { "text", "{\"id\":\"x\"}" },
        { "number", 7 },
        { "boolean", true },
        { "discarded parse", json::parse("{broken", nullptr, false) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MTLJSONAdapter::modelOfClass<SampleRow>(c.reply), nullptr);
    }
    EXPECT_NE(MTLJSONAdapter::modelOfClass<SampleRow>(json::object()), nullptr);
}

TEST(MTLJSONAdapterTest, ModelsOfAnArraySkipElementsThatYieldNone)
{
    const auto models = MTLJSONAdapter::modelsOfClass<SampleRow>(
        json::array({ { { "id", "a" } }, 5, nullptr, "x", { { "id", "b" }, { "count", "bad" } } }));
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0]->code, "a");
    EXPECT_EQ(models[1]->code, "b");
    EXPECT_TRUE(MTLJSONAdapter::modelsOfClass<SampleRow>(json { { "id", "a" } }).empty());
    EXPECT_TRUE(MTLJSONAdapter::modelsOfClass<SampleRow>(nullptr).empty());
}

TEST(MTLJSONAdapterTest, ModelListsAreMadeOnlyFromArrays)
{
    const struct {
        const char* name;
        json children;
        std::vector<std::string> made;
    } cases[] = {
        { "dictionaries, other elements skipped", json::array({ { { "id", "x" } }, 3, { { "id", "y" } } }),
            { "x", "y" } },
        { "empty", json::array(), {} },
        { "null", nullptr, {} },
        { "a text", "x", {} },
        { "a dictionary", json { { "id", "x" } }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parent = MTLJSONAdapter::modelOfClass<SampleParent>({ { "name", "p" }, { "children", c.children } });
        ASSERT_TRUE(parent);
        EXPECT_EQ(parent->name, "p");
        EXPECT_EQ(parent->children, c.made);
    }
}

} // namespace
} // namespace fieldlark::test
