/*
 * Builds one request frame in buffer_. pushHeader and pushTLV each take a fresh piece from the
 * factory, fill it from the request state and append it. patchHeader then overwrites the length
 * and command fields in place, so it must run after every TLV has been appended.
 */
#include "login/codec/tlv/KPLoginTLVEncoder.h"

#include "login/codec/KPLoginTLVInfo.h"
#include "login/codec/tlv/KPLoginTLVBase.h"
#include "login/codec/tlv/KPLoginTLVFactory.h"
#include "login/codec/tlv/KPLoginTLVHeader.h"

KPLoginTLVEncoder::KPLoginTLVEncoder(std::shared_ptr<KPLoginTLVInfo> tlvInfo)
    : tlvInfo_(std::move(tlvInfo))
{
}

const KPLoginTLVInfo& KPLoginTLVEncoder::source() const
{
    // Without a request state the frame carries what a new, empty one holds.
    static const KPLoginTLVInfo empty;
    return tlvInfo_ ? *tlvInfo_ : empty;
}

void KPLoginTLVEncoder::pushHeader()
{
    std::unique_ptr<KPLoginTLVHeader> header = KPLoginTLVFactory::tlvHeader();
    header->fillHeaderWithTLVInfo(source());
    header->encodeWithBuffer(buffer_);
}

void KPLoginTLVEncoder::pushTLV(int16_t type)
{
    std::unique_ptr<KPLoginTLVBase> tlv = KPLoginTLVFactory::tlvWithType(type);
    if (!tlv)
        return;
    tlv->fillTLVWithTLVInfo(source());
    tlv->encodeWithBuffer(buffer_);
}

void KPLoginTLVEncoder::patchHeader(int16_t mainCmd, int16_t subCmd) { patchFrameHeader(buffer_, mainCmd, subCmd); }

void KPLoginTLVEncoder::patchFrameHeader(KPLoginByteBuffer& buffer, int16_t mainCmd, int16_t subCmd)
{
    // The length is read only now, so it counts the header's 31 bytes plus every TLV. The round
    // trip through uint16_t keeps lengths from 32,768 to 65,535 as the same bit pattern in the
    // signed field.
    buffer.replaceWithInt16(static_cast<int16_t>(static_cast<uint16_t>(buffer.getLength())),
        KPLoginTLVHeader::kLenOffset);
    buffer.replaceWithInt16(mainCmd, KPLoginTLVHeader::kMainCmdOffset);
    buffer.replaceWithInt16(subCmd, KPLoginTLVHeader::kSubCmdOffset);
}
