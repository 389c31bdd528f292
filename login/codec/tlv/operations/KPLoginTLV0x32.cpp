/*
 * Copies the button tips text both ways between this type's raw text and the reply record; the
 * request state is not touched.
 */
#include "login/codec/tlv/operations/KPLoginTLV0x32.h"

#include "login/codec/KPLoginResponseInfo.h"

KPLoginTLV0x32::KPLoginTLV0x32(int16_t type)
    : KPLoginTLVRawText(type)
{
}

void KPLoginTLV0x32::copyToResponseInfo(KPLoginResponseInfo& responseInfo) const
{
    responseInfo.setButtionTips(text());
}
void KPLoginTLV0x32::fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo)
{
    setText(responseInfo.buttionTips());
}
