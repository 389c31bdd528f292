#include "sim/FontFile.h"

#include <cstdint>
#include <vector>

namespace sim {

namespace {

std::optional<std::uint32_t> read32(const std::string& bytes, std::size_t at)
{
    if (at > bytes.size() || bytes.size() - at < 4)
        return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::optional<std::uint16_t> read16(const std::string& bytes, std::size_t at)
{
    if (at > bytes.size() || bytes.size() - at < 2)
        return std::nullopt;
    return static_cast<std::uint16_t>(
        (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]));
}

void write32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

void write16(std::string& out, std::uint16_t value)
{
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xFF);
}

struct Table {
    std::uint32_t tag;
    std::uint32_t checksum;
    std::uint32_t offset;
    std::uint32_t length;
};

} // namespace

std::optional<std::string> standaloneFont(const std::string& file, unsigned index)
{
    constexpr std::uint32_t collectionTag = 0x74746366; // "ttcf"
    const auto tag = read32(file, 0);
    if (!tag)
        return std::nullopt;
    if (*tag != collectionTag)
        return file;
    const auto count = read32(file, 8);
    if (!count || index >= *count)
        return std::nullopt;
    const auto faceOffset = read32(file, 12 + 4 * static_cast<std::size_t>(index));
    if (!faceOffset)
        return std::nullopt;
    const auto version = read32(file, *faceOffset);
    const auto tableCount = read16(file, *faceOffset + 4);
    if (!version || !tableCount || *tableCount == 0)
        return std::nullopt;

    std::vector<Table> tables;
    for (std::size_t i = 0; i < *tableCount; ++i) {
        const std::size_t record = *faceOffset + 12 + 16 * i;
        const auto tableTag = read32(file, record);
        const auto checksum = read32(file, record + 4);
        const auto offset = read32(file, record + 8);
        const auto length = read32(file, record + 12);
        if (!tableTag || !checksum || !offset || !length || *offset > file.size() || file.size() - *offset < *length)
            return std::nullopt;
        tables.push_back({ *tableTag, *checksum, *offset, *length });
    }

    // The header's search fields: the largest power of two not above the table count.
    std::uint16_t entrySelector = 0;
    while ((2u << entrySelector) <= tables.size())
        ++entrySelector;
    const std::uint16_t searchRange = static_cast<std::uint16_t>(16u << entrySelector);

    std::string out;
    write32(out, *version);
    write16(out, static_cast<std::uint16_t>(tables.size()));
    write16(out, searchRange);
    write16(out, entrySelector);
    write16(out, static_cast<std::uint16_t>(tables.size() * 16 - searchRange));
    std::size_t dataOffset = out.size() + 16 * tables.size();
    for (const auto& table : tables) {
        write32(out, table.tag);
        write32(out, table.checksum);
        write32(out, static_cast<std::uint32_t>(dataOffset));
        write32(out, table.length);
        dataOffset += (table.length + 3) & ~std::size_t { 3 };
    }
    for (const auto& table : tables) {
        out.append(file, table.offset, table.length);
        out.append((4 - table.length % 4) % 4, '\0');
    }
    return out;
}

} // namespace sim
