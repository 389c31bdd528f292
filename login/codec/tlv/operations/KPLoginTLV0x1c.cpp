/*
 * Maps the raw text to and from the TLV info record's ntCode; encoding and decoding come from
 * KPLoginTLVRawText.
 */
#include "login/codec/tlv/operations/KPLoginTLV0x1c.h"

#include "login/codec/KPLoginTLVInfo.h"

KPLoginTLV0x1c::KPLoginTLV0x1c(int16_t type)
    : KPLoginTLVRawText(type)
{
}

void KPLoginTLV0x1c::fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) { setText(tlvInfo.ntCode()); }
void KPLoginTLV0x1c::copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const { tlvInfo.setNtCode(text()); }
