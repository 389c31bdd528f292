/*
 * Maps the raw text to and from the TLV info phone number; encoding and decoding come from
 * KPLoginTLVRawText.
 */
#include "login/codec/tlv/operations/KPLoginTLV0x19.h"

#include "login/codec/KPLoginTLVInfo.h"

KPLoginTLV0x19::KPLoginTLV0x19(int16_t type)
    : KPLoginTLVRawText(type)
{
}

void KPLoginTLV0x19::fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) { setText(tlvInfo.phoneNumber()); }
void KPLoginTLV0x19::copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const { tlvInfo.setPhoneNumber(text()); }
