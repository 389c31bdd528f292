/*
 * Answers the number check on `verifyCodeAndPhoneDelegate`. Status 0 calls the success method with
 * no arguments, and `onError` forwards a transport error.
 */
#include "login/services/phone/KPLoginService0x4x3.h"

void KPLoginService0x4x3::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginVerifyCodeAndPhoneProtocol;
    constexpr auto slot = &KPLoginClientService::verifyCodeAndPhoneDelegate;
    if (reply.status() == 0)
        return deliverCall<P>(facade, slot, &P::onVerifyCodeAndPhoneSuccess);
    // The whole reply is copied into the lambda, so its fields are read only when the delegate is
    // called. Each field goes through `text` or `bytes` at that point.
    deliver<P>(facade, slot, [reply](P& d) {
        d.onVerifyCodeAndPhoneFailed(reply.status(), text(reply.errorMessage()), text(reply.encryptKey()),
            bytes(reply.picData()), reply.messagePwdExpireTime(), reply.limitTime());
    });
}

void KPLoginService0x4x3::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    using P = KPLoginVerifyCodeAndPhoneProtocol;
    deliverError<P>(facade, &KPLoginClientService::verifyCodeAndPhoneDelegate, &P::onVerifyCodeAndPhoneError, error);
}
