#include "login/codec/KPLoginBase64.h"

#include <gtest/gtest.h>

#include "tests/login/LoginTestSupport.h"

using LoginTestSupport::bytesFromHex;
using LoginTestSupport::bytesFromText;
using namespace KPLoginBase64;

namespace {

KPLoginBytes countingBytes(size_t count)
{
    KPLoginBytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

} // namespace

TEST(KPLoginBase64Test, EncodingFlags)
{
    static const struct {
        const char* name;
        KPLoginBytes data;
        uint32_t flags;
        std::string text;
    } cases[] = {
        { "FB FF with flags 11", bytesFromHex("fbff"), 11, "-_8" },
        { "FB FF with flags 2", bytesFromHex("fbff"), 2, "+/8=" },
        { "the forms without flags use 11", bytesFromHex("fbff"), kDefaultFlags, "-_8" },
        { "one byte, padded", bytesFromText("A"), kOneLine, "QQ==" },
        { "one byte, no padding", bytesFromText("A"), kOneLine | kNoPadding, "QQ" },
        { "two bytes, padded", bytesFromText("AB"), kOneLine, "QUI=" },
        { "three bytes need no padding", bytesFromText("ABC"), kOneLine, "QUJD" },
        { "empty data", {}, 0, "" },
        { "empty data, no padding", {}, kNoPadding, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base64StringFromDataFlags(c.data, c.flags), c.text);
    }
    EXPECT_EQ(base64StringFromData(bytesFromHex("fbff")), "-_8");
}

TEST(KPLoginBase64Test, LineBreaks)
{
    const KPLoginBytes bytes58 = countingBytes(58);
    const std::string first76 = base64StringFromDataFlags(std::span(bytes58).first(57), kOneLine);
    ASSERT_EQ(first76.size(), 76u);
    const std::string tail = base64StringFromDataFlags(std::span(bytes58).last(1), kOneLine);
    ASSERT_EQ(tail.size(), 4u);

    static const struct {
        const char* name;
        size_t size;
        uint32_t flags;
        std::string expected;
    } cases[] = {
        { "58 bytes with flags 0: 76 characters, a break, a padded final group", 58, 0, "" },
        { "57 bytes fill one line and get no break", 57, 0, first76 },
        { "58 bytes with \\r\\n", 58, kCRLF, first76 + "\r\n" + tail },
        { "58 bytes on one line ignore the \\r\\n bit", 58, kOneLine | kCRLF, first76 + tail },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected = c.expected.empty() ? first76 + "\n" + tail : c.expected;
        EXPECT_EQ(base64StringFromDataFlags(countingBytes(c.size), c.flags), expected);
    }
    EXPECT_EQ(tail.substr(2), "==");

    std::string long3Lines = base64StringFromDataFlags(countingBytes(57 * 3), 0);
    EXPECT_EQ(long3Lines.size(), 76u * 3 + 2);
    EXPECT_EQ(long3Lines[76], '\n');
    EXPECT_EQ(long3Lines[153], '\n');
    EXPECT_NE(long3Lines.back(), '\n') << "no break after the last line";
}

TEST(KPLoginBase64Test, DecodingSkipsWhatIsNotInTheAlphabet)
{
    static const struct {
        const char* name;
        std::string text;
        uint32_t flags;
        KPLoginBytes data;
    } cases[] = {
        { "QUJD and a line break", "QUJD\n", kOneLine, bytesFromText("ABC") },
        { "QUI= gives two bytes", "QUI=", kOneLine, bytesFromText("AB") },
        { "only line breaks", "\n\r\n\n", kOneLine, {} },
        { "URL-safe text with flags 2 loses - and _", "-_8", kOneLine, {} },
        { "- inside a standard text is skipped", "QU-JD", kOneLine, bytesFromText("ABC") },
        { "URL-safe text with its own flags", "-_8", 11, bytesFromHex("fbff") },
        { "+ and / are skipped by the URL-safe alphabet", "+/QUJD", kURLSafe, bytesFromText("ABC") },
        { "only the alphabet bit matters", "+/8=", kNoPadding | kCRLF, bytesFromHex("fbff") },
        { "spaces and padding in the middle are skipped", "QQ== QUJD", 0, bytesFromHex("41 04 14 24") },
        { "a final group of one value gives nothing", "QUJDQ", 0, bytesFromText("ABC") },
        { "a final group of two values gives one byte", "QUJDQQ", 0, bytesFromText("ABCA") },
        { "a text with a non-ASCII character gives empty data", "QUJD登", 0, {} },
        { "empty text", "", 0, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dataFromBase64StringFlags(c.text, c.flags), c.data);
    }
    EXPECT_EQ(dataFromBase64String("-_8"), bytesFromHex("fbff"));
}

TEST(KPLoginBase64Test, EveryFlagCombinationRoundTrips)
{
    for (uint32_t flags = 0; flags < 16; ++flags) {
        for (size_t size : { 0, 1, 2, 3, 56, 57, 58, 114, 115, 200 }) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << " size " << size);
            KPLoginBytes data = countingBytes(size);
            EXPECT_EQ(dataFromBase64StringFlags(base64StringFromDataFlags(data, flags), flags), data);
        }
    }
}
