/*
 * Answers the QR login confirmation on `qrCodeConfirmLoginDelegate`, and `onError` forwards a
 * transport error.
 */
#include "login/services/qrcode/KPLoginService0x7x4.h"

#include "login/services/qrcode/KPLoginQRCodeAnswers.h"

void KPLoginService0x7x4::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginQRCodeConfirmLoginProtocol;
    constexpr auto slot = &KPLoginClientService::qrCodeConfirmLoginDelegate;
    if (reply.status() == 0)
        return deliverCall<P>(facade, slot, &P::onQRCodeConfirmLoginSuccess);
    // Unlike the scan report and the cancellation, this refusal is judged by status. A status of
    // 54 or 55 therefore carries tips and type whatever the error code is.
    KPLoginQRCodeAnswers::deliverFailed<P>(facade, slot, &P::onQRCodeConfirmLoginFailed, reply,
        KPLoginQRCodeAnswers::TipsRule::ByStatus);
}

void KPLoginService0x7x4::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    using P = KPLoginQRCodeConfirmLoginProtocol;
    deliverError<P>(facade, &KPLoginClientService::qrCodeConfirmLoginDelegate, &P::onQRCodeConfirmLoginError, error);
}
