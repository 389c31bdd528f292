/*
 * Checks the Objective-C style text layer. describe turns JSON values and optionals into the text
 * a %@ conversion prints. NSString::stringWithFormat expands printf-like conversions over typed
 * C++ arguments. NSError supplies its own description, and NSLog sends each formatted line to an
 * NSLogCapture that the test creates. The cases sit in tables, and SCOPED_TRACE tags each failure
 * with its case name. Together they fix what happens with mismatched argument types, missing or
 * extra arguments, unknown conversions and oversized widths.
 */
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/Description.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

using namespace platform;
using nlohmann::json;

namespace {

// Integral reals print with no fraction and no exponent, so 3.0 gives 3 and 1436112000000.0 gives
// all thirteen digits, while 1e20 switches to exponent form. Booleans print as 1 and 0. Text
// prints bare, but inside an array an item holding a blank, such as "a b", is quoted.
TEST(DescriptionTest, ObjectFormatOfDecodedValues)
{
    // Collections open on their own line and indent four spaces per level, so the nested array's
    // item sits at eight. Array items are separated by commas with none after the last, and each
    // dictionary entry ends in a semicolon.
    static const struct {
        const char* name;
        json value;
        std::string text;
    } cases[] = {
        { "integer", json(42), "42" },
        { "negative", json(-7), "-7" },
        { "64-bit milliseconds", json(1436112000000LL), "1436112000000" },
        { "largest unsigned", json(18446744073709551615ULL), "18446744073709551615" },
        { "real", json(12.5), "12.5" },
        { "integral real", json(3.0), "3" },
        { "milliseconds as a real", json(1436112000000.0), "1436112000000" },
        { "tenth", json(0.1), "0.1" },
        { "huge real", json(1e20), "1e+20" },
        { "true", json(true), "1" },
        { "false", json(false), "0" },
        { "text", json("abc"), "abc" },
        { "Chinese text", json("禾岭通"), "禾岭通" },
        { "null object", json(nullptr), "<null>" },
        { "array", json::array({ 1, "abc", "a b" }), "(\n    1,\n    abc,\n    \"a b\"\n)" },
        { "empty array", json::array(), "(\n)" },
        { "dictionary", json { { "code", 0 }, { "msg", "ok" } }, "{\n    code = 0;\n    msg = ok;\n}" },
        { "nested", json { { "data", json::array({ 1 }) } }, "{\n    data = (\n        1\n    );\n}" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(c.value), c.text);
    }
    // An empty optional is not a JSON null: it prints (null), the nil form, whereas json(nullptr)
    // prints <null>.
    EXPECT_EQ(describe(std::optional<json>()), "(null)");
}

// Worked cases: (1LL << 32) + 5 is 4294967301, and %d keeps only the low 32 bits, giving 5. A
// precision on %d pads with zeros, so 5 becomes 05. 10 and 171 print as 0a and AB. 100.906 rounds
// to 100.91. An int given to %f is widened, so 2 prints 2.0, and a real given to %d is truncated,
// so 7.9 prints 7. A string given to %d is not parsed and reads 0. A width of 99999999 is cut so
// the whole result is 1024 characters.
TEST(NSStringFormatTest, Conversions)
{
    const json code = 0;
    const json textCode = "0";
    const json nullValue = nullptr;
    // As a %@ argument an empty optional prints (null), the same as nullptr.
    const std::optional<std::string> absent;
    const std::string chinese = "禾岭通";
    // A static local is initialised the first time control passes it, so every format call in the
    // table runs before the loop compares anything.
    static const struct {
        const char* name;
        std::string result;
        std::string expected;
    } cases[] = {
        { "objects", NSString::stringWithFormat("%@ V%@ CrashInfo", chinese, std::string("1.2.0")),
            "禾岭通 V1.2.0 CrashInfo" },
        { "number object", NSString::stringWithFormat("%@", code), "0" },
        { "text object", NSString::stringWithFormat("%@", textCode), "0" },
        { "null object", NSString::stringWithFormat("%@", nullValue), "<null>" },
        { "absent object", NSString::stringWithFormat("%@?tgId=%@", "http://x/y", absent), "http://x/y?tgId=(null)" },
        { "nullptr", NSString::stringWithFormat("%@", nullptr), "(null)" },
        { "integer as object", NSString::stringWithFormat("%@", 1436112000000LL), "1436112000000" },
        { "real as object", NSString::stringWithFormat("%@", 12.5), "12.5" },
        { "d", NSString::stringWithFormat("%d", -5), "-5" },
        { "i pair", NSString::stringWithFormat("%i,%i", 3, 20), "3,20" },
        { "ld", NSString::stringWithFormat("%ld", 1436112000000L), "1436112000000" },
        { "lld", NSString::stringWithFormat("%lld", 1436112000000LL), "1436112000000" },
        { "d reads 32 bits", NSString::stringWithFormat("%d", (1LL << 32) + 5), "5" },
        { "u", NSString::stringWithFormat("%u", 7u), "7" },
        { "lu", NSString::stringWithFormat("%lu", 4000000000UL), "4000000000" },
        { "zero-padded", NSString::stringWithFormat("%d-%02d", 2015, 7), "2015-07" },
        { "precision on integers", NSString::stringWithFormat("%.2d", 5), "05" },
        { "hexadecimal", NSString::stringWithFormat("%02x%02X", 10, 171), "0aAB" },
        { "wide hexadecimal", NSString::stringWithFormat("%08X", 0xBEEF), "0000BEEF" },
        { "fixed two places", NSString::stringWithFormat("%.2f", 3.14159), "3.14" },
        { "zero flag two places", NSString::stringWithFormat("%0.2f", 100.906), "100.91" },
        { "six places", NSString::stringWithFormat("%0.6f", 3.4f), "3.400000" },
        { "no places", NSString::stringWithFormat("%.0f", 1436112000000.0), "1436112000000" },
        { "points", NSString::stringWithFormat("%0.0f_%0.0f", 320.0, 568.0), "320_568" },
        { "integer argument to f", NSString::stringWithFormat("%.1f", 2), "2.0" },
        { "real argument to d", NSString::stringWithFormat("%d", 7.9), "7" },
        { "JSON number to lld", NSString::stringWithFormat("%lld", json(1436112000000LL)), "1436112000000" },
        { "text argument to d reads 0", NSString::stringWithFormat("%d", std::string("12")), "0" },
        { "C text", NSString::stringWithFormat("[%s]", "abc"), "[abc]" },
        { "C text width", NSString::stringWithFormat("[%5s]", "ab"), "[   ab]" },
        { "character", NSString::stringWithFormat("%c", 'A'), "A" },
        { "UTF-16 unit", NSString::stringWithFormat("%C", 0x4E2D), "中" },
        { "percent", NSString::stringWithFormat("100%%"), "100%" },
        { "star width", NSString::stringWithFormat("[%*d]", 4, 7), "[   7]" },
        { "missing arguments", NSString::stringWithFormat("%@ %d", std::string("a")), "a 0" },
        { "extra arguments ignored", NSString::stringWithFormat("%d", 1, 2, 3), "1" },
        { "unknown conversion stands", NSString::stringWithFormat("%y %d", 4), "%y 4" },
        { "lone percent at the end", NSString::stringWithFormat("50%"), "50%" },
        { "bool as number", NSString::stringWithFormat("%d %@", true, false), "1 0" },
        { "huge width is bounded", std::to_string(NSString::stringWithFormat("%99999999d", 1).size()), "1024" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
}

// The description quotes the localized description after the code and prints the user info as a
// dictionary. A shared_ptr formats as the object it points to, and an empty one formats as nil.
TEST(NSStringFormatTest, ObjectsWithADescription)
{
    const NSError error(NSCocoaErrorDomain, 3840, { { NSLocalizedDescriptionKey, "bad" } });
    EXPECT_EQ(NSString::stringWithFormat("%@", error),
        "Error Domain=NSCocoaErrorDomain Code=3840 \"bad\" UserInfo={\n    NSLocalizedDescription = bad;\n}");
    auto shared = std::make_shared<NSError>(error);
    EXPECT_EQ(NSString::stringWithFormat("%@", shared), NSString::stringWithFormat("%@", error));
    EXPECT_EQ(NSString::stringWithFormat("%@", std::shared_ptr<NSError>()), "(null)");
    // With no description in the user info, localizedDescription falls back to a generic sentence
    // that names the domain and the code.
    EXPECT_EQ(NSError("D", 7).localizedDescription(), "The operation couldn\u2019t be completed. (D error 7.)");
}

TEST(NSLogTest, LinesGoToTheCaptureAndHostileTextIsHarmless)
{
    // Lines logged while this capture exists are collected by it, and lines() returns them in
    // order.
    NSLogCapture capture;
    NSLog("UpLoadCatchCrashCode:%ld", 500L);
    // With no arguments, each %s and %@ prints (null) and %n is copied out as text, as the
    // expected second line shows.
    NSLog(std::string("%s%s%s%n%@")); // a damaged format with no arguments
    // Only the line count is asserted for this call: the NUL and the 0xFF byte must still yield
    // exactly one captured line.
    NSLog("%@", std::string("a\0b\xFF", 4)); // NUL and invalid UTF-8
    const std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "UpLoadCatchCrashCode:500");
    EXPECT_EQ(lines[1], "(null)(null)(null)%n(null)");
    EXPECT_TRUE(capture.contains("UpLoadCatchCrashCode"));
    // After clear the capture holds nothing until the next NSLog.
    capture.clear();
    EXPECT_TRUE(capture.lines().empty());
}

} // namespace
