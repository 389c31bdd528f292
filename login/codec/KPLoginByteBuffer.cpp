/*
 * Keeps a byte vector that grows by appending big-endian integers, text and raw bytes, and reads
 * it at absolute offsets without consuming anything. Every reader first asks containsRange, which
 * adds in 64 bits, and answers nothing on failure. The text readers also demand strict UTF-8.
 * Overwrites patch bytes already written and ignore ranges outside the buffer.
 */
#include "login/codec/KPLoginByteBuffer.h"

#include <limits>

namespace {

// Strict UTF-8, as the platform's text decoder judges it: no overlong forms, no surrogates,
// nothing above U+10FFFF, no truncated sequence.
bool isValidUTF8(const uint8_t* bytes, size_t count)
{
    // Walks one sequence at a time. An ASCII byte advances by one; any other lead byte picks a
    // form by its high bits.
    size_t i = 0;
    while (i < count) {
        uint8_t lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Continuation bytes that follow the lead byte, the smallest code point that needs them,
        // and the lead byte's share of the code point.
        struct Form {
            uint8_t mask;
            uint8_t pattern;
            size_t extra;
            uint32_t minimum;
        };
        static constexpr Form forms[] = {
            { 0xE0, 0xC0, 1, 0x80 },
            { 0xF0, 0xE0, 2, 0x800 },
            { 0xF8, 0xF0, 3, 0x10000 },
        };
        // Lead bytes 0x80–0xBF (stray continuation bytes) and 0xF8–0xFF match no form and fail.
        const Form* form = nullptr;
        for (const Form& candidate : forms) {
            if ((lead & candidate.mask) == candidate.pattern)
                form = &candidate;
        }
        if (!form)
            return false;
        size_t extra = form->extra;
        uint32_t minimum = form->minimum;
        // The bits the mask leaves clear are the code point's highest bits: lead 0xE2 with mask
        // 0xF0 contributes 0x2.
        uint32_t codePoint = lead & static_cast<uint8_t>(~form->mask);
        // The lead byte and all its continuation bytes must lie inside count. A two-byte lead that
        // is the last byte fails here.
        if (count - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            uint8_t next = bytes[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // The minimum catches overlong forms: 0xC0 0x80 decodes to 0, which is below 0x80. The
        // upper bound catches leads 0xF5–0xF7 and 0xF4 0x90…, which decode to 0x110000 or more.
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace

KPLoginByteBuffer::KPLoginByteBuffer(std::span<const uint8_t> data)
    : data_(data.begin(), data.end())
{
}

uint32_t KPLoginByteBuffer::getLength() const
{
    // Frames are a few kilobytes; a run beyond 4 GiB cannot be addressed by the protocol's
    // positions, so its length is reported as the largest one they can name.
    if (data_.size() > std::numeric_limits<uint32_t>::max())
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(data_.size());
}

void KPLoginByteBuffer::pushByte(uint8_t value) { data_.push_back(value); }
// Signed values are reinterpreted as unsigned of the same width, so pushing -1 as an Int16 appends
// 0xFF 0xFF.
void KPLoginByteBuffer::pushInt16(int16_t value) { writeBigEndian(static_cast<uint16_t>(value), 2); }
void KPLoginByteBuffer::pushInt32(int32_t value) { writeBigEndian(static_cast<uint32_t>(value), 4); }
void KPLoginByteBuffer::pushInt64(int64_t value) { writeBigEndian(static_cast<uint64_t>(value), 8); }

void KPLoginByteBuffer::pushString(std::string_view text) { data_.insert(data_.end(), text.begin(), text.end()); }

void KPLoginByteBuffer::pushData(std::span<const uint8_t> bytes)
{
    data_.insert(data_.end(), bytes.begin(), bytes.end());
}

std::optional<uint8_t> KPLoginByteBuffer::popByteAtLoc(uint32_t loc) const
{
    if (!containsRange(loc, 1))
        return std::nullopt;
    return data_[loc];
}

std::optional<int16_t> KPLoginByteBuffer::popInt16AtLoc(uint32_t loc) const
{
    if (!containsRange(loc, 2))
        return std::nullopt;
    // The cast through the unsigned type keeps the sign: the bytes 0xFF 0xFE read as 0xFFFE and
    // become -2.
    return static_cast<int16_t>(static_cast<uint16_t>(readBigEndian(loc, 2)));
}

std::optional<int32_t> KPLoginByteBuffer::popInt32AtLoc(uint32_t loc) const
{
    if (!containsRange(loc, 4))
        return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(readBigEndian(loc, 4)));
}

std::optional<int64_t> KPLoginByteBuffer::popInt64(uint32_t loc) const
{
    if (!containsRange(loc, 8))
        return std::nullopt;
    return static_cast<int64_t>(readBigEndian(loc, 8));
}

std::optional<std::string> KPLoginByteBuffer::popStringAtLocLength(uint32_t loc, uint32_t length) const
{
    if (!containsRange(loc, length))
        return std::nullopt;
    const uint8_t* begin = data_.data() + loc;
    if (!isValidUTF8(begin, length))
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(begin), length);
}

std::optional<std::string> KPLoginByteBuffer::popStringAtLoc(uint32_t loc) const
{
    // A loc equal to the size is allowed. It reads an empty tail, which passes the UTF-8 check and
    // yields an empty text.
    if (loc > data_.size())
        return std::nullopt;
    return popStringAtLocLength(loc, getLength() - loc);
}

std::optional<KPLoginBytes> KPLoginByteBuffer::popDataAtLocLength(uint32_t loc, uint32_t length) const
{
    if (!containsRange(loc, length))
        return std::nullopt;
    return KPLoginBytes(data_.begin() + loc, data_.begin() + loc + length);
}

std::optional<KPLoginBytes> KPLoginByteBuffer::popDataAtLoc(uint32_t loc) const
{
    if (loc > data_.size())
        return std::nullopt;
    return popDataAtLocLength(loc, getLength() - loc);
}

void KPLoginByteBuffer::replaceWithInt16(int16_t value, uint32_t atLoc)
{
    overwriteBigEndian(static_cast<uint16_t>(value), atLoc, 2);
}

void KPLoginByteBuffer::replaceWithInt32(int32_t value, uint32_t atLoc)
{
    overwriteBigEndian(static_cast<uint32_t>(value), atLoc, 4);
}

bool KPLoginByteBuffer::containsRange(uint32_t loc, uint32_t length) const
{
    // Widening before adding keeps a loc of 0xFFFFFFFF plus a length of 1 at 2^32, above any real
    // size, instead of wrapping to 0.
    return static_cast<uint64_t>(loc) + length <= data_.size();
}

uint64_t KPLoginByteBuffer::readBigEndian(uint32_t loc, uint32_t width) const
{
    uint64_t value = 0;
    // Shifts in one byte at a time with the first byte most significant, so 0x01 0x02 gives
    // 0x0102. Every caller has already checked the range.
    for (uint32_t i = 0; i < width; ++i)
        value = (value << 8) | data_[loc + i];
    return value;
}

void KPLoginByteBuffer::writeBigEndian(uint64_t value, uint32_t width)
{
    // Emits the width's highest byte first, so 0x0102 with width 2 appends 0x01 and then 0x02.
    for (uint32_t i = width; i > 0; --i)
        data_.push_back(static_cast<uint8_t>(value >> (8 * (i - 1))));
}

void KPLoginByteBuffer::overwriteBigEndian(uint64_t value, uint32_t loc, uint32_t width)
{
    // An out-of-range patch changes nothing and reports nothing to the caller.
    if (!containsRange(loc, width))
        return;
    for (uint32_t i = 0; i < width; ++i)
        data_[loc + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}
