/*
 * Bounds every read of one TLV value with a single cursor. take reserves the bytes and moves the
 * cursor, and the typed readers then decode at the reserved position.
 */
#include "login/codec/tlv/KPLoginTLVValueReader.h"

#include "login/codec/KPLoginByteBuffer.h"

KPLoginTLVValueReader::KPLoginTLVValueReader(const KPLoginByteBuffer& buffer, uint32_t begin, uint32_t length)
    : buffer_(buffer)
    , position_(begin)
    , end_(begin)
{
    // A value range that runs past the frame fails the reader at once and leaves end_ at begin, so
    // every later read also fails.
    if (buffer.containsRange(begin, length))
        end_ = begin + length;
    else
        failed_ = true;
}

bool KPLoginTLVValueReader::take(uint32_t count, uint32_t& at)
{
    // Widening to 64 bits keeps the sum from wrapping: position 0xFFFFFFF0 plus count 0x20 would
    // wrap to 0x10 in 32 bits and pass the check.
    if (failed_ || static_cast<uint64_t>(position_) + count > end_) {
        failed_ = true;
        return false;
    }
    at = position_;
    position_ += count;
    return true;
}

uint8_t KPLoginTLVValueReader::readByte()
{
    uint32_t at = 0;
    return take(1, at) ? buffer_.popByteAtLoc(at).value_or(0) : 0;
}

uint16_t KPLoginTLVValueReader::readUInt16()
{
    uint32_t at = 0;
    return take(2, at) ? static_cast<uint16_t>(buffer_.popInt16AtLoc(at).value_or(0)) : 0;
}

uint32_t KPLoginTLVValueReader::readUInt32()
{
    uint32_t at = 0;
    return take(4, at) ? static_cast<uint32_t>(buffer_.popInt32AtLoc(at).value_or(0)) : 0;
}

std::optional<std::string> KPLoginTLVValueReader::readText(uint32_t count)
{
    uint32_t at = 0;
    if (!take(count, at))
        return std::nullopt;
    return buffer_.popStringAtLocLength(at, count);
}

std::optional<KPLoginBytes> KPLoginTLVValueReader::readBytes(uint32_t count)
{
    uint32_t at = 0;
    if (!take(count, at))
        return std::nullopt;
    return buffer_.popDataAtLocLength(at, count);
}
