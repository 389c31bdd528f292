/*
 * Answers the SMS code check on `verifyMessageCodeDelegate`. Status 0 calls
 * `onVerifyMessageCodeSuccess` with no arguments, any other status goes to `deliverFailed` with
 * the whole reply, and `onError` forwards a transport error.
 */
#include "login/services/phone/KPLoginService0x4x5.h"

void KPLoginService0x4x5::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginVerifyMessageCodeProtocol;
    constexpr auto slot = &KPLoginClientService::verifyMessageCodeDelegate;
    if (reply.status() == 0)
        return deliverCall<P>(facade, slot, &P::onVerifyMessageCodeSuccess);
    deliverFailed<P>(facade, slot, &P::onVerifyMessageCodeFailed, reply);
}

void KPLoginService0x4x5::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    using P = KPLoginVerifyMessageCodeProtocol;
    deliverError<P>(facade, &KPLoginClientService::verifyMessageCodeDelegate, &P::onVerifyMessageCodeError, error);
}
