/*
 * Moves the report's elapsed time and reply code between the TLV info record and the wire. The
 * value is always an i32 followed by one byte, written and read in that order, with kValueSize as
 * the declared length.
 */
#include "login/codec/tlv/operations/KPLoginTLV0x13.h"

#include "login/codec/KPLoginByteBuffer.h"
#include "login/codec/KPLoginTLVInfo.h"
#include "login/codec/tlv/KPLoginTLVValueReader.h"

KPLoginTLV0x13::KPLoginTLV0x13(int16_t type)
    : KPLoginTLVBase(type)
{
}

void KPLoginTLV0x13::fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo)
{
    elapsedTime_ = tlvInfo.elapsedTime();
    replyCode_ = tlvInfo.replyCode();
}

int32_t KPLoginTLV0x13::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    pushTypeAndLength(buffer, kValueSize);
    buffer.pushInt32(elapsedTime_);
    buffer.pushByte(replyCode_);
    return 0;
}

KPLoginTLVDecodeResult KPLoginTLV0x13::decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc)
{
    uint16_t length = 0;
    KPLoginTLVDecodeResult result = openValue(buffer, atLoc, length);
    if (result != KPLoginTLVDecodeResult::Read)
        return result;
    KPLoginTLVValueReader reader(buffer, atLoc + kTypeAndLengthSize, length);
    elapsedTime_ = static_cast<int32_t>(reader.readUInt32());
    // The byte comes after the four time bytes, matching the order in encodeWithBuffer.
    replyCode_ = reader.readByte();
    // On Malformed, both fields keep what was read.
    return reader.isComplete() ? KPLoginTLVDecodeResult::Read : KPLoginTLVDecodeResult::Malformed;
}

void KPLoginTLV0x13::copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const
{
    tlvInfo.setElapsedTime(elapsedTime_);
    tlvInfo.setReplyCode(replyCode_);
}
