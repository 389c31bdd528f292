/*
 * Carries the SMS password's expiry time between the wire and the response record as a single i32,
 * declared with kValueSize.
 */
#include "login/codec/tlv/operations/KPLoginTLV0x1b.h"

#include "login/codec/KPLoginByteBuffer.h"
#include "login/codec/KPLoginResponseInfo.h"
#include "login/codec/tlv/KPLoginTLVValueReader.h"

KPLoginTLV0x1b::KPLoginTLV0x1b(int16_t type)
    : KPLoginTLVBase(type)
{
}

int32_t KPLoginTLV0x1b::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    pushTypeAndLength(buffer, kValueSize);
    buffer.pushInt32(messagePwdExpireTime_);
    return 0;
}

KPLoginTLVDecodeResult KPLoginTLV0x1b::decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc)
{
    uint16_t length = 0;
    // A header problem reported by openValue is passed back before the field changes.
    KPLoginTLVDecodeResult result = openValue(buffer, atLoc, length);
    if (result != KPLoginTLVDecodeResult::Read)
        return result;
    KPLoginTLVValueReader reader(buffer, atLoc + kTypeAndLengthSize, length);
    // Read as unsigned and then cast, so a value with the top bit set comes out negative.
    messagePwdExpireTime_ = static_cast<int32_t>(reader.readUInt32());
    // On Malformed, the field still holds the value just read.
    return reader.isComplete() ? KPLoginTLVDecodeResult::Read : KPLoginTLVDecodeResult::Malformed;
}

void KPLoginTLV0x1b::copyToResponseInfo(KPLoginResponseInfo& responseInfo) const
{
    responseInfo.setMessagePwdExpireTime(messagePwdExpireTime_);
}

void KPLoginTLV0x1b::fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo)
{
    messagePwdExpireTime_ = responseInfo.messagePwdExpireTime();
}
