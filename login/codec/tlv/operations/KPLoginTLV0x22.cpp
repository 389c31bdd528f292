/*
 * Carries a QR code's use type and size between the wire and the response record, where they land
 * in the type and size fields. The value is one byte followed by an i32, written and read in that
 * order under the kValueSize length.
 */
#include "login/codec/tlv/operations/KPLoginTLV0x22.h"

#include "login/codec/KPLoginByteBuffer.h"
#include "login/codec/KPLoginResponseInfo.h"
#include "login/codec/tlv/KPLoginTLVValueReader.h"

KPLoginTLV0x22::KPLoginTLV0x22(int16_t type)
    : KPLoginTLVBase(type)
{
}

int32_t KPLoginTLV0x22::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    pushTypeAndLength(buffer, kValueSize);
    buffer.pushByte(qrUseType_);
    buffer.pushInt32(size_);
    return 0;
}

KPLoginTLVDecodeResult KPLoginTLV0x22::decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc)
{
    uint16_t length = 0;
    KPLoginTLVDecodeResult result = openValue(buffer, atLoc, length);
    if (result != KPLoginTLVDecodeResult::Read)
        return result;
    KPLoginTLVValueReader reader(buffer, atLoc + kTypeAndLengthSize, length);
    qrUseType_ = reader.readByte();
    // Read as unsigned and then cast, so a size with the top bit set comes out negative.
    size_ = static_cast<int32_t>(reader.readUInt32());
    // On Malformed, both fields hold what was read.
    return reader.isComplete() ? KPLoginTLVDecodeResult::Read : KPLoginTLVDecodeResult::Malformed;
}

void KPLoginTLV0x22::copyToResponseInfo(KPLoginResponseInfo& responseInfo) const
{
    responseInfo.setType(qrUseType_);
    responseInfo.setSize(size_);
}

void KPLoginTLV0x22::fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo)
{
    qrUseType_ = responseInfo.type();
    size_ = responseInfo.size();
}
