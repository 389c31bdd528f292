/*
 * Carries a user information text and a one-byte union type between the wire and the response
 * record. The text goes out after its u16 count and the type byte goes last. Decoding reads in the
 * same order, and fillTLVWithResponseInfo recomputes the count with byteCount so the header length
 * stays right.
 */
#include "login/codec/tlv/operations/KPLoginTLV0x21.h"

#include "login/codec/KPLoginByteBuffer.h"
#include "login/codec/KPLoginResponseInfo.h"
#include "login/codec/tlv/KPLoginTLVValueReader.h"

KPLoginTLV0x21::KPLoginTLV0x21(int16_t type)
    : KPLoginTLVBase(type)
{
}

int32_t KPLoginTLV0x21::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    pushTypeAndLength(buffer, getTLVLength());
    pushCountedText(buffer, valueLen_, nvalue_);
    // Cast to uint8_t, so -128 is sent as 0x80.
    buffer.pushByte(static_cast<uint8_t>(ntype_));
    return 0;
}

KPLoginTLVDecodeResult KPLoginTLV0x21::decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc)
{
    uint16_t length = 0;
    KPLoginTLVDecodeResult result = openValue(buffer, atLoc, length);
    if (result != KPLoginTLVDecodeResult::Read)
        return result;
    KPLoginTLVValueReader reader(buffer, atLoc + kTypeAndLengthSize, length);
    valueLen_ = reader.readUInt16();
    nvalue_ = reader.readText(valueLen_);
    ntype_ = static_cast<int8_t>(reader.readByte());
    return reader.isComplete() ? KPLoginTLVDecodeResult::Read : KPLoginTLVDecodeResult::Malformed;
}

void KPLoginTLV0x21::copyToResponseInfo(KPLoginResponseInfo& responseInfo) const
{
    responseInfo.setUserInfo(nvalue_);
    responseInfo.setUnionType(ntype_);
}

void KPLoginTLV0x21::fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo)
{
    nvalue_ = responseInfo.userInfo();
    valueLen_ = byteCount(nvalue_);
    // Narrowing wraps values outside -128..127, so 200 is stored as -56.
    ntype_ = static_cast<int8_t>(responseInfo.unionType());
}
