/*
 * Answers setting a password on `setPasswordDelegate` through the same `answerPhoneLogin` helper
 * as phone registration, with this protocol's success, failure and error methods. `onError`
 * forwards a transport error to `onSetPasswordError`.
 */
#include "login/services/phone/KPLoginService0x4x6.h"

#include "login/services/phone/KPLoginPhoneAnswers.h"

void KPLoginService0x4x6::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginSetPasswordProtocol;
    KPLoginPhoneAnswers::answerPhoneLogin<P>(facade, reply, &KPLoginClientService::setPasswordDelegate,
        &P::onSetPasswordSuccess, &P::onSetPasswordFailed, &P::onSetPasswordError);
}

void KPLoginService0x4x6::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    using P = KPLoginSetPasswordProtocol;
    deliverError<P>(facade, &KPLoginClientService::setPasswordDelegate, &P::onSetPasswordError, error);
}
