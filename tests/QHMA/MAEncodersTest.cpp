/*
 * Tests the QHMA encoders. MABase64 uses its own alphabet, so the test checks the fixed cases and
 * a round trip for every byte value. It also checks the decoding rules for blanks, padding and
 * bytes outside the alphabet, the web-safe variant, and the encoder that writes into the caller's
 * buffer. MAGzip is checked for round trips, output large enough to grow its buffers, and input
 * that is cut short. MAUtils pin identifiers and the md5 token, and MADES key handling with
 * doCipher's status texts, are compared with fixed texts as given.
 */
#include "QHMA/MABase64.h"

#include <gtest/gtest.h>

#include <string>

#include "QHMA/MADES.h"
#include "QHMA/MAGzip.h"
#include "QHMA/MAUtils.h"

namespace {

// Builds a byte string from int values, each cast to char, so bytes above 127 can be written as
// numbers.
std::string maEncodersBytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

} // namespace

TEST(MABase64Test, TheLibraryAlphabetEncodesAndIsAPermutation)
{
    struct Case {
        const char* name;
        std::string data;
        std::string encoded;
    };
    const Case cases[] = {
        { "0x10", maEncodersBytes({ 0x10 }), "TP==" },
        { "0x20 is not 0x10", maEncodersBytes({ 0x20 }), "XP==" },
        { "abc", "abc", "NLYy" },
        { "two bytes", "ab", "NLX=" },
        { "all ones", maEncodersBytes({ 0xff, 0xff, 0xff }), "////" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must hold in both directions, encoding and decoding.
        EXPECT_EQ(MABase64::encodeData(c.data), c.encoded);
        EXPECT_EQ(MABase64::decodeString(c.encoded), c.data);
    }
    // Empty input gives no value at all, not an empty string.
    EXPECT_FALSE(MABase64::encodeData(""));

    // Every byte value comes back, alone and at each position of a group.
    for (int value = 0; value < 256; ++value) {
        SCOPED_TRACE(value);
        const std::string one(1, static_cast<char>(value));
        const auto encoded = MABase64::encodeData(one);
        ASSERT_TRUE(encoded);
        EXPECT_EQ(encoded->size(), 4u);
        EXPECT_EQ(encoded->substr(2), "==");
        EXPECT_EQ(MABase64::decodeData(*encoded), one);
        const std::string three = std::string("\x01", 1) + one + one;
        // value() throws if encoding gave nothing, which fails the test.
        EXPECT_EQ(MABase64::decodeData(MABase64::encodeData(three).value()), three);
    }
}

TEST(MABase64Test, DecodingSkipsSpaceAndRefusesWhatIsNotBase64)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> decoded;
    };
    // Blanks, tabs, CR, line breaks and the bytes 160 and 255 are skipped, and a zero byte ends
    // the input. The bytes 128 and 200, the '-' character and any wrong padding are refused. So
    // are bits left over in the last group, and input with nothing left after skipping.
    const Case cases[] = {
        { "line break inside a group", "NL\nYy", "abc" },
        { "tab, CR and blank around", "\tN L\rYy ", "abc" },
        { "bytes 160 and 255 skipped", maEncodersBytes({ 'N', 160, 'L', 'Y', 255, 'y' }), "abc" },
        { "a zero byte ends the input", std::string("NLYy\0garbage", 12), "abc" },
        { "blank between the two pads", "TP= =", maEncodersBytes({ 0x10 }) },
        { "bits left in the last group", "TQ==", std::nullopt },
        { "character after one pad", "NL=y", std::nullopt },
        { "one pad where two are needed", "TP=", std::nullopt },
        { "missing padding", "TP", std::nullopt },
        { "pad after the first character", "T===", std::nullopt },
        { "text after the padding", "TP==NLYy", std::nullopt },
        { "invalid character", "NL*y", std::nullopt },
        { "web-safe character", "NL-y", std::nullopt },
        { "byte 128", maEncodersBytes({ 'N', 'L', 128, 'Y', 'y' }), std::nullopt },
        { "byte 200", maEncodersBytes({ 'N', 'L', 200, 'Y', 'y' }), std::nullopt },
        { "only space", " \n", std::nullopt },
        { "empty", "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MABase64::decodeData(c.text), c.decoded);
    }
}

TEST(MABase64Test, TheWebSafeVariantPadsAsAskedAndDecodesEitherWay)
{
    // Web-safe encoding pads only when asked, and its decoder accepts both the padded and the
    // unpadded form. It refuses a lone character and the standard alphabet's '+'.
    EXPECT_EQ(MABase64::webSafeEncodeData(maEncodersBytes({ 0xfb }), false), "-w");
    EXPECT_EQ(MABase64::webSafeEncodeData(maEncodersBytes({ 0xfb }), true), "-w==");
    EXPECT_EQ(MABase64::stringByWebSafeEncodingData(maEncodersBytes({ 0xff, 0xfe }), false), "__4");
    EXPECT_EQ(MABase64::webSafeDecodeString("-w"), maEncodersBytes({ 0xfb }));
    EXPECT_EQ(MABase64::webSafeDecodeString("-w=="), maEncodersBytes({ 0xfb }));
    EXPECT_FALSE(MABase64::webSafeDecodeString("-")) << "a lone character";
    EXPECT_FALSE(MABase64::webSafeDecodeString("+w")) << "the standard alphabet's character";

    // The caller's buffer: too small is a failure, not an overrun.
    char small[3] = {};
    const unsigned char data[] = { 'a', 'b', 'c' };
    // baseEncode returns the number of characters it wrote. It returns 0 when three bytes of room
    // cannot hold the four padded characters.
    EXPECT_EQ(MABase64::baseEncode(data, 3, small, sizeof small, kMABase64Alphabet, true), 0u);
    char room[4] = {};
    EXPECT_EQ(MABase64::baseEncode(data, 3, room, sizeof room, kMABase64Alphabet, true), 4u);
    EXPECT_EQ(std::string(room, 4), "NLYy");
}

