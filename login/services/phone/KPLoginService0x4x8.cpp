/*
 * Answers the captcha question on `needAuthCodeDeleage` with one of three outcomes chosen by
 * status. `onError` forwards a transport error.
 */
#include "login/services/phone/KPLoginService0x4x8.h"

void KPLoginService0x4x8::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginNeedAuthCodeProtocol;
    constexpr auto slot = &KPLoginClientService::needAuthCodeDeleage;
    switch (reply.status()) {
    case 0:
        return deliverCall<P>(facade, slot, &P::onNoNeedAuthCode);
    case 3:
        // The key is kept before the picture is checked, so it stays in the request state even
        // when this answer ends in an error.
        keepEncryptKey(*facade, reply);
        if (!isFilled(reply.picData()))
            return deliverError<P>(facade, slot, &P::onNeedAuthCodeError,
                KPLoginError::errorWithCode(KPLoginErrorBadAnswer));
        // The picture is dereferenced only after `isFilled` has passed on the line above. The key
        // goes through `text` as it is captured.
        return deliver<P>(facade, slot, [key = text(reply.encryptKey()), picture = *reply.picData()](P& d) {
            d.onNeedAuthCodeSuccessWithEncryptKey(key, picture);
        });
    default:
        return deliverFailed<P>(facade, slot, &P::onNeedAuthCodeFailed, reply);
    }
}

void KPLoginService0x4x8::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    using P = KPLoginNeedAuthCodeProtocol;
    deliverError<P>(facade, &KPLoginClientService::needAuthCodeDeleage, &P::onNeedAuthCodeError, error);
}
