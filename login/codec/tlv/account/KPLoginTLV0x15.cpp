/*
 * Carries one i32 limit time as a fixed four-byte value, in both directions between a service
 * answer and the response info.
 */
#include "login/codec/tlv/account/KPLoginTLV0x15.h"

#include "login/codec/KPLoginByteBuffer.h"
#include "login/codec/KPLoginResponseInfo.h"
#include "login/codec/tlv/KPLoginTLVValueReader.h"

KPLoginTLV0x15::KPLoginTLV0x15(int16_t type)
    : KPLoginTLVBase(type)
{
}

int32_t KPLoginTLV0x15::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    // Uses the constant value size rather than calling getTLVLength(), which returns the same 4.
    pushTypeAndLength(buffer, kValueSize);
    buffer.pushInt32(limitTime_);
    return 0;
}

KPLoginTLVDecodeResult KPLoginTLV0x15::decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc)
{
    uint16_t length = 0;
    KPLoginTLVDecodeResult result = openValue(buffer, atLoc, length);
    if (result != KPLoginTLVDecodeResult::Read)
        return result;
    KPLoginTLVValueReader reader(buffer, atLoc + kTypeAndLengthSize, length);
    // Read as unsigned and cast back, so a value such as 0xFFFFFFFF reaches the response info as
    // -1.
    limitTime_ = static_cast<int32_t>(reader.readUInt32());
    return reader.isComplete() ? KPLoginTLVDecodeResult::Read : KPLoginTLVDecodeResult::Malformed;
}

void KPLoginTLV0x15::copyToResponseInfo(KPLoginResponseInfo& responseInfo) const
{
    responseInfo.setLimitTime(limitTime_);
}

void KPLoginTLV0x15::fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo)
{
    limitTime_ = responseInfo.limitTime();
}
