/*
 * Checks NSString operations that index by UTF-16 units over UTF-8 std::string storage, along with
 * the search, split, join, replace and trim helpers. Lengths, substrings, ranges and
 * characterAtIndex all count UTF-16 units, so a character outside the basic plane counts as two.
 * Cutting between its two halves leaves a lone surrogate, which comes back as U+FFFD. An index or
 * range past the end gives std::nullopt or NSNotFound rather than being clamped.
 */
#include "platform/foundation/NSStringUTF16.h"
#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSStringSearch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// "a", "中", "😀" (two units), "b": five UTF-16 units.
const std::string mixed = "a中\U0001F600b";

// Each regional indicator lies outside the basic plane, so the flag is four units. Each invalid
// byte counts as one unit, so "a\xFF\xFE" is 3.
TEST(NSStringUTF16Test, LengthsCountUTF16Units)
{
    static const struct {
        const char* name;
        std::string text;
        unsigned long length;
    } cases[] = {
        { "empty", "", 0 },
        { "ASCII", "hello", 5 },
        { "Chinese", "禾岭通", 3 },
        { "emoji", "\U0001F600", 2 },
        { "mixed", mixed, 5 },
        { "flag of two regional indicators", "\U0001F1E8\U0001F1F3", 4 },
        { "invalid bytes count one each", "a\xFF\xFE", 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NSString::length(c.text), c.length);
        EXPECT_EQ(NSString::utf16(c.text).size(), c.length);
    }
}

// An index equal to the length is allowed and yields the whole text or ""; one past it yields
// nullopt. Range (4, 2) ends at 6, past the length of 5. Range (1, ~0UL) has an end that wraps
// around, and it is rejected rather than accepted after the overflow. Replacing range (2, 2)
// removes both halves of the emoji.
TEST(NSStringUTF16Test, SubstringsCutAtUTF16Positions)
{
    static const struct {
        const char* name;
        std::optional<std::string> result;
        std::optional<std::string> expected;
    } cases[] = {
        { "to 2", NSString::substringToIndex(mixed, 2), "a中" },
        { "to the length", NSString::substringToIndex(mixed, 5), mixed },
        { "to past the length", NSString::substringToIndex(mixed, 6), std::nullopt },
        { "to inside the emoji leaves a lone half", NSString::substringToIndex(mixed, 3), "a中\uFFFD" },
        { "from 2", NSString::substringFromIndex(mixed, 2), "\U0001F600b" },
        { "from the length", NSString::substringFromIndex(mixed, 5), "" },
        { "from past the length", NSString::substringFromIndex(mixed, 6), std::nullopt },
        { "from inside the emoji", NSString::substringFromIndex(mixed, 3), "\uFFFDb" },
        { "range of the emoji", NSString::substringWithRange(mixed, NSMakeRange(2, 2)), "\U0001F600" },
        { "empty range at the end", NSString::substringWithRange(mixed, NSMakeRange(5, 0)), "" },
        { "range past the end", NSString::substringWithRange(mixed, NSMakeRange(4, 2)), std::nullopt },
        { "range whose end wraps", NSString::substringWithRange(mixed, NSMakeRange(1, ~0UL)), std::nullopt },
        { "replace the emoji", NSString::stringByReplacingCharactersInRange(mixed, NSMakeRange(2, 2), "字"), "a中字b" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
    // characterAtIndex returns a raw unit: index 2 is the emoji's high surrogate, and index 5,
    // equal to the length, gives nullopt.
    EXPECT_EQ(NSString::characterAtIndex(mixed, 1), u'中');
    EXPECT_EQ(NSString::characterAtIndex(mixed, 2), char16_t(0xD83D));
    EXPECT_EQ(NSString::characterAtIndex(mixed, 5), std::nullopt);
}

// Locations are in UTF-16 units: "区" is at 3 because each of the three characters before it is a
// single unit. An empty search text is never found.
TEST(NSStringUTF16Test, RangeOfStringInUnits)
{
    EXPECT_EQ(NSString::rangeOfString(mixed, "b"), NSMakeRange(4, 1));
    EXPECT_EQ(NSString::rangeOfString(mixed, "\U0001F600"), NSMakeRange(2, 2));
    EXPECT_EQ(NSString::rangeOfString("某市某区某路8号", "区"), NSMakeRange(3, 1));
    EXPECT_EQ(NSString::rangeOfString(mixed, "z").location, NSNotFound);
    EXPECT_EQ(NSString::rangeOfString(mixed, "").location, NSNotFound);
}

// An empty prefix or search text gives false. Splitting keeps empty pieces between adjacent
// separators and after a trailing one, so "a&&b&" gives four parts. Empty input gives one empty
// part, and an empty separator returns the text whole. The whitespace-and-newline set includes \r
// and the ideographic space, while the whitespace-only set leaves line breaks in place.
TEST(NSStringSearchTest, PrefixesSplittingAndTrimming)
{
    EXPECT_TRUE(NSString::hasPrefix("ntwx123://", "nt"));
    EXPECT_FALSE(NSString::hasPrefix("ab", ""));
    EXPECT_FALSE(NSString::hasPrefix("a", "ab"));
    EXPECT_TRUE(NSString::hasSuffix("report.txt", ".txt"));
    EXPECT_FALSE(NSString::containsString("abc", ""));

    using Parts = std::vector<std::string>;
    EXPECT_EQ(NSString::componentsSeparatedByString("a=1&b=2", "&"), (Parts { "a=1", "b=2" }));
    EXPECT_EQ(NSString::componentsSeparatedByString("a&&b&", "&"), (Parts { "a", "", "b", "" }));
    EXPECT_EQ(NSString::componentsSeparatedByString("", "&"), (Parts { "" }));
    EXPECT_EQ(NSString::componentsSeparatedByString("abc", ""), (Parts { "abc" }));
    EXPECT_EQ(NSString::componentsJoinedByString({ "a", "b" }, ", "), "a, b");
    EXPECT_EQ(NSString::stringByReplacingOccurrencesOfString("E621-E1F8-C36C", "-", ""), "E621E1F8C36C");

    const NSCharacterSet blanks = NSCharacterSet::whitespaceAndNewlineCharacterSet();
    EXPECT_EQ(NSString::stringByTrimmingCharactersInSet("  \n 禾 岭\t\r\n", blanks), "禾 岭");
    EXPECT_EQ(NSString::stringByTrimmingCharactersInSet("\u3000中\u3000", blanks), "中");
    EXPECT_EQ(NSString::stringByTrimmingCharactersInSet(" \n\n ", blanks), "");
    EXPECT_EQ(NSString::stringByTrimmingCharactersInSet("\nx\n", NSCharacterSet::whitespaceCharacterSet()), "\nx\n");
}

} // namespace
