/*
 * Fills, writes and reads the fixed 31-byte frame header. A request header takes its identity
 * fields from the request state, while an answer header takes only status and seq from the reply
 * record. encodeWithBuffer appends the fields in offset order, and decodeFromBuffer reads each one
 * at its fixed offset from atLoc.
 */
#include "login/codec/tlv/KPLoginTLVHeader.h"

#include "login/codec/KPLoginByteBuffer.h"
#include "login/codec/KPLoginResponseInfo.h"
#include "login/codec/KPLoginTLVInfo.h"

void KPLoginTLVHeader::fillHeaderWithTLVInfo(const KPLoginTLVInfo& tlvInfo)
{
    len_ = 0;
    uid_ = tlvInfo.uid();
    partion_ = tlvInfo.partion();
    seq_ = tlvInfo.seq();
    clientIP_ = tlvInfo.clientIP();
    mainCmd_ = 0;
    subCmd_ = 0;
    appID_ = tlvInfo.appID();
    version_ = tlvInfo.headerVersion();
    status_ = 0;
}

void KPLoginTLVHeader::fillHeaderWithResponseInfo(const KPLoginResponseInfo& responseInfo)
{
    *this = KPLoginTLVHeader();
    seq_ = responseInfo.seq();
    status_ = responseInfo.status();
}

int32_t KPLoginTLVHeader::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    // The push order must match the offsets decodeFromBuffer reads: 2+8+4+4+4+2+2+2+2+1 adds up to
    // kHeaderLength, 31.
    buffer.pushInt16(len_);
    buffer.pushInt64(uid_);
    buffer.pushInt32(partion_);
    buffer.pushInt32(seq_);
    buffer.pushInt32(clientIP_);
    buffer.pushInt16(mainCmd_);
    buffer.pushInt16(subCmd_);
    buffer.pushInt16(appID_);
    buffer.pushInt16(version_);
    buffer.pushByte(status_);
    return 0;
}

KPLoginTLVDecodeResult KPLoginTLVHeader::decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc)
{
    // A position at or past the end means there is nothing left to read. A header that starts but
    // is cut short is Malformed instead.
    if (atLoc >= buffer.getLength())
        return KPLoginTLVDecodeResult::NothingToRead;
    if (!buffer.containsRange(atLoc, kHeaderLength))
        return KPLoginTLVDecodeResult::Malformed;
    // Every read below lies inside the range just checked.
    len_ = buffer.popInt16AtLoc(atLoc + 0).value_or(0);
    uid_ = buffer.popInt64(atLoc + 2).value_or(0);
    partion_ = buffer.popInt32AtLoc(atLoc + 10).value_or(0);
    seq_ = buffer.popInt32AtLoc(atLoc + 14).value_or(0);
    clientIP_ = buffer.popInt32AtLoc(atLoc + 18).value_or(0);
    mainCmd_ = buffer.popInt16AtLoc(atLoc + 22).value_or(0);
    subCmd_ = buffer.popInt16AtLoc(atLoc + 24).value_or(0);
    appID_ = buffer.popInt16AtLoc(atLoc + 26).value_or(0);
    version_ = buffer.popInt16AtLoc(atLoc + 28).value_or(0);
    status_ = buffer.popByteAtLoc(atLoc + 30).value_or(0);
    return KPLoginTLVDecodeResult::Read;
}
