/*
 * The registration captcha refresh reuses the answer table of KPLoginService0x2x7 and changes only
 * the slot, so any change to that table alters both refreshes.
 */
#include "login/services/ticket/KPLoginService0x2x8.h"
#include "login/services/ticket/KPLoginService0x2x7.h"

std::shared_ptr<KPLoginService0x2x8> KPLoginService0x2x8::initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
    int16_t cmd, int16_t subCmd)
{
    return make<KPLoginService0x2x8>(std::move(tlvInfo), cmd, subCmd, kServiceType);
}

void KPLoginService0x2x8::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    // The registration protocol must offer the four methods answerRefresh calls, with the same
    // signatures as the plain refresh protocol.
    KPLoginService0x2x7::answerRefresh<KPLoginRefreshRegisterAuthCodeProtocol>(facade,
        &KPLoginClientService::refreshRegisterAuthCodeDelegate, reply);
}

void KPLoginService0x2x8::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    deliver<KPLoginRefreshRegisterAuthCodeProtocol>(facade, &KPLoginClientService::refreshRegisterAuthCodeDelegate,
        [error](KPLoginRefreshRegisterAuthCodeProtocol& d) { d.onRefreshAuthCodeError(error); });
}
