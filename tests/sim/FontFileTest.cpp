// The page's font: face 0 of the phone's collection rebuilt as a standalone font, table for table.

#include "sim/FontFile.h"

#include "platform/uikit/FontEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>

namespace sim {
namespace {

// Reads four bytes starting at `at` as one big-endian value, the first byte highest; bytes 00 01
// 00 00 give 0x00010000. Nothing checks bounds, so at + 3 must lie inside the string.
std::uint32_t at32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::uint16_t at16(const std::string& bytes, std::size_t at)
{
    // Each byte goes through unsigned char first, so a byte above 0x7F does not sign-extend into
    // the high bits.
    return static_cast<std::uint16_t>(
        (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]));
}

std::string be32(std::uint32_t value)
{
    // Emits the value from the highest byte down (shifts 24, 16, 8, 0), the inverse of at32.
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
    return out;
}

std::string be16(std::uint16_t value)
{
    return std::string { static_cast<char>(value >> 8), static_cast<char>(value & 0xFF) };
}

// A collection of one face with the given tables (tag, data), the data unaligned on purpose.
std::string collection(const std::vector<std::pair<std::string, std::string>>& tables)
{
    // Collection header: tag, version, a face count of 1, and that face's offset 16, which is just
    // past these 16 bytes.
    std::string out = "ttcf" + be32(0x00010000) + be32(1) + be32(16);
    // The face's own 12-byte header: version, table count, then three fields left at zero.
    out += be32(0x00010000) + be16(static_cast<std::uint16_t>(tables.size())) + be16(0) + be16(0) + be16(0);
    // Table data begins after the 16 + 12 header bytes and 16 bytes per record; three tables put
    // it at 28 + 48 = 76.
    std::uint32_t offset = static_cast<std::uint32_t>(out.size() + 16 * tables.size());
    std::string data;
    for (const auto& [tag, bytes] : tables) {
        // Every record gets the same checksum, so the test can see it copied unchanged. Offsets
        // follow each other with no padding: after the 5-byte "abcde", the next table starts at
        // 81, which is not a multiple of four.
        out += tag + be32(0x12345678) + be32(offset) + be32(static_cast<std::uint32_t>(bytes.size()));
        offset += static_cast<std::uint32_t>(bytes.size());
        data += bytes;
    }
    return out + data;
}

TEST(FontFileTest, AFaceIsRebuiltWithItsTablesIntactOnFourByteBoundaries)
{
    const auto font = standaloneFont(collection({ { "head", "abcde" }, { "FFTM", "xyz" }, { "name", "0123456789" } }));
    ASSERT_TRUE(font);
    EXPECT_EQ(at32(*font, 0), 0x00010000u);
    ASSERT_EQ(at16(*font, 4), 3);
    // The rebuilt header: the version, then three tables.
    EXPECT_EQ(at16(*font, 6), 32) << "search range: 16 times the largest power of two not above 3";
    // Entry selector is log2 of that power of two, 2, so 1.
    EXPECT_EQ(at16(*font, 8), 1);
    // Range shift is 16 times the table count minus the search range: 48 - 32 = 16.
    EXPECT_EQ(at16(*font, 10), 16);
    const std::pair<const char*, const char*> expected[]
        = { { "head", "abcde" }, { "FFTM", "xyz" }, { "name", "0123456789" } };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].first);
        // Records follow the 12-byte header, 16 bytes each, at 12, 28 and 44.
        const std::size_t record = 12 + 16 * i;
        EXPECT_EQ(font->substr(record, 4), expected[i].first);
        EXPECT_EQ(at32(*font, record + 4), 0x12345678u) << "checksums stay";
        const auto offset = at32(*font, record + 8);
        // Every table must start on a four-byte boundary, although the source packed them tight.
        EXPECT_EQ(offset % 4, 0u);
        // The recorded length is the table's own, so any padding added for alignment is not
        // counted in it.
        EXPECT_EQ(font->substr(offset, at32(*font, record + 12)), expected[i].second);
    }
}

TEST(FontFileTest, MalformedFilesGiveNoFont)
{
    // 16 + 12 + 16 + 4 = 48 bytes. The cuts below land at 20, inside the face header (16 to 28),
    // at 36, inside the record (28 to 44), and at 46, inside the 4-byte table.
    const std::string good = collection({ { "head", "abcd" } });
    struct Case {
        const char* name;
        std::string bytes;
        unsigned index;
    };
    const Case cases[] = {
        { "empty", "", 0 },
        { "a face beyond the count", good, 1 },
        { "cut inside the face's header", good.substr(0, 20), 0 },
        { "cut inside a table record", good.substr(0, 36), 0 },
        { "a table beyond the end", good.substr(0, good.size() - 2), 0 },
        { "a face offset beyond the end", "ttcf" + be32(0x00010000) + be32(1) + be32(9999), 0 },
        { "no tables",
            "ttcf" + be32(0x00010000) + be32(1) + be32(16) + be32(0x00010000) + be16(0) + be16(0) + be16(0) + be16(0),
            0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must yield no font.
        EXPECT_FALSE(standaloneFont(c.bytes, c.index));
    }
}

TEST(FontFileTest, ThePhonesFontBecomesAFontOfTheSameFace)
{
    // Without the installed font file the test is skipped, not failed.
    std::ifstream in(platform::detail::FontEngine::fontFilePath(), std::ios::binary);
    if (!in)
        GTEST_SKIP() << "the phone's font is not installed";
    std::stringstream bytes;
    bytes << in.rdbuf();
    const auto font = standaloneFont(bytes.str());
    ASSERT_TRUE(font);
    // The result is a single font, not a collection.
    EXPECT_NE(font->substr(0, 4), "ttcf");
    EXPECT_GT(at16(*font, 4), 8) << "the face keeps its tables";
    // Running it again on a single font must return the same bytes.
    EXPECT_EQ(standaloneFont(*font), *font) << "a single font comes back as it is";
}

} // namespace
} // namespace sim
