/*
 * Exercises the YRSafeCategory helpers that read and edit JSON values without failing on wrong
 * types, absent values or out-of-range indices. Dictionary getters are checked against one shared
 * reply, kReply, which holds one key per kind of value. The array, dictionary and string editors
 * are checked against tables of cases, each starting from a fresh value. Value converters are
 * checked for texts, numbers, nulls and containers. The last test drives a table view through a
 * counting data source to see which rows a safe reload asks for. Object is the optional-like JSON
 * value these helpers take and return, with std::nullopt meaning no value.
 */
#include "Common/categories/YRSafeCategory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/foundation/NSNumber.h"
#include "platform/uikit/UITableViewCell.h"

namespace {

using nlohmann::json;
using YRSafeCategory::Object;

// Each key holds one kind of value: "big" is one past 2^32, so its low 32 bits are 1, and "lead"
// has a leading blank and a trailing unit to show the numeric read stops at the first character
// that is not part of the number.
const json kReply = json::parse(R"({
    "null": null, "zero": 0, "half": 12.5, "yes": true, "no": false, "text": "42", "word": "abc",
    "list": [1, 2], "dict": {"a": 1}, "big": 4294967297, "neg": -7, "lead": " 7.5kg", "empty": ""
})");

TEST(YRSafeCategoryTest, DictionaryGettersReadEveryKindOfValue)
{
    // One row per key, giving the expected result of every getter, with std::nullopt meaning the
    // getter gives no value.
    struct Case {
        const char* name;
        const char* key;
        std::optional<std::string> string;
        Object number;
        std::int32_t integer;
        bool boolean;
        bool isArray;
        bool isDictionary;
    };
    // Texts are parsed to numbers, so "42" reads as 42.0 and "abc" or "" as 0.0; booleans read as
    // numbers 1 and 0 and as texts "1" and "0"; containers give no string or number; and the
    // integer getter truncates 12.5 to 12.
    const Case cases[] = {
        { "json null", "null", std::nullopt, std::nullopt, 0, false, false, false },
        { "missing key", "nothing", std::nullopt, std::nullopt, 0, false, false, false },
        { "number 0", "zero", "0", json(0), 0, false, false, false },
        { "real 12.5", "half", "12.5", json(12.5), 12, true, false, false },
        { "json true", "yes", "1", json(true), 1, true, false, false },
        { "json false", "no", "0", json(false), 0, false, false, false },
        { "text 42", "text", "42", json(42.0), 42, true, false, false },
        { "text without a number reads 0", "word", "abc", json(0.0), 0, false, false, false },
        { "leading blanks and a unit", "lead", " 7.5kg", json(7.5), 7, true, false, false },
        { "empty text", "empty", "", json(0.0), 0, false, false, false },
        { "array", "list", std::nullopt, std::nullopt, 0, false, true, false },
        { "dictionary", "dict", std::nullopt, std::nullopt, 0, false, false, true },
        { "integer past 32 bits keeps its low bits", "big", "4294967297", json(4294967297LL), 1, true, false, false },
        { "negative", "neg", "-7", json(-7), -7, true, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(YRSafeCategory::stringForKeySafe(kReply, c.key), c.string);
        const Object number = YRSafeCategory::numberForKeySafe(kReply, c.key);
        // ASSERT ends this row before the dereference when presence differs; values are compared
        // as doubles, so a real 42.0 and an integer 42 match.
        ASSERT_EQ(number.has_value(), c.number.has_value());
        if (number) {
            EXPECT_DOUBLE_EQ(platform::NSNumber::doubleValue(*number), platform::NSNumber::doubleValue(*c.number));
        }
        EXPECT_EQ(YRSafeCategory::integerForKeySafe(kReply, c.key), c.integer);
        EXPECT_EQ(YRSafeCategory::boolForKeySafe(kReply, c.key), c.boolean);
        EXPECT_EQ(YRSafeCategory::arrayForKeySafe(kReply, c.key).has_value(), c.isArray);
        // The mutable array getter follows the same rule as the plain one, so both are checked
        // against isArray.
        EXPECT_EQ(YRSafeCategory::mutableArrayForKeySafe(kReply, c.key).has_value(), c.isArray);
        EXPECT_EQ(YRSafeCategory::dictionaryForKeySafe(kReply, c.key).has_value(), c.isDictionary);
    }
}

TEST(YRSafeCategoryTest, ObjectForKeyKeepsTheNullValueButNotAMissingKey)
{
    // A key holding JSON null returns the null itself, so callers can tell it from a missing key
    // or an absent key name, which both give std::nullopt.
    EXPECT_EQ(YRSafeCategory::objectForKeySafe(kReply, "null"), json(nullptr));
    EXPECT_EQ(YRSafeCategory::objectForKeySafe(kReply, "nothing"), std::nullopt);
    EXPECT_EQ(YRSafeCategory::objectForKeySafe(kReply, std::nullopt), std::nullopt);
}

TEST(YRSafeCategoryTest, ReceiversThatAreNotDictionariesReadAsEmpty)
{
    // Replies that are an array, a text or null must read as "no value", never fail.
    for (const json& receiver : { json::parse("[1,2]"), json("code"), json(nullptr), json(3) }) {
        SCOPED_TRACE(receiver.dump());
        EXPECT_EQ(YRSafeCategory::objectForKeySafe(receiver, "code"), std::nullopt);
        EXPECT_EQ(YRSafeCategory::stringForKeySafe(receiver, "code"), std::nullopt);
        // The integer and bool getters fall back to 0 and false rather than to an empty optional.
        EXPECT_EQ(YRSafeCategory::integerForKeySafe(receiver, "code"), 0);
        EXPECT_FALSE(YRSafeCategory::boolForKeySafe(receiver, "code"));
        EXPECT_EQ(YRSafeCategory::dictionaryForKeySafe(receiver, "data"), std::nullopt);
    }
}

TEST(YRSafeCategoryTest, ArrayOperationsIgnoreBadIndicesAndAbsentObjects)
{
    // All ones is the bit pattern of -1, which the cases below call a negative index.
    const std::uint32_t allOnes = std::numeric_limits<std::uint32_t>::max();
    EXPECT_EQ(YRSafeCategory::objectAtIndexSafe(json::array(), 0), std::nullopt);
    EXPECT_EQ(YRSafeCategory::objectAtIndexSafe(json { 1, 2 }, allOnes), std::nullopt);
    EXPECT_EQ(YRSafeCategory::objectAtIndexSafe(json { 1, 2 }, 1), json(2));
    EXPECT_EQ(YRSafeCategory::objectAtIndexSafe(json("not an array"), 0), std::nullopt);

    EXPECT_EQ(YRSafeCategory::arrayWithObjectSafe(std::nullopt), std::nullopt);
    // JSON null is a value, so wrapping it yields a one-element array, unlike std::nullopt, which
    // yields no array.
    EXPECT_EQ(YRSafeCategory::arrayWithObjectSafe(json(nullptr)), json::array({ nullptr }));

    struct Case {
        const char* name;
        // A captureless lambda converts to this function pointer, which lets the table hold the
        // edits.
        void (*edit)(json&);
        json expected;
    };
    // Every row edits a fresh {1, 2, 3}. Inserts at an index past the count, including all ones,
    // append. Replace and remove at an index equal to or past the count leave the array unchanged,
    // as does any edit given std::nullopt.
    const Case cases[] = {
        { "insert far past the end appends", [](json& a) { YRSafeCategory::insertObjectSafe(a, json(9), 1000); },
            { 1, 2, 3, 9 } },
        { "insert at a negative index appends", [](json& a) { YRSafeCategory::insertObjectSafe(a, json(9), allOnes); },
            { 1, 2, 3, 9 } },
        { "insert inside", [](json& a) { YRSafeCategory::insertObjectSafe(a, json(9), 1); }, { 1, 9, 2, 3 } },
        { "insert of nothing", [](json& a) { YRSafeCategory::insertObjectSafe(a, std::nullopt, 0); }, { 1, 2, 3 } },
        { "add of nothing", [](json& a) { YRSafeCategory::addObjectSafe(a, std::nullopt); }, { 1, 2, 3 } },
        { "add", [](json& a) { YRSafeCategory::addObjectSafe(a, json("x")); }, { 1, 2, 3, "x" } },
        { "replace at the count", [](json& a) { YRSafeCategory::replaceObjectAtIndexSafe(a, 3, json(9)); },
            { 1, 2, 3 } },
        { "replace at a negative index", [](json& a) { YRSafeCategory::replaceObjectAtIndexSafe(a, allOnes, json(9)); },
            { 1, 2, 3 } },
        { "replace with nothing", [](json& a) { YRSafeCategory::replaceObjectAtIndexSafe(a, 0, std::nullopt); },
            { 1, 2, 3 } },
        { "replace", [](json& a) { YRSafeCategory::replaceObjectAtIndexSafe(a, 2, json(9)); }, { 1, 2, 9 } },
        { "remove past the end", [](json& a) { YRSafeCategory::removeObjectAtIndexSafe(a, 3); }, { 1, 2, 3 } },
        { "remove at a negative index", [](json& a) { YRSafeCategory::removeObjectAtIndexSafe(a, allOnes); },
            { 1, 2, 3 } },
        { "remove", [](json& a) { YRSafeCategory::removeObjectAtIndexSafe(a, 0); }, { 2, 3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json array = { 1, 2, 3 };
        c.edit(array);
        EXPECT_EQ(array, c.expected);
    }
}

TEST(YRSafeCategoryTest, ArrayByAddingNothingGivesAnIndependentCopy)
{
    const json receiver = { 1 };
    // Pushing onto the result must not reach the const receiver, so the result is an independent
    // copy even when nothing is added.
    json copy = YRSafeCategory::arrayByAddingObjectSafe(receiver, std::nullopt);
    copy.push_back(2);
    EXPECT_EQ(receiver, json({ 1 }));
    EXPECT_EQ(YRSafeCategory::arrayByAddingObjectSafe(receiver, json(5)), json({ 1, 5 }));
}

TEST(YRSafeCategoryTest, DictionaryWritersIgnoreAbsentObjectsAndKeys)
{
    EXPECT_EQ(YRSafeCategory::dictionaryWithObjectSafe(std::nullopt, "k"), std::nullopt);
    EXPECT_EQ(YRSafeCategory::dictionaryWithObjectSafe(json(1), std::nullopt), std::nullopt);
    EXPECT_EQ(YRSafeCategory::dictionaryWithObjectSafe(json(1), "k"), json({ { "k", 1 } }));

    json dictionary = json::object();
    // An absent object or an absent key leaves the dictionary empty, whereas JSON null is stored
    // under its key.
    YRSafeCategory::setObjectSafe(dictionary, std::nullopt, "a");
    YRSafeCategory::setObjectSafe(dictionary, json(1), std::nullopt);
    EXPECT_TRUE(dictionary.empty());
    YRSafeCategory::setObjectSafe(dictionary, json(nullptr), "a");
    EXPECT_EQ(dictionary, json({ { "a", nullptr } }));
}

TEST(YRSafeCategoryTest, SubstringsCutAtTheTextInsteadOfFailing)
{
    // Converting -1 to unsigned gives all ones; the cases named "negative" pass this value.
    const std::uint32_t negative = static_cast<std::uint32_t>(-1);
    struct Case {
        const char* name;
        std::optional<std::string> actual;
        std::optional<std::string> expected;
    };
    // Index rules differ by helper. substringFrom accepts the length and gives "", and with all
    // ones it returns the whole text. substringTo clamps past the length but rejects all ones.
    // Ranges are cut to the text, so {2, 10} on "hello" gives "llo", and a length of ~0UL whose
    // end overflows still gives "ello". A start past the length gives std::nullopt, and the "中文ab"
    // row shows indices count UTF-16 units.
    const Case cases[] = {
        { "from the length", YRSafeCategory::substringFromIndexSafe("hello", 5), "" },
        { "from a negative index", YRSafeCategory::substringFromIndexSafe("hello", negative), "hello" },
        { "from past the length", YRSafeCategory::substringFromIndexSafe("hello", 6), std::nullopt },
        { "from inside", YRSafeCategory::substringFromIndexSafe("hello", 3), "lo" },
        { "to the length", YRSafeCategory::substringToIndexSafe("hello", 5), "hello" },
        { "to past the length", YRSafeCategory::substringToIndexSafe("hello", 50), "hello" },
        { "to a negative index", YRSafeCategory::substringToIndexSafe("hello", negative), std::nullopt },
        { "to inside, counting UTF-16", YRSafeCategory::substringToIndexSafe("中文ab", 2), "中文" },
        { "range past the end", YRSafeCategory::substringWithRangeSafe("hello", { 2, 10 }), "llo" },
        { "range starting past the end", YRSafeCategory::substringWithRangeSafe("hello", { 6, 0 }), std::nullopt },
        { "range starting at the end", YRSafeCategory::substringWithRangeSafe("hello", { 5, 3 }), "" },
        { "range whose end overflows", YRSafeCategory::substringWithRangeSafe("hello", { 1, ~0UL }), "ello" },
        { "replace past the end", YRSafeCategory::stringByReplacingCharactersInRangeSafe("hello", { 3, 9 }, "p!"),
            "help!" },
        { "replace starting past the end",
            YRSafeCategory::stringByReplacingCharactersInRangeSafe("hello", { 7, 1 }, "x"), std::nullopt },
        { "replace with nothing",
            YRSafeCategory::stringByReplacingCharactersInRangeSafe("hello", { 0, 1 }, std::nullopt), std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(YRSafeCategoryTest, ValueGettersReadTextsAndNumbersAlike)
{
    struct Case {
        const char* name;
        Object value;
        long long longLong;
        std::int32_t intValue;
        double doubleValue;
        bool boolValue;
        std::int8_t charValue;
    };
    // 300 as an int8 keeps its low byte (300 - 256 = 44), while the real 300.7 saturates at 127.
    // Texts give 0 as a char. "YES" reads true as a bool but 0 as every number.
    const Case cases[] = {
        { "absent", std::nullopt, 0, 0, 0, false, 0 },
        { "json null", json(nullptr), 0, 0, 0, false, 0 },
        { "text 300", json("300"), 300, 300, 300, true, 0 },
        { "number 300 keeps its low bits as a char", json(300), 300, 300, 300, true, 44 },
        { "real saturates as a char", json(300.7), 300, 300, 300.7, true, 127 },
        { "text beyond 32 bits saturates as an int", json("99999999999"), 99999999999LL, INT32_MAX, 99999999999.0, true,
            0 },
        { "text YES", json("YES"), 0, 0, 0, true, 0 },
        { "array", json { 1 }, 0, 0, 0, false, 0 },
        { "dictionary", json { { "a", 1 } }, 0, 0, 0, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(YRSafeCategory::longLongValueSafe(c.value), c.longLong);
        EXPECT_EQ(YRSafeCategory::intValueSafe(c.value), c.intValue);
        EXPECT_DOUBLE_EQ(YRSafeCategory::doubleValueSafe(c.value), c.doubleValue);
        EXPECT_EQ(YRSafeCategory::boolValueSafe(c.value), c.boolValue);
        EXPECT_EQ(YRSafeCategory::charValueSafe(c.value), c.charValue);
    }
    EXPECT_EQ(YRSafeCategory::integerValueSafe(std::string("99999999999")), INT32_MAX);
    EXPECT_EQ(YRSafeCategory::intValueSafe(std::optional<std::string>()), 0);
    // -1 read as an unsigned integer wraps to 0xFFFFFFFF, while the text "5" reads 0 as an
    // unsigned long long, unlike longLongValueSafe, which reads the text "300" as 300.
    EXPECT_EQ(YRSafeCategory::unsignedIntegerValueSafe(json(-1)), 0xFFFFFFFFUL);
    EXPECT_EQ(YRSafeCategory::unsignedLongLongValueSafe(json("5")), 0ULL);
}

// A data source with 2 sections of 2 rows that records every index path whose cell the table asks
// for, so the test can see which rows a reload actually refreshes.
class CountingSource : public platform::UITableViewDataSource {
public:
    long numberOfSectionsInTableView(const std::shared_ptr<platform::UITableView>&) override { return 2; }
    long tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long) override { return 2; }
    std::shared_ptr<platform::UITableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<
                                                                                  platform::UITableView>&,
        const platform::NSIndexPath& indexPath) override
    {
        asked.push_back(indexPath);
        return platform::UITableViewCell::create(platform::UITableViewCellStyleDefault, "cell");
    }
    std::vector<platform::NSIndexPath> asked;
};

TEST(YRSafeCategoryTest, ReloadRowsLeavesOutRowsThatDoNotExist)
{
    auto source = std::make_shared<CountingSource>();
    auto table = platform::UITableView::create(platform::CGRectMake(0, 0, 320, 400));
    table->setDataSource(source);
    table->reloadData();
    table->layoutIfNeeded();
    // The first layout asks for every visible cell, so the record is cleared to keep only what the
    // safe reloads cause.
    source->asked.clear();

    using platform::NSIndexPath;
    // Row 5 and section 2 lie outside the 2-by-2 table and row -1 is negative, so all three are
    // dropped and no cell is asked for.
    YRSafeCategory::reloadRowsAtIndexPathsSafe(table,
        { NSIndexPath::indexPathForRow(5, 0), NSIndexPath::indexPathForRow(0, 2), NSIndexPath::indexPathForRow(0, -1) },
        platform::UITableViewRowAnimationNone);
    table->layoutIfNeeded();
    EXPECT_TRUE(source->asked.empty());

    // From a mixed list only the existing row (1, 1) is reloaded; row 9 is left out rather than
    // failing the whole call.
    YRSafeCategory::reloadRowsAtIndexPathsSafe(table,
        { NSIndexPath::indexPathForRow(1, 1), NSIndexPath::indexPathForRow(9, 1) },
        platform::UITableViewRowAnimationNone);
    table->layoutIfNeeded();
    EXPECT_EQ(source->asked, std::vector<NSIndexPath> { NSIndexPath::indexPathForRow(1, 1) });

    // A null table is accepted; the check is that this call returns without failing.
    YRSafeCategory::reloadRowsAtIndexPathsSafe(nullptr, { NSIndexPath::indexPathForRow(0, 0) },
        platform::UITableViewRowAnimationNone);
}

} // namespace
