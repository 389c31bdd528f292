/*
 * Answers the unbind code request on `unbindPhoneDelegate` through the same `answerCodeSent`
 * helper as the SMS code request, so both share its status handling. `onError` forwards a
 * transport error to `onUnbindPhoneError`.
 */
#include "login/services/phone/KPLoginService0x4x7.h"

#include "login/services/phone/KPLoginPhoneAnswers.h"

void KPLoginService0x4x7::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginUnbindPhoneProtocol;
    KPLoginPhoneAnswers::answerCodeSent<P>(facade, reply, &KPLoginClientService::unbindPhoneDelegate,
        &P::onUnbindPhoneSuccessWithExpireTime, &P::onUnbindPhoneFailed);
}

void KPLoginService0x4x7::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    using P = KPLoginUnbindPhoneProtocol;
    deliverError<P>(facade, &KPLoginClientService::unbindPhoneDelegate, &P::onUnbindPhoneError, error);
}
