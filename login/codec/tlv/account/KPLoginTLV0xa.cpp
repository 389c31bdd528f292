/*
 * Holds the A2 ticket bytes together with the length written in the TLV header, and moves them
 * between the wire and both info records. Every path that changes the bytes also sets
 * valueLength_, so encoding and getTLVLength agree with what was stored last.
 */
#include "login/codec/tlv/account/KPLoginTLV0xa.h"

#include "login/codec/KPLoginResponseInfo.h"
#include "login/codec/KPLoginTLVInfo.h"
#include "login/codec/tlv/KPLoginTLVValueReader.h"

KPLoginTLV0xa::KPLoginTLV0xa(int16_t type)
    : KPLoginTLVBase(type)
{
}

void KPLoginTLV0xa::setTgtA2(std::optional<KPLoginBytes> tgtA2)
{
    // Both fill methods route through here, which keeps valueLength_ equal to the byte count; a
    // 64-byte ticket gives length 64.
    tgtA2_ = std::move(tgtA2);
    valueLength_ = byteCount(tgtA2_);
}

void KPLoginTLV0xa::fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) { setTgtA2(tlvInfo.tgtA2()); }

int32_t KPLoginTLV0xa::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    pushTypeAndLength(buffer, valueLength_);
    pushBytes(buffer, valueLength_, tgtA2_);
    return 0;
}

KPLoginTLVDecodeResult KPLoginTLV0xa::decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc)
{
    uint16_t length = 0;
    KPLoginTLVDecodeResult result = openValue(buffer, atLoc, length);
    if (result != KPLoginTLVDecodeResult::Read)
        return result;
    KPLoginTLVValueReader reader(buffer, atLoc + kTypeAndLengthSize, length);
    tgtA2_ = reader.readBytes(length);
    // The declared length is kept even when the reader falls short, so a Malformed result leaves
    // it set.
    valueLength_ = length;
    return reader.isComplete() ? KPLoginTLVDecodeResult::Read : KPLoginTLVDecodeResult::Malformed;
}

void KPLoginTLV0xa::copyToResponseInfo(KPLoginResponseInfo& responseInfo) const { responseInfo.setTgtA2(tgtA2_); }
void KPLoginTLV0xa::copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const { tlvInfo.setTgtA2(tgtA2_); }
void KPLoginTLV0xa::fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo) { setTgtA2(responseInfo.tgtA2()); }
