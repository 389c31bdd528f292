/*
 * Answers the NT login on `ntLoginDelegate` by handing the reply to `answerTypedLogin` with this
 * protocol's success, failure and error methods, with no jump-bind step. `onError` forwards a
 * transport error.
 */
#include "login/services/social/KPLoginService0x5x8.h"

#include "login/services/social/KPLoginSocialLogin.h"

void KPLoginService0x5x8::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginNTLoginProtocol;
    KPLoginSocialLogin::answerTypedLogin<P>(facade, reply,
        KPLoginSocialLogin::TypedLogin<P> { &KPLoginClientService::ntLoginDelegate, &P::onNTLoginSuccess,
            &P::onNTLoginFailed, &P::onNTLoginError });
}

void KPLoginService0x5x8::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    using P = KPLoginNTLoginProtocol;
    deliverError<P>(facade, &KPLoginClientService::ntLoginDelegate, &P::onNTLoginError, error);
}
