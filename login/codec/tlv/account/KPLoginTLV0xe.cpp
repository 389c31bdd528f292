/*
 * Carries the ticket's two intervals between the wire and the response record, and takes part only
 * in response-record copies, not TLV-info ones. Encoding always declares kValueSize and writes
 * refresh before expiry; decoding reads them back in that same order.
 */
#include "login/codec/tlv/account/KPLoginTLV0xe.h"

#include "login/codec/KPLoginByteBuffer.h"
#include "login/codec/KPLoginResponseInfo.h"
#include "login/codec/tlv/KPLoginTLVValueReader.h"

KPLoginTLV0xe::KPLoginTLV0xe(int16_t type)
    : KPLoginTLVBase(type)
{
}

int32_t KPLoginTLV0xe::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    pushTypeAndLength(buffer, kValueSize);
    buffer.pushInt32(refreshInterval_);
    buffer.pushInt32(expiredInterval_);
    return 0;
}

KPLoginTLVDecodeResult KPLoginTLV0xe::decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc)
{
    uint16_t length = 0;
    KPLoginTLVDecodeResult result = openValue(buffer, atLoc, length);
    if (result != KPLoginTLVDecodeResult::Read)
        return result;
    KPLoginTLVValueReader reader(buffer, atLoc + kTypeAndLengthSize, length);
    // Read as unsigned and then cast, so a wire value of 0x80000000 or more comes out negative.
    refreshInterval_ = static_cast<int32_t>(reader.readUInt32());
    expiredInterval_ = static_cast<int32_t>(reader.readUInt32());
    // On Malformed, both intervals still hold what was read.
    return reader.isComplete() ? KPLoginTLVDecodeResult::Read : KPLoginTLVDecodeResult::Malformed;
}

void KPLoginTLV0xe::copyToResponseInfo(KPLoginResponseInfo& responseInfo) const
{
    responseInfo.setRefreshInterval(refreshInterval_);
    responseInfo.setExpiredInterval(expiredInterval_);
}

void KPLoginTLV0xe::fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo)
{
    refreshInterval_ = responseInfo.refreshInterval();
    expiredInterval_ = responseInfo.expiredInterval();
}
