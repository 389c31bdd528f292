/*
 * Checks how text and JSON values are read as numbers and truth values. NSString's readers parse a
 * leading numeric prefix of a UTF-8 string, and NSNumber's readers convert a JSON value. Each
 * table row lists one input with every expected reading, so the 32-bit and 64-bit readers are
 * checked against the same text. For text, blanks, tabs and the ideographic space are skipped but
 * line breaks are not, one optional sign is accepted, reading stops at the first character that
 * does not fit, and values beyond a type's range saturate. Unparseable text reads as zero or
 * false.
 */
#include "platform/foundation/NSStringNumbers.h"
#include "platform/foundation/NSNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using namespace platform;

namespace {

// These limits are the expected results of saturated readings.
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr long long int64Max = std::numeric_limits<long long>::max();
constexpr long long int64Min = std::numeric_limits<long long>::min();

// 2147483648 is one past the int32 maximum, so intValue saturates to int32Max while longLongValue
// returns it exactly. 1436112000000 also saturates in 32 bits here, unlike NSNumber below, which
// keeps the low bits. Reading stops at the first non-digit, so "3.99" gives 3 and "1e3" gives 1. A
// blank after the sign, or a second sign, gives 0.
TEST(NSStringNumbersTest, IntegerReadings)
{
    static const struct {
        const char* name;
        std::string text;
        std::int32_t intValue;
        long long longLongValue;
    } cases[] = {
        { "negative", "-5", -5, -5 },
        { "trailing letters ignored", "12abc", 12, 12 },
        { "leading blanks and plus", "  +42", 42, 42 },
        { "leading tab", "\t7", 7, 7 },
        { "line break is not skipped", "\n7", 0, 0 },
        { "ideographic space is skipped", "\u30008", 8, 8 },
        { "empty", "", 0, 0 },
        { "only blanks", "   ", 0, 0 },
        { "not a number", "abc", 0, 0 },
        { "sign alone", "-", 0, 0 },
        { "blank after sign", "- 5", 0, 0 },
        { "two signs", "+-5", 0, 0 },
        { "fraction truncated", "3.99", 3, 3 },
        { "exponent not read", "1e3", 1, 1 },
        { "leading zeros", "007", 7, 7 },
        { "int32 max", "2147483647", int32Max, 2147483647LL },
        { "int32 overflow saturates", "2147483648", int32Max, 2147483648LL },
        { "int32 min", "-2147483648", int32Min, -2147483648LL },
        { "int32 underflow saturates", "-2147483649", int32Min, -2147483649LL },
        { "milliseconds", "1436112000000", int32Max, 1436112000000LL },
        { "int64 max", "9223372036854775807", int32Max, int64Max },
        { "int64 overflow saturates", "99999999999999999999", int32Max, int64Max },
        { "int64 min", "-9223372036854775808", int32Min, int64Min },
        { "int64 underflow saturates", "-99999999999999999999", int32Min, int64Min },
        { "fullwidth digits are not digits", "\uFF11\uFF12", 0, 0 },
        { "invalid UTF-8 first",
            "\xFF"
            "12",
            0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NSString::intValue(c.text), c.intValue);
        EXPECT_EQ(NSString::integerValue(c.text), c.intValue); // the 32-bit platform integer
        EXPECT_EQ(NSString::longLongValue(c.text), c.longLongValue);
    }
}

// An exponent counts only when digits follow it, so "2e" and "2e+x" read 2. No words or
// hexadecimal are accepted, so "0x10" stops after the leading 0. A comma ends the number, so "1,5"
// reads 1. Overflow gives signed infinity and underflow gives 0.
TEST(NSStringNumbersTest, RealReadings)
{
    const double infinity = std::numeric_limits<double>::infinity();
    static const struct {
        const char* name;
        std::string text;
        double value;
    } cases[] = {
        { "plain", "12.5", 12.5 },
        { "negative", "-5", -5.0 },
        { "leading point", ".5", 0.5 },
        { "trailing point", "5.", 5.0 },
        { "exponent", "1.5e3", 1500.0 },
        { "negative exponent", "25E-1", 2.5 },
        { "incomplete exponent ignored", "2e", 2.0 },
        { "exponent sign without digits ignored", "2e+x", 2.0 },
        { "trailing text", "3.25yuan", 3.25 },
        { "blanks and plus", "  +0.25", 0.25 },
        { "point alone", ".", 0.0 },
        { "empty", "", 0.0 },
        { "not a number", "abc", 0.0 },
        { "no infinity words", "inf", 0.0 },
        { "no nan words", "nan", 0.0 },
        { "no hexadecimal", "0x10", 0.0 },
        { "comma is not a decimal point", "1,5", 1.0 },
        { "overflow", "1e400", infinity },
        { "negative overflow", "-1e400", -infinity },
        { "underflow", "1e-400", 0.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NSString::doubleValue(c.text), c.value);
        // The float expectation is the double reading narrowed, so "1e400" expects float infinity
        // too.
        EXPECT_EQ(NSString::floatValue(c.text), static_cast<float>(c.value));
    }
    // 1e39 fits a double but not a float, so only the float reading becomes infinite.
    EXPECT_TRUE(std::isinf(NSString::floatValue("1e39"))) << "beyond the float range";
}

// After blanks and one sign, leading zeros are skipped and the next character decides. Y, y, T or
// a digit 1 to 9 gives true; anything else gives false. So " +0001" is true, "0.5" is false
// because '.' follows the zero, "-Y" is true, and "\n1" is false because a line break is not
// skipped.
TEST(NSStringNumbersTest, TruthReadings)
{
    static const struct {
        const char* name;
        std::string text;
        bool value;
    } cases[] = {
        { "sign then zeros then digit", " +0001", true },
        { "fraction below one", "0.5", false },
        { "negative number", "-5", true },
        { "YES", "YES", true },
        { "yes lower case", "yes", true },
        { "true", "true", true },
        { "T", "T", true },
        { "NO", "NO", false },
        { "false", "false", false },
        { "zero", "0", false },
        { "zeros", "000", false },
        { "one", "1", true },
        { "nine with text", "9abc", true },
        { "blank then Y", "  Y", true },
        { "sign then Y", "-Y", true },
        { "empty", "", false },
        { "blanks", "   ", false },
        { "other letter", "x", false },
        { "line break first", "\n1", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NSString::boolValue(c.text), c.value);
    }
}

// Unlike the NSString readers, intValue keeps the low 32 bits of 1436112000000 rather than
// saturating. A real truncates toward zero, and 1e20 saturates both integer readings. boolValue is
// true for 0.5 even though intValue is 0. Text such as "12" is not parsed and reads 0, as do null
// and arrays.
TEST(NSNumberTest, NumberReadings)
{
    using nlohmann::json;
    static const struct {
        const char* name;
        json value;
        std::int32_t intValue;
        long long longLongValue;
        double doubleValue;
        bool boolValue;
    } cases[] = {
        { "integer", json(42), 42, 42, 42.0, true },
        { "zero", json(0), 0, 0, 0.0, false },
        { "true", json(true), 1, 1, 1.0, true },
        { "false", json(false), 0, 0, 0.0, false },
        { "real truncates toward zero", json(-3.9), -3, -3, -3.9, true },
        { "small real is true", json(0.5), 0, 0, 0.5, true },
        { "64-bit milliseconds keep their low bits in 32", json(1436112000000LL),
            static_cast<std::int32_t>(1436112000000LL), 1436112000000LL, 1436112000000.0, true },
        { "large real saturates", json(1e20), int32Max, int64Max, 1e20, true },
        { "text is not a number", json("12"), 0, 0, 0.0, false },
        { "null", json(nullptr), 0, 0, 0.0, false },
        { "array", json::array({ 1 }), 0, 0, 0.0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NSNumber::intValue(c.value), c.intValue);
        EXPECT_EQ(NSNumber::longLongValue(c.value), c.longLongValue);
        EXPECT_EQ(NSNumber::doubleValue(c.value), c.doubleValue);
        EXPECT_EQ(NSNumber::boolValue(c.value), c.boolValue);
    }
    // A NaN real reads as 0.
    EXPECT_EQ(NSNumber::intValue(json(std::nan(""))), 0);
}

} // namespace
