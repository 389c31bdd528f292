/*
 * Builds an answer frame from a reply record held by value, so later changes to the caller's
 * record do not reach the frame. Pieces come from the same factory as requests. The final patch is
 * the request encoder's static, so both sides write length and command pair identically.
 */
#include "login/codec/tlv/KPLoginTLVReplyEncoder.h"

#include "login/codec/tlv/KPLoginTLVBase.h"
#include "login/codec/tlv/KPLoginTLVEncoder.h"
#include "login/codec/tlv/KPLoginTLVFactory.h"
#include "login/codec/tlv/KPLoginTLVHeader.h"

KPLoginTLVReplyEncoder::KPLoginTLVReplyEncoder(KPLoginResponseInfo responseInfo)
    : responseInfo_(std::move(responseInfo))
{
}

void KPLoginTLVReplyEncoder::pushHeader()
{
    std::unique_ptr<KPLoginTLVHeader> header = KPLoginTLVFactory::tlvHeader();
    header->fillHeaderWithResponseInfo(responseInfo_);
    header->encodeWithBuffer(buffer_);
}

void KPLoginTLVReplyEncoder::pushTLV(int16_t type)
{
    std::unique_ptr<KPLoginTLVBase> tlv = KPLoginTLVFactory::tlvWithType(type);
    if (!tlv)
        return;
    tlv->fillTLVWithResponseInfo(responseInfo_);
    tlv->encodeWithBuffer(buffer_);
}

void KPLoginTLVReplyEncoder::patchHeader(int16_t mainCmd, int16_t subCmd)
{
    KPLoginTLVEncoder::patchFrameHeader(buffer_, mainCmd, subCmd);
}
