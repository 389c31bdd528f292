/*
 * Answers the QHNT login on `qhntLoginDelegate` by handing the reply to `answerJumpBindLogin` with
 * the slot and this protocol's success, failure, jump-bind and error methods, in that order.
 * `onError` forwards a transport error.
 */
#include "login/services/social/KPLoginService0x5x1.h"

#include "login/services/social/KPLoginSocialLogin.h"

void KPLoginService0x5x1::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginQHNTLoginProtocol;
    KPLoginSocialLogin::answerJumpBindLogin<P>(facade, reply,
        KPLoginSocialLogin::JumpBindLogin<P> { &KPLoginClientService::qhntLoginDelegate, &P::onQHNTLoginSuccess,
            &P::onQHNTLoginFailed, &P::onQHNTJumpBind, &P::onQHNTLoginError });
}

void KPLoginService0x5x1::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    using P = KPLoginQHNTLoginProtocol;
    deliverError<P>(facade, &KPLoginClientService::qhntLoginDelegate, &P::onQHNTLoginError, error);
}
