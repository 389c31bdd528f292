/*
 * Maps the raw text to and from the TLV info account field; encoding and decoding come from
 * KPLoginTLVRawText.
 */
#include "login/codec/tlv/operations/KPLoginTLV0x18.h"

#include "login/codec/KPLoginTLVInfo.h"

KPLoginTLV0x18::KPLoginTLV0x18(int16_t type)
    : KPLoginTLVRawText(type)
{
}

void KPLoginTLV0x18::fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) { setText(tlvInfo.account()); }
void KPLoginTLV0x18::copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const { tlvInfo.setAccount(text()); }
