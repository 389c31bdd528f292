/*
 * Sends the captcha refresh. Answers go through the shared answerRefresh table on
 * refreshAuthCodeDelegate, and transport errors go straight to onRefreshAuthCodeError on that same
 * slot.
 */
#include "login/services/ticket/KPLoginService0x2x7.h"

std::shared_ptr<KPLoginService0x2x7> KPLoginService0x2x7::initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
    int16_t cmd, int16_t subCmd)
{
    return make<KPLoginService0x2x7>(std::move(tlvInfo), cmd, subCmd, kServiceType);
}

void KPLoginService0x2x7::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    answerRefresh<KPLoginRefreshAuthCodeProtocol>(facade, &KPLoginClientService::refreshAuthCodeDelegate, reply);
}

void KPLoginService0x2x7::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    deliver<KPLoginRefreshAuthCodeProtocol>(facade, &KPLoginClientService::refreshAuthCodeDelegate,
        [error](KPLoginRefreshAuthCodeProtocol& d) { d.onRefreshAuthCodeError(error); });
}
