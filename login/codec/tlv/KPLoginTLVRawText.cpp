/*
 * Codes a TLV whose value is a single text. setText recomputes valueLength_ with every change, so
 * the length field written always matches the bytes written after it.
 */
#include "login/codec/tlv/KPLoginTLVRawText.h"

#include "login/codec/KPLoginByteBuffer.h"
#include "login/codec/tlv/KPLoginTLVValueReader.h"

KPLoginTLVRawText::KPLoginTLVRawText(int16_t type)
    : KPLoginTLVBase(type)
{
}

void KPLoginTLVRawText::setText(std::optional<std::string> text)
{
    text_ = std::move(text);
    valueLength_ = byteCount(text_);
}

int32_t KPLoginTLVRawText::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    pushTypeAndLength(buffer, valueLength_);
    pushTextBytes(buffer, valueLength_, text_);
    return 0;
}

KPLoginTLVDecodeResult KPLoginTLVRawText::decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc)
{
    uint16_t length = 0;
    KPLoginTLVDecodeResult result = openValue(buffer, atLoc, length);
    if (result != KPLoginTLVDecodeResult::Read)
        return result;
    KPLoginTLVValueReader reader(buffer, atLoc + kTypeAndLengthSize, length);
    // readText fails the reader when length bytes do not fit. An invalid UTF-8 value still moves
    // the cursor, so the TLV can read as complete with text_ absent.
    text_ = reader.readText(length);
    valueLength_ = length;
    return reader.isComplete() ? KPLoginTLVDecodeResult::Read : KPLoginTLVDecodeResult::Malformed;
}
