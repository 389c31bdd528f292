#include "platform/device/detail/PropertyListScan.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::detail {

namespace {

std::optional<std::uint64_t> readBigEndian(std::string_view bytes, std::uint64_t at, std::size_t width)
{
    if (width == 0 || width > 8 || at > bytes.size() || bytes.size() - at < width)
        return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

struct Trailer {
    std::size_t offsetSize = 0;
    std::size_t referenceSize = 0;
    std::uint64_t objectCount = 0;
    std::uint64_t topObject = 0;
    std::uint64_t offsetTable = 0;
};

std::optional<Trailer> readTrailer(std::string_view bytes)
{
    if (bytes.size() < 8 + 32)
        return std::nullopt;
    std::uint64_t at = bytes.size() - 32;
    Trailer trailer;
    trailer.offsetSize = static_cast<unsigned char>(bytes[at + 6]);
    trailer.referenceSize = static_cast<unsigned char>(bytes[at + 7]);
    auto count = readBigEndian(bytes, at + 8, 8);
    auto top = readBigEndian(bytes, at + 16, 8);
    auto table = readBigEndian(bytes, at + 24, 8);
    if (!count || !top || !table || trailer.offsetSize < 1 || trailer.offsetSize > 8 || trailer.referenceSize < 1
        || trailer.referenceSize > 8)
        return std::nullopt;
    trailer.objectCount = *count;
    trailer.topObject = *top;
    trailer.offsetTable = *table;
    // The offset table lies between the header and the trailer.
    if (trailer.objectCount == 0 || trailer.topObject >= trailer.objectCount || trailer.offsetTable < 8
        || trailer.offsetTable > at || (at - trailer.offsetTable) / trailer.offsetSize < trailer.objectCount)
        return std::nullopt;
    return trailer;
}

// The object references a container holds; an empty list for any other object; nothing when the
// object cannot be read.
std::optional<std::vector<std::uint64_t>> referencesOf(std::string_view bytes, const Trailer& trailer,
    std::uint64_t object)
{
    auto offset = readBigEndian(bytes, trailer.offsetTable + object * trailer.offsetSize, trailer.offsetSize);
    if (!offset || *offset < 8 || *offset >= trailer.offsetTable)
        return std::nullopt;
    auto marker = static_cast<unsigned char>(bytes[*offset]);
    unsigned kind = marker >> 4;
    if (kind != 0xA && kind != 0xC && kind != 0xD)
        return std::vector<std::uint64_t>();
    std::uint64_t count = marker & 0x0F;
    std::uint64_t position = *offset + 1;
    if (count == 0x0F) {
        if (position >= bytes.size())
            return std::nullopt;
        auto countMarker = static_cast<unsigned char>(bytes[position]);
        if ((countMarker >> 4) != 0x1 || (countMarker & 0x0F) > 3)
            return std::nullopt;
        std::size_t width = std::size_t(1) << (countMarker & 0x0F);
        auto read = readBigEndian(bytes, position + 1, width);
        if (!read)
            return std::nullopt;
        count = *read;
        position += 1 + width;
    }
    std::uint64_t referenceCount = kind == 0xD ? count * 2 : count;
    if (count > bytes.size()
        || referenceCount > (trailer.offsetTable - std::min(position, trailer.offsetTable)) / trailer.referenceSize)
        return std::nullopt;
    std::vector<std::uint64_t> references;
    references.reserve(referenceCount);
    for (std::uint64_t i = 0; i < referenceCount; ++i) {
        auto reference = readBigEndian(bytes, position + i * trailer.referenceSize, trailer.referenceSize);
        if (!reference || *reference >= trailer.objectCount)
            return std::nullopt;
        references.push_back(*reference);
    }
    return references;
}

} // namespace

bool binaryPropertyListIsWithinLimits(std::string_view bytes, const PropertyListLimits& limits)
{
    std::optional<Trailer> trailer = readTrailer(bytes);
    if (!trailer)
        return false;
    enum class Mark : std::uint8_t { New, Open, Done };
    std::vector<Mark> marks(trailer->objectCount, Mark::New);
    // Per finished object: the depth below it and the nodes it expands to (both saturating).
    std::vector<std::uint32_t> depth(trailer->objectCount, 0);
    std::vector<std::uint64_t> nodes(trailer->objectCount, 0);

    struct Frame {
        std::uint64_t object;
        std::vector<std::uint64_t> references;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    auto open = [&](std::uint64_t object) {
        std::optional<std::vector<std::uint64_t>> references = referencesOf(bytes, *trailer, object);
        if (!references)
            return false;
        marks[object] = Mark::Open;
        stack.push_back({ object, std::move(*references), 0 });
        return stack.size() <= limits.maximumDepth;
    };
    if (!open(trailer->topObject))
        return false;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.references.size()) {
            std::uint64_t child = frame.references[frame.next++];
            if (marks[child] == Mark::Open)
                return false; // a cycle
            if (marks[child] == Mark::New && !open(child))
                return false;
            continue;
        }
        std::uint32_t below = 0;
        std::uint64_t count = 1;
        for (std::uint64_t child : frame.references) {
            below = std::max(below, depth[child]);
            count += nodes[child];
            if (count > limits.maximumNodes)
                return false;
        }
        depth[frame.object] = below + 1;
        nodes[frame.object] = count;
        marks[frame.object] = Mark::Done;
        stack.pop_back();
        if (stack.size() + depth[frame.object] > limits.maximumDepth + 1)
            return false;
    }
    return depth[trailer->topObject] <= limits.maximumDepth && nodes[trailer->topObject] <= limits.maximumNodes;
}

bool xmlPropertyListIsWithinLimits(std::string_view bytes, const PropertyListLimits& limits)
{
    // The open elements, true for an array; a closing tag must match the innermost one.
    std::vector<bool> open;
    std::size_t at = 0;
    while ((at = bytes.find('<', at)) != std::string_view::npos) {
        ++at;
        bool closing = at < bytes.size() && bytes[at] == '/';
        std::size_t nameStart = closing ? at + 1 : at;
        std::size_t nameEnd = nameStart;
        while (nameEnd < bytes.size()
            && ((bytes[nameEnd] >= 'a' && bytes[nameEnd] <= 'z') || (bytes[nameEnd] >= 'A' && bytes[nameEnd] <= 'Z')))
            ++nameEnd;
        std::string_view name = bytes.substr(nameStart, nameEnd - nameStart);
        if (name != "array" && name != "dict")
            continue;
        if (closing) {
            if (open.empty() || open.back() != (name == "array"))
                return false;
            open.pop_back();
            continue;
        }
        // "<array/>" opens nothing; a tag whose end cannot be told for sure counts as opening.
        std::size_t end = bytes.find('>', nameEnd);
        std::string_view tag
            = bytes.substr(nameEnd, end == std::string_view::npos ? std::string_view::npos : end - nameEnd);
        bool empty = end != std::string_view::npos && !tag.empty() && tag.back() == '/'
            && tag.find_first_of("\"'") == std::string_view::npos;
        if (empty)
            continue;
        open.push_back(name == "array");
        if (open.size() > limits.maximumDepth)
            return false;
    }
    return true;
}

} // namespace platform::detail
