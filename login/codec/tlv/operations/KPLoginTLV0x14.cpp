/*
 * Carries the online report's single type byte between the TLV info record and the wire, always
 * declaring kValueSize as its length.
 */
#include "login/codec/tlv/operations/KPLoginTLV0x14.h"

#include "login/codec/KPLoginByteBuffer.h"
#include "login/codec/KPLoginTLVInfo.h"
#include "login/codec/tlv/KPLoginTLVValueReader.h"

KPLoginTLV0x14::KPLoginTLV0x14(int16_t type)
    : KPLoginTLVBase(type)
{
}

void KPLoginTLV0x14::fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) { reportType_ = tlvInfo.reportType(); }

int32_t KPLoginTLV0x14::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    pushTypeAndLength(buffer, kValueSize);
    buffer.pushByte(reportType_);
    return 0;
}

KPLoginTLVDecodeResult KPLoginTLV0x14::decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc)
{
    uint16_t length = 0;
    KPLoginTLVDecodeResult result = openValue(buffer, atLoc, length);
    // Any result from openValue other than Read is passed back before reportType_ is touched.
    if (result != KPLoginTLVDecodeResult::Read)
        return result;
    KPLoginTLVValueReader reader(buffer, atLoc + kTypeAndLengthSize, length);
    reportType_ = reader.readByte();
    // Read only when reader.isComplete() holds; otherwise Malformed, with reportType_ already
    // overwritten by the read.
    return reader.isComplete() ? KPLoginTLVDecodeResult::Read : KPLoginTLVDecodeResult::Malformed;
}

void KPLoginTLV0x14::copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const { tlvInfo.setReportType(reportType_); }
