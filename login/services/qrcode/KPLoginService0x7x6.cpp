/*
 * Answers the QR login cancellation on `qrCodeCancelLoginDelegate`, and `onError` forwards a
 * transport error.
 */
#include "login/services/qrcode/KPLoginService0x7x6.h"

#include "login/services/qrcode/KPLoginQRCodeAnswers.h"

void KPLoginService0x7x6::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginQRCodeCancelLoginProtocol;
    constexpr auto slot = &KPLoginClientService::qrCodeCancelLoginDelegate;
    if (reply.status() == 0)
        return deliverCall<P>(facade, slot, &P::onQRCodeCancelLoginSuccess);
    // Judged by error code. For example, status 1 with error code 55 carries the tips and type,
    // while status 1 with error code 7 passes empty tips and type 3.
    KPLoginQRCodeAnswers::deliverFailed<P>(facade, slot, &P::onQRCodeCancelLoginFailed, reply,
        KPLoginQRCodeAnswers::TipsRule::ByErrorCode);
}

void KPLoginService0x7x6::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    using P = KPLoginQRCodeCancelLoginProtocol;
    deliverError<P>(facade, &KPLoginClientService::qrCodeCancelLoginDelegate, &P::onQRCodeCancelLoginError, error);
}
