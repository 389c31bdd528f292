#include "login/codec/KPLoginByteBuffer.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/login/LoginTestSupport.h"

using LoginTestSupport::bytesFromHex;
using LoginTestSupport::hexFromBytes;

TEST(KPLoginByteBufferTest, WritersAppendBigEndian)
{
    static const struct {
        const char* name;
        std::function<void(KPLoginByteBuffer&)> write;
        const char* expectedHex;
    } cases[] = {
        { "byte", [](auto& b) { b.pushByte(0xAB); }, "ab" },
        { "int16 273 is the protocol version", [](auto& b) { b.pushInt16(273); }, "0111" },
        { "negative int16", [](auto& b) { b.pushInt16(-2); }, "fffe" },
        { "int32 5", [](auto& b) { b.pushInt32(5); }, "00000005" },
        { "int64 0", [](auto& b) { b.pushInt64(0); }, "0000000000000000" },
        { "int64 2^32 + 128", [](auto& b) { b.pushInt64((int64_t { 1 } << 32) + 128); }, "0000000100000080" },
        { "two Chinese characters are six UTF-8 bytes", [](auto& b) { b.pushString("北京"); }, "e58c97e4baac" },
        { "an empty text appends nothing", [](auto& b) { b.pushString(""); }, "" },
        { "bytes", [](auto& b) { b.pushData(bytesFromHex("0001ff")); }, "0001ff" },
        { "writers append in order",
            [](auto& b) {
                b.pushByte(1);
                b.pushInt16(2);
                b.pushInt32(3);
            },
            "01000200000003" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KPLoginByteBuffer buffer;
        c.write(buffer);
        EXPECT_EQ(hexFromBytes(buffer.getBuffer()), c.expectedHex);
        EXPECT_EQ(buffer.getLength(), buffer.getBuffer().size());
    }
}

TEST(KPLoginByteBufferTest, ReadersReadAtAbsolutePositionsWithoutConsuming)
{
    KPLoginByteBuffer buffer(bytesFromHex("fffe 00000005 0000000100000080 e58c97e4baac"));
    EXPECT_EQ(buffer.popInt16AtLoc(0), -2);
    EXPECT_EQ(buffer.popInt16AtLoc(0), -2);
    EXPECT_EQ(buffer.popByteAtLoc(1), 0xFE);
    EXPECT_EQ(buffer.popInt32AtLoc(2), 5);
    EXPECT_EQ(buffer.popInt64(6), (int64_t { 1 } << 32) + 128);
    EXPECT_EQ(buffer.popStringAtLocLength(14, 6), "北京");
    EXPECT_EQ(buffer.popStringAtLoc(14), "北京");
    EXPECT_EQ(buffer.popStringAtLoc(20), "");
    EXPECT_EQ(buffer.popDataAtLocLength(2, 4), bytesFromHex("00000005"));
    EXPECT_EQ(buffer.popDataAtLoc(18), bytesFromHex("baac"));
}

TEST(KPLoginByteBufferTest, ReadsThatReachPastTheEndYieldNothing)
{
    const KPLoginByteBuffer buffer(bytesFromHex("01020304"));
    EXPECT_FALSE(buffer.popByteAtLoc(4));
    EXPECT_FALSE(buffer.popInt16AtLoc(3));
    EXPECT_FALSE(buffer.popInt32AtLoc(1));
    EXPECT_FALSE(buffer.popInt64(0));
    EXPECT_FALSE(buffer.popStringAtLocLength(2, 3));
    EXPECT_FALSE(buffer.popStringAtLoc(5));
    EXPECT_FALSE(buffer.popDataAtLocLength(0, 5));
    EXPECT_FALSE(buffer.popDataAtLocLength(0xFFFFFFFF, 2)) << "a position near the top must not wrap";
    EXPECT_FALSE(buffer.popDataAtLocLength(2, 0xFFFFFFFF));
    EXPECT_FALSE(buffer.popDataAtLoc(5));
}

TEST(KPLoginByteBufferTest, TextsThatAreNotUTF8ReadAsAbsent)
{
    static const struct {
        const char* name;
        const char* hex;
        bool valid;
    } cases[] = {
        { "ASCII", "616263", true },
        { "three-byte characters", "e58c97e4baac", true },
        { "four-byte character", "f09f9880", true },
        { "lone continuation byte", "80", false },
        { "truncated sequence", "e58c", false },
        { "overlong slash", "c0af", false },
        { "surrogate", "eda080", false },
        { "beyond U+10FFFF", "f4908080", false },
        { "invalid lead byte", "ff", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KPLoginBytes bytes = bytesFromHex(c.hex);
        EXPECT_EQ(KPLoginByteBuffer(bytes).popStringAtLocLength(0, static_cast<uint32_t>(bytes.size())).has_value(),
            c.valid);
    }
}

TEST(KPLoginByteBufferTest, ReplaceOverwritesInPlaceAndLeavesOutOfRangeAlone)
{
    KPLoginByteBuffer buffer(bytesFromHex("000000000000"));
    buffer.replaceWithInt16(0x1F, 0);
    buffer.replaceWithInt32(-1, 2);
    EXPECT_EQ(hexFromBytes(buffer.getBuffer()), "001fffffffff");
    buffer.replaceWithInt16(7, 5);
    buffer.replaceWithInt32(7, 3);
    EXPECT_EQ(hexFromBytes(buffer.getBuffer()), "001fffffffff");
    EXPECT_EQ(buffer.getLength(), 6u);
}
