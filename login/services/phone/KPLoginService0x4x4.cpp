/*
 * Answers the SMS code request on `getMessageCodeDelegate` by handing the reply to the shared
 * `answerCodeSent` helper with the success-with-expire-time and failure methods. A transport error
 * goes to `onGetMessageCodeError`.
 */
#include "login/services/phone/KPLoginService0x4x4.h"

#include "login/services/phone/KPLoginPhoneAnswers.h"

void KPLoginService0x4x4::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginGetMessageCodeProtocol;
    KPLoginPhoneAnswers::answerCodeSent<P>(facade, reply, &KPLoginClientService::getMessageCodeDelegate,
        &P::onGetMessageCodeSuccessWithExpireTime, &P::onGetMessageCodeFailed);
}

void KPLoginService0x4x4::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    using P = KPLoginGetMessageCodeProtocol;
    deliverError<P>(facade, &KPLoginClientService::getMessageCodeDelegate, &P::onGetMessageCodeError, error);
}
