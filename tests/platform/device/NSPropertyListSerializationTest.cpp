/*
 * Tests round trips through NSPropertyListSerialization in both binary and XML forms, its refusal
 * of values that have no property-list form, and its rejection of malformed or hostile input. The
 * helper binaryList builds binary property lists by hand from a table of child indexes, and chain
 * builds those tables. Together they make shapes the writer never produces, such as shared
 * references, cycles, dangling references and very deep chains, which are fed straight to
 * propertyListWithData. Each table-driven test runs its cases under SCOPED_TRACE, so a failure
 * names its case.
 */
#include "platform/device/NSPropertyListSerialization.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A binary property list made by hand: object i is an array holding the objects `children[i]`
// (by index), or the text "x" when that list is empty; object 0 is the top.
std::string binaryList(const std::vector<std::vector<std::uint32_t>>& children)
{
    // Writes the low width bytes of value, most significant first, because every multi-byte
    // integer in a binary property list is big-endian; for example 0x0102 with width 4 gives 00 00
    // 01 02.
    auto putBigEndian = [](std::string& out, std::uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    // The eight-byte magic and version come first, and offsets are counted from the start of the
    // buffer, so the first object sits at offset 8.
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const auto& list : children) {
        // Each object's start is recorded before it is written, and the offset table lists these
        // starts in order, so entry i of children becomes object reference i.
        offsets.push_back(out.size());
        if (list.empty()) {
            // A one-character ASCII string: the marker's high nibble 5 means ASCII text and its
            // low nibble 1 is the length, followed by the character.
            out += "\x51x";
            continue;
        }
        // Arrays under 15 entries keep the count in the marker's low nibble, so three entries give
        // 0xA3; from 15 on, the nibble is 0xF and the count follows as a separate four-byte
        // integer object.
        if (list.size() < 15) {
            out += static_cast<char>(0xA0 | list.size());
        } else {
            out += "\xAF\x12";
            putBigEndian(out, list.size(), 4);
        }
        // Each reference is four bytes wide, matching the reference size written in the trailer.
        for (std::uint32_t child : list)
            putBigEndian(out, child, 4);
    }
    // The offset table starts right after the last object, and the trailer records this position.
    std::uint64_t table = out.size();
    for (std::uint64_t offset : offsets)
        putBigEndian(out, offset, 4);
    // The 32-byte trailer holds six unused bytes, the offset and reference sizes, then the object
    // count, the top object index (0 here) and the offset-table position, each as a 64-bit
    // big-endian value.
    out += std::string(6, '\0');
    out += '\x04'; // offset size
    out += '\x04'; // reference size
    putBigEndian(out, children.size(), 8);
    putBigEndian(out, 0, 8);
    putBigEndian(out, table, 8);
    return out;
}

// Lays out levels arrays in a line, where array i holds referencesPerLevel references to array i+1
// and the last entry stays empty so it becomes the string. With 1 reference per level this nests
// levels deep; with 2 the number of paths doubles at each level, so chain(40, 2) reaches the leaf
// 2^40 times if each reference were expanded separately.
std::vector<std::vector<std::uint32_t>> chain(std::uint32_t levels, std::uint32_t referencesPerLevel)
{
    // levels + 1 entries, so the final one is the leaf.
    std::vector<std::vector<std::uint32_t>> children(levels + 1);
    for (std::uint32_t i = 0; i < levels; ++i)
        children[i].assign(referencesPerLevel, i + 1);
    return children;
}

TEST(NSPropertyListSerializationTest, ValuesSurviveBothForms)
{
    const struct {
        const char* name;
        nlohmann::json value;
    } cases[] = {
        { "exchange record",
            { { "wx0123",
                { { "command", "1010" }, { "returnFromApp", "0" }, { "result", "1" }, { "sdkver", "1.5" },
                    { "title", "禾岭通 推广" }, { "fileData", nlohmann::json::binary({ 0, 1, 2, 255 }) } } } } },
        { "nested arrays", { 1, { 2, { 3, "four" } }, nlohmann::json::array(), nlohmann::json::object() } },
        { "integers at the edges", { 0, -1, -2147483649LL, 9223372036854775807LL, -9223372036854775807LL - 1 } },
        { "reals and booleans", { 0.5, -1e300, true, false } },
        { "empty data and empty text", { { "d", nlohmann::json::binary({}) }, { "t", "" } } },
        { "keyed-archive reference", { { "$objects", { "$null", { { "CF$UID", 3 } } } } } },
        { "a bare string", "only text" },
    };
    // Every value is written and read back in both forms, and the reader, given no format, must
    // report through its out-parameter which form it detected.
    for (const auto& c : cases) {
        for (auto format : { NSPropertyListBinaryFormat_v1_0, NSPropertyListXMLFormat_v1_0 }) {
            SCOPED_TRACE(std::string(c.name) + (format == NSPropertyListBinaryFormat_v1_0 ? " (binary)" : " (XML)"));
            Result<std::string> bytes = NSPropertyListSerialization::dataWithPropertyList(c.value, format);
            ASSERT_TRUE(bytes.hasValue()) << bytes.error().localizedDescription();
            if (format == NSPropertyListBinaryFormat_v1_0) {
                EXPECT_EQ(bytes.value().substr(0, 8), "bplist00");
            }
            // Seeded with a format neither form uses, so the check below proves that
            // propertyListWithData set it.
            NSPropertyListFormat seen = NSPropertyListOpenStepFormat;
            Result<nlohmann::json> back = NSPropertyListSerialization::propertyListWithData(bytes.value(), &seen);
            ASSERT_TRUE(back.hasValue()) << back.error().localizedDescription();
            // Equality with the original covers binary blobs and both 64-bit extremes, so the
            // reader must restore data and integers exactly.
            EXPECT_EQ(back.value(), c.value);
            EXPECT_EQ(seen, format);
        }
    }
}

