/*
 * Answers the KW login on `kwLoginDelegate` by handing the reply to `answerTypedLogin` with this
 * protocol's success, failure and error methods, with no jump-bind step. `onError` forwards a
 * transport error.
 */
#include "login/services/social/KPLoginService0x5x9.h"

#include "login/services/social/KPLoginSocialLogin.h"

void KPLoginService0x5x9::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginKWLoginProtocol;
    KPLoginSocialLogin::answerTypedLogin<P>(facade, reply,
        KPLoginSocialLogin::TypedLogin<P> { &KPLoginClientService::kwLoginDelegate, &P::onKWLoginSuccess,
            &P::onKWLoginFailed, &P::onKWLoginError });
}

void KPLoginService0x5x9::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    using P = KPLoginKWLoginProtocol;
    deliverError<P>(facade, &KPLoginClientService::kwLoginDelegate, &P::onKWLoginError, error);
}
