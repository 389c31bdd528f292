/*
 * Tests the hexadecimal helpers: encoding bytes as two digits each in the chosen letter case,
 * appending one byte to an existing text, reading a single digit, and decoding a whole text into
 * bytes or refusing it. The tests are tables of cases run under SCOPED_TRACE, followed by a round
 * trip through all 256 byte values in both cases.
 */
#include "base/Hex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace base {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(HexTest, EncodesEachByteAsTwoDigitsInTheAskedCase)
{
    static const struct {
        const char* name;
        Bytes bytes;
        HexCase letterCase;
        std::string expected;
    } cases[] = {
        { "nothing", {}, HexCase::Lower, "" },
        { "a leading zero digit is kept", { 0x00, 0x05 }, HexCase::Lower, "0005" },
        { "digits and letters, lower", { 0x0f, 0xf0, 0x9a, 0xff }, HexCase::Lower, "0ff09aff" },
        { "digits and letters, upper", { 0x0f, 0xf0, 0x9a, 0xff }, HexCase::Upper, "0FF09AFF" },
        { "the high digit first", { 0x1e }, HexCase::Upper, "1E" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hexEncode(c.bytes, c.letterCase), c.expected);
    }
    // Bytes held in chars are read as unsigned: 0x80 and above are not sign-extended.
    EXPECT_EQ(hexEncode(std::string_view("\x7f\x80\xff", 3), HexCase::Lower), "7f80ff");
    // The byte is appended after whatever the text already holds, so the "%" prefix stays.
    std::string appended = "%";
    appendHexByte(appended, 0xc3, HexCase::Upper);
    EXPECT_EQ(appended, "%C3");
}

TEST(HexTest, ReadsDigitsOfEitherCaseAndNothingElse)
{
    // The neighbours are the characters right before and after each range: '/' and ':' around the
    // digits, '`' and 'g' around the lower-case letters, '@' and 'G' around the upper-case ones.
    // The bytes at 0x80 and above must give -1 even where char is signed.
    static const struct {
        char c;
        int value;
    } cases[] = {
        { '0', 0 },
        { '9', 9 },
        { 'a', 10 },
        { 'f', 15 },
        { 'A', 10 },
        { 'F', 15 },
        // The neighbours of each range.
        { '/', -1 },
        { ':', -1 },
        { '`', -1 },
        { 'g', -1 },
        { '@', -1 },
        { 'G', -1 },
        { ' ', -1 },
        { '\0', -1 },
        { 'x', -1 },
        { '\xff', -1 },
        { '\xc0', -1 },
    };
    for (const auto& c : cases) {
        // The cast to unsigned char makes the trace print 0 to 255 instead of negative numbers for
        // the high bytes.
        SCOPED_TRACE(std::string("character ") + std::to_string(static_cast<unsigned char>(c.c)));
        EXPECT_EQ(hexDigitValue(c.c), c.value);
    }
}

TEST(HexTest, DecodesPairsAndRefusesWhatIsNotAText)
{
    static const struct {
        const char* name;
        std::string text;
        std::optional<Bytes> expected;
    } cases[] = {
        { "nothing", "", Bytes {} },
        { "both cases", "00fFAb", Bytes { 0x00, 0xff, 0xab } },
        { "odd length", "abc", std::nullopt },
        { "one digit", "a", std::nullopt },
        { "a letter past f", "0g", std::nullopt },
        { "a blank", " 1", std::nullopt },
        { "a sign", "-1", std::nullopt },
        { "a separator", "12-34", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hexDecode(c.text), c.expected);
    }
    Bytes every;
    // Every byte value from 0 to 255 is encoded and then decoded in both cases, so any wrong digit
    // in either direction would show up here.
    for (int byte = 0; byte < 256; ++byte)
        every.push_back(static_cast<std::uint8_t>(byte));
    for (const HexCase letterCase : { HexCase::Lower, HexCase::Upper })
        EXPECT_EQ(hexDecode(hexEncode(every, letterCase)), every);
}

} // namespace
} // namespace base
