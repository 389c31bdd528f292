/*
 * Maps the raw text to and from the TLV info messagePwd field; encoding and decoding come from
 * KPLoginTLVRawText.
 */
#include "login/codec/tlv/operations/KPLoginTLV0x1a.h"

#include "login/codec/KPLoginTLVInfo.h"

KPLoginTLV0x1a::KPLoginTLV0x1a(int16_t type)
    : KPLoginTLVRawText(type)
{
}

void KPLoginTLV0x1a::fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) { setText(tlvInfo.messagePwd()); }
void KPLoginTLV0x1a::copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const { tlvInfo.setMessagePwd(text()); }
