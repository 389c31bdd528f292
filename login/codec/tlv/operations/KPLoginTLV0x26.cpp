/*
 * Moves the tips text between this type's raw text and two records, the request state and the
 * reply record, copying it both ways in each case without change.
 */
#include "login/codec/tlv/operations/KPLoginTLV0x26.h"

#include "login/codec/KPLoginResponseInfo.h"
#include "login/codec/KPLoginTLVInfo.h"

KPLoginTLV0x26::KPLoginTLV0x26(int16_t type)
    : KPLoginTLVRawText(type)
{
}

void KPLoginTLV0x26::fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) { setText(tlvInfo.tips()); }
void KPLoginTLV0x26::copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const { tlvInfo.setTips(text()); }
void KPLoginTLV0x26::copyToResponseInfo(KPLoginResponseInfo& responseInfo) const { responseInfo.setTips(text()); }
void KPLoginTLV0x26::fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo) { setText(responseInfo.tips()); }
