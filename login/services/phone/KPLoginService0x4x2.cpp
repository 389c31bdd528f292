/*
 * Answers the phone registration on `registerPhoneDelegate`. A reply goes to the shared
 * `answerPhoneLogin` helper with this protocol's success, failure and error methods, and a
 * transport error goes straight to `onRegisterPhoneError`.
 */
#include "login/services/phone/KPLoginService0x4x2.h"

#include "login/services/phone/KPLoginPhoneAnswers.h"

void KPLoginService0x4x2::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginRegisterPhoneProtocol;
    KPLoginPhoneAnswers::answerPhoneLogin<P>(facade, reply, &KPLoginClientService::registerPhoneDelegate,
        &P::onRegisterPhoneSuccess, &P::onRegisterPhoneFailed, &P::onRegisterPhoneError);
}

void KPLoginService0x4x2::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    using P = KPLoginRegisterPhoneProtocol;
    deliverError<P>(facade, &KPLoginClientService::registerPhoneDelegate, &P::onRegisterPhoneError, error);
}
