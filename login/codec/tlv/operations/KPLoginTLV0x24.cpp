/*
 * Moves the QR code key between the request state and this type's raw text, in both directions.
 */
#include "login/codec/tlv/operations/KPLoginTLV0x24.h"

#include "login/codec/KPLoginTLVInfo.h"

KPLoginTLV0x24::KPLoginTLV0x24(int16_t type)
    : KPLoginTLVRawText(type)
{
}

void KPLoginTLV0x24::fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) { setText(tlvInfo.qrCodeKey()); }
void KPLoginTLV0x24::copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const { tlvInfo.setQrCodeKey(text()); }
