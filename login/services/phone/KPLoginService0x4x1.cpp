/*
 * Maps the answer to the SMS password request onto one call of the delegate held in
 * `getMessagePasswordDelegate`. `onResponse` picks that call by status and `onError` forwards a
 * transport error, both through the base's deliver helpers.
 */
#include "login/services/phone/KPLoginService0x4x1.h"

void KPLoginService0x4x1::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginGetMessagePasswordProtocol;
    constexpr auto slot = &KPLoginClientService::getMessagePasswordDelegate;
    switch (reply.status()) {
    case 0:
        return deliver<P>(facade, slot,
            [expire = reply.messagePwdExpireTime()](P& d) { d.onGetMessagePasswordSuccessWithExpireTime(expire); });
    // Status 23 passes both the limit time and the error message text. Both values are captured
    // when the lambda is made, not read when it runs.
    case 23:
        return deliver<P>(facade, slot, [limit = reply.limitTime(), message = text(reply.errorMessage())](P& d) {
            d.onGetMessagePasswordLimitTime(limit, message);
        });
    default:
        return deliverFailed<P>(facade, slot, &P::onGetMessagePasswordFailed, reply);
    }
}

void KPLoginService0x4x1::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    using P = KPLoginGetMessagePasswordProtocol;
    deliverError<P>(facade, &KPLoginClientService::getMessagePasswordDelegate, &P::onGetMessagePasswordError, error);
}
