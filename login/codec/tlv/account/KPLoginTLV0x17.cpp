/*
 * Maps the raw text of TLV 0x17 to and from the app-to-H5 address of both the request info and the
 * response info.
 */
#include "login/codec/tlv/account/KPLoginTLV0x17.h"

#include "login/codec/KPLoginResponseInfo.h"
#include "login/codec/KPLoginTLVInfo.h"

KPLoginTLV0x17::KPLoginTLV0x17(int16_t type)
    : KPLoginTLVRawText(type)
{
}

void KPLoginTLV0x17::fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) { setText(tlvInfo.appToH5Url()); }
void KPLoginTLV0x17::copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const { tlvInfo.setAppToH5Url(text()); }
// Both directions share one text, so whichever fill ran last decides what is encoded.
void KPLoginTLV0x17::copyToResponseInfo(KPLoginResponseInfo& responseInfo) const { responseInfo.setAppToH5Url(text()); }
void KPLoginTLV0x17::fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo)
{
    setText(responseInfo.appToH5Url());
}