TEST(MAGzipTest, DeflateWritesGzipThatInflatesBack)
{
    const MAGzip gzip;
    // Unlike Base64, gzip answers empty input with a present, empty string in both directions.
    EXPECT_EQ(gzip.gzipDeflate(""), "");
    EXPECT_EQ(gzip.gzipInflate(""), "");

    const auto packed = gzip.gzipDeflate("abc");
    ASSERT_TRUE(packed);
    ASSERT_GE(packed->size(), 2u);
    // 31 and 139 are the two bytes every gzip stream begins with.
    EXPECT_EQ(static_cast<unsigned char>((*packed)[0]), 31);
    EXPECT_EQ(static_cast<unsigned char>((*packed)[1]), 139);
    EXPECT_EQ(gzip.gzipInflate(*packed), "abc");

    // Output past the first buffer in both directions: the fixed growth steps are taken.
    std::string large;
    // About 200 KiB of varied numbers, so the packed result still exceeds 16 KiB and both
    // directions must grow their buffers.
    for (int i = 0; large.size() < 200 * 1024; ++i)
        large += std::to_string(i * 7919 % 104729) + ",";
    const auto packedLarge = gzip.gzipDeflate(large);
    ASSERT_TRUE(packedLarge);
    EXPECT_GT(packedLarge->size(), 16u * 1024);
    EXPECT_EQ(gzip.gzipInflate(*packedLarge), large);

    // A stream cut short, or not a stream at all, gives nothing and ends.
    EXPECT_FALSE(gzip.gzipInflate(packed->substr(0, packed->size() - 4)));
    EXPECT_FALSE(gzip.gzipInflate(packedLarge->substr(0, packedLarge->size() / 2)));
    EXPECT_FALSE(gzip.gzipInflate("not gzip at all"));
}

TEST(MAUtilsTest, PinIdentifiersAndTokensAreTheKnownTexts)
{
    struct Case {
        const char* name;
        nlohmann::json pin;
        std::string identifier;
    };
    // getPinID accepts JSON. A string gives a fixed identifier, and the Chinese pin's identifier
    // equals doCipher's output for it below. An empty string still gives one padded block. Null
    // and a number give an empty text.
    const Case cases[] = {
        { "Chinese pin", "李春花", "L0kWqgtMiIBQF4s5bLDAoP==" },
        { "the demo promoter", "demo_promoter", "t0N9aeHHoivmiep34CXuhP==" },
        { "empty text: one block of padding", "", "GtsLcTlAV+5=" },
        { "nil", nullptr, "" },
        { "a number", 42, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MAUtils::getPinID(c.pin), c.identifier);
    }
    // The key is applied to a digit string, and changing its last digit changes the hex result.
    EXPECT_EQ(MAUtils::md5("1767225600000", kMARequestTokenKey), "01461f45075bd3407a74020eda9dc9ab");
    EXPECT_NE(MAUtils::md5("1767225600001", kMARequestTokenKey), MAUtils::md5("1767225600000", kMARequestTokenKey));
}

TEST(MADESTest, TheKeyIsItsFirstEightBytesZeroFilled)
{
    // Only the first 8 bytes count; the pin key's text is read as text, not as hexadecimal.
    EXPECT_EQ(MADES::doEncryptWithString("李春花", kMAPinKey), MADES::doEncryptWithString("李春花", "3C5E7A9B"));
    // (DES leaves the lowest bit of each key byte out, so the changed byte differs above it.)
    EXPECT_NE(MADES::doEncryptWithString("李春花", kMAPinKey), MADES::doEncryptWithString("李春花", "3C5E7A9D"));
    // A short key is filled with zero bytes rather than read past its end.
    EXPECT_EQ(MADES::doEncryptWithString("text", "abc"),
        MADES::doEncryptWithString("text", std::string("abc\0\0\0\0\0", 8)));
    // An empty key still produces a value.
    EXPECT_TRUE(MADES::doEncryptWithString("text", ""));

    // Both decrypt forms return the plaintext. Input that is not Base64 decrypts to an empty
    // string.
    const auto enciphered = MADES::doEncryptWithString("李春花 promoter", kMAPinKey).value();
    EXPECT_EQ(MADES::doDecryptWithString(enciphered, kMAPinKey), "李春花 promoter");
    EXPECT_EQ(MADES::doDecryptWithDataKeyStr(enciphered, kMAPinKey), "李春花 promoter");
    EXPECT_EQ(MADES::doDecryptWithString("not base64!", kMAPinKey), "");

    // The one-call form names a failing status instead of answering bytes.
    EXPECT_EQ(MADES::doCipher("李春花", kMAPinKey, platform::kCCEncrypt), "L0kWqgtMiIBQF4s5bLDAoP==");
    EXPECT_EQ(MADES::doCipher("L0kWqgtMiIBQF4s5bLDAoP==", kMAPinKey, platform::kCCDecrypt), "李春花");
    // A wrong key gives "DECODE ERROR". A one-byte input gives "ALIGNMENT", because it is not a
    // multiple of DES's 8-byte block.
    EXPECT_EQ(MADES::doCipher("L0kWqgtMiIBQF4s5bLDAoP==", "wrongkey", platform::kCCDecrypt), "DECODE ERROR");
    EXPECT_EQ(MADES::doCipher("TP==", kMAPinKey, platform::kCCDecrypt), "ALIGNMENT");
}
