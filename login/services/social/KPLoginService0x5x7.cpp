/*
 * Answers the QHKW login on `qhkwLoginDelegate` by handing the reply to `answerJumpBindLogin` with
 * the slot and this protocol's success, failure, jump-bind and error methods, in that order.
 * `onError` forwards a transport error.
 */
#include "login/services/social/KPLoginService0x5x7.h"

#include "login/services/social/KPLoginSocialLogin.h"

void KPLoginService0x5x7::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginQHKWLoginProtocol;
    KPLoginSocialLogin::answerJumpBindLogin<P>(facade, reply,
        KPLoginSocialLogin::JumpBindLogin<P> { &KPLoginClientService::qhkwLoginDelegate, &P::onQHKWLoginSuccess,
            &P::onQHKWLoginFailed, &P::onQHKWJumpBind, &P::onQHKWLoginError });
}

void KPLoginService0x5x7::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    using P = KPLoginQHKWLoginProtocol;
    deliverError<P>(facade, &KPLoginClientService::qhkwLoginDelegate, &P::onQHKWLoginError, error);
}
