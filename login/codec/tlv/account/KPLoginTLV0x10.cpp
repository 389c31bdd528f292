/*
 * Maps TLV 0x10's text to the pin in both directions, for the request state and for the reply
 * record. All byte coding is inherited from the raw-text base.
 */
#include "login/codec/tlv/account/KPLoginTLV0x10.h"

#include "login/codec/KPLoginResponseInfo.h"
#include "login/codec/KPLoginTLVInfo.h"

KPLoginTLV0x10::KPLoginTLV0x10(int16_t type)
    : KPLoginTLVRawText(type)
{
}

void KPLoginTLV0x10::fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) { setText(tlvInfo.pin()); }
void KPLoginTLV0x10::copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const { tlvInfo.setPin(text()); }
void KPLoginTLV0x10::copyToResponseInfo(KPLoginResponseInfo& responseInfo) const { responseInfo.setPin(text()); }
void KPLoginTLV0x10::fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo) { setText(responseInfo.pin()); }