TEST(NSPropertyListSerializationTest, ValuesWithoutAPropertyListForm)
{
    const struct {
        const char* name;
        nlohmann::json value;
    } cases[] = {
        { "null", nullptr },
        { "null inside a dictionary", { { "a", nullptr } } },
        { "text that is not UTF-8", std::string("\xff\xfe") },
        { "text with a NUL", std::string("a\0b", 3) },
        { "unsigned beyond the signed range", 18446744073709551615ULL },
    };
    // None of these values has a property-list equivalent. Writing must fail in the Cocoa domain
    // with the write-invalid code, and the validity check must agree for XML.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Result<std::string> bytes
            = NSPropertyListSerialization::dataWithPropertyList(c.value, NSPropertyListBinaryFormat_v1_0);
        ASSERT_TRUE(bytes.hasError());
        EXPECT_EQ(bytes.error().domain(), NSCocoaErrorDomain);
        EXPECT_EQ(bytes.error().code(), NSPropertyListWriteInvalidError);
        EXPECT_FALSE(NSPropertyListSerialization::propertyListIsValidForFormat(c.value, NSPropertyListXMLFormat_v1_0));
    }
    // The OpenStep form is refused for writing, even for a plain valid value.
    EXPECT_TRUE(NSPropertyListSerialization::dataWithPropertyList({ 1 }, NSPropertyListOpenStepFormat).hasError());
}

TEST(NSPropertyListSerializationTest, SharedReferencesAndDeepListsWithinTheLimits)
{
    // Object 0 refers to object 1 three times; such a shared reference is legal and must read as
    // three copies rather than as a cycle.
    Result<nlohmann::json> shared = NSPropertyListSerialization::propertyListWithData(binaryList({ { 1, 1, 1 }, {} }));
    ASSERT_TRUE(shared.hasValue());
    EXPECT_EQ(shared.value(), nlohmann::json({ "x", "x", "x" }));

    // 500 levels must be accepted; the loop below follows first elements down to the leaf string
    // and counts the levels.
    Result<nlohmann::json> deep = NSPropertyListSerialization::propertyListWithData(binaryList(chain(500, 1)));
    ASSERT_TRUE(deep.hasValue());
    const nlohmann::json* level = &deep.value();
    int depth = 0;
    while (level->is_array()) {
        level = &(*level)[0];
        ++depth;
    }
    EXPECT_EQ(depth, 500);
    EXPECT_EQ(*level, "x");

    // Nesting depth must count open elements only: 600 empty siblings inside one array stay at
    // depth two.
    std::string nested;
    for (int i = 0; i < 600; ++i)
        nested += "<array/>";
    EXPECT_TRUE(NSPropertyListSerialization::propertyListWithData(
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>" + nested + "</array></plist>")
                    .hasValue())
        << "empty elements side by side are not nesting";
}

TEST(NSPropertyListSerializationTest, BytesThatAreNotAListGiveAnError)
{
    std::string valid
        = NSPropertyListSerialization::dataWithPropertyList({ { "key", "value" },
                                                                { "data",
                                                                    nlohmann::json::binary(
                                                                        std::vector<std::uint8_t>(100, 7)) } },
            NSPropertyListBinaryFormat_v1_0)
              .value();
    // Overwriting the trailer's offset-table position with 0x7f bytes gives a value far past the
    // end of the data.
    std::string badOffsets = valid;
    // The trailer's last eight bytes name the offset table; point it past the end.
    for (std::size_t i = badOffsets.size() - 8; i < badOffsets.size(); ++i)
        badOffsets[i] = '\x7f';
    // 5000 unclosed arrays, to exceed the XML reader's nesting limit rather than merely end early.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<array>";
    // Every case must fail with the read-corrupt code instead of crashing, hanging or exhausting
    // memory. The names call 513 levels just past the limit, while 500 passes above. The doubling
    // chain must be refused rather than expanded, and a cycle or a reference beyond the last
    // object must be caught.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "empty", "" },
        { "plain text", "hello" },
        { "magic only", "bplist00" },
        { "cut in half", valid.substr(0, valid.size() / 2) },
        { "cut before the trailer", valid.substr(0, valid.size() - 1) },
        { "offset table out of range", badOffsets },
        { "unterminated XML", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>" },
        { "deeply nested XML", "<plist version=\"1.0\">" + deep },
        { "binary nested a hundred thousand deep", binaryList(chain(100000, 1)) },
        { "binary nested just past the limit", binaryList(chain(513, 1)) },
        { "binary references doubling forty times", binaryList(chain(40, 2)) },
        { "binary cycle", binaryList({ { 1 }, { 0 } }) },
        { "binary reference past the objects", binaryList({ { 7 } }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Result<nlohmann::json> read = NSPropertyListSerialization::propertyListWithData(c.bytes);
        ASSERT_TRUE(read.hasError());
        EXPECT_EQ(read.error().code(), NSPropertyListReadCorruptError);
    }
}

} // namespace
