/*
 * Gives every TLV class its empty default hooks, its type-only encoding and the bounds-checked
 * reading of a type and length ahead of a value. Subclasses call pushTypeAndLength and openValue
 * around their own fields. They use the byteCount and push helpers so that the length they state
 * and the bytes they write come from the same clipped count.
 */
#include "login/codec/tlv/KPLoginTLVBase.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "login/codec/KPLoginByteBuffer.h"

KPLoginTLVBase::KPLoginTLVBase(int16_t type)
    : type_(type)
{
}

void KPLoginTLVBase::fillTLVWithTLVInfo(const KPLoginTLVInfo&) { }

int32_t KPLoginTLVBase::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    buffer.pushInt16(type_);
    return 0;
}

KPLoginTLVDecodeResult KPLoginTLVBase::decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc)
{
    return atLoc >= buffer.getLength() ? KPLoginTLVDecodeResult::NothingToRead : KPLoginTLVDecodeResult::Read;
}

uint32_t KPLoginTLVBase::getTLVLength() const { return 0; }

std::string KPLoginTLVBase::getTLVTypeString() const
{
    char text[16];
    // Widened through uint16_t so that a negative type prints as its 16-bit pattern; for example,
    // -32767 prints as 0x8001.
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(static_cast<uint16_t>(type_)));
    return text;
}

void KPLoginTLVBase::copyToResponseInfo(KPLoginResponseInfo&) const { }
void KPLoginTLVBase::copyToTLVInfo(KPLoginTLVInfo&) const { }
void KPLoginTLVBase::fillTLVWithResponseInfo(const KPLoginResponseInfo&) { }

void KPLoginTLVBase::pushTypeAndLength(KPLoginByteBuffer& buffer, uint32_t length) const
{
    // Qualified so that the base's type-only encoding runs even when a subclass overrides
    // encodeWithBuffer. A virtual call would reach that override, and from inside it would call
    // itself again.
    KPLoginTLVBase::encodeWithBuffer(buffer);
    // Only the low 16 bits of length reach the field.
    buffer.pushInt16(static_cast<int16_t>(static_cast<uint16_t>(length)));
}

KPLoginTLVDecodeResult KPLoginTLVBase::openValue(const KPLoginByteBuffer& buffer, uint32_t atLoc, uint16_t& length)
{
    KPLoginTLVDecodeResult result = KPLoginTLVBase::decodeFromBuffer(buffer, atLoc);
    if (result != KPLoginTLVDecodeResult::Read)
        return result;
    // A type field that starts in the last byte, or a length field cut short, is no TLV.
    if (!buffer.containsRange(atLoc, kTypeAndLengthSize))
        return KPLoginTLVDecodeResult::Malformed;
    // popInt16AtLoc may still answer nothing, and that too makes the TLV Malformed.
    std::optional<int16_t> type = buffer.popInt16AtLoc(atLoc);
    std::optional<int16_t> lengthField = buffer.popInt16AtLoc(atLoc + 2);
    if (!type || !lengthField)
        return KPLoginTLVDecodeResult::Malformed;
    type_ = *type;
    // Read as unsigned, so the bytes ff ff mean 65,535 rather than -1.
    length = static_cast<uint16_t>(*lengthField);
    if (!buffer.containsRange(atLoc + kTypeAndLengthSize, length))
        return KPLoginTLVDecodeResult::Malformed;
    return KPLoginTLVDecodeResult::Read;
}

uint16_t KPLoginTLVBase::byteCount(const std::optional<std::string>& text)
{
    size_t size = text ? text->size() : 0;
    // A 70,000-byte text gives 65,535.
    return static_cast<uint16_t>(std::min<size_t>(size, std::numeric_limits<uint16_t>::max()));
}

uint16_t KPLoginTLVBase::byteCount(const std::optional<KPLoginBytes>& bytes)
{
    size_t size = bytes ? bytes->size() : 0;
    return static_cast<uint16_t>(std::min<size_t>(size, std::numeric_limits<uint16_t>::max()));
}

void KPLoginTLVBase::pushCountedText(KPLoginByteBuffer& buffer, uint16_t count, const std::optional<std::string>& text)
{
    buffer.pushInt16(static_cast<int16_t>(count));
    pushTextBytes(buffer, count, text);
}

void KPLoginTLVBase::pushTextBytes(KPLoginByteBuffer& buffer, uint16_t count, const std::optional<std::string>& text)
{
    // substr takes at most count bytes, so a text shorter than count is written whole.
    if (text)
        buffer.pushString(std::string_view(*text).substr(0, count));
}

void KPLoginTLVBase::pushBytes(KPLoginByteBuffer& buffer, uint16_t count, const std::optional<KPLoginBytes>& bytes)
{
    if (bytes)
        buffer.pushData(std::span<const uint8_t>(*bytes).first(std::min<size_t>(count, bytes->size())));
}
