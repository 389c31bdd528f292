/*
 * Moves the raw text of TLV 0x1e between this object and the response info's welcome address; only
 * the response info is read or filled here.
 */
#include "login/codec/tlv/account/KPLoginTLV0x1e.h"

#include "login/codec/KPLoginResponseInfo.h"

KPLoginTLV0x1e::KPLoginTLV0x1e(int16_t type)
    : KPLoginTLVRawText(type)
{
}

void KPLoginTLV0x1e::copyToResponseInfo(KPLoginResponseInfo& responseInfo) const { responseInfo.setWelcomeUrl(text()); }
void KPLoginTLV0x1e::fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo)
{
    setText(responseInfo.welcomeUrl());
}
