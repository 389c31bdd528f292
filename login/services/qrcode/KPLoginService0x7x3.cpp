/*
 * Answers the QR scan report on `qrCodeKeyDelegate`. A nonzero status goes to the shared QR
 * refusal helper judged by error code, status 0 passes the tips, button tips and type, and
 * `onError` forwards a transport error.
 */
#include "login/services/qrcode/KPLoginService0x7x3.h"

#include "login/services/qrcode/KPLoginQRCodeAnswers.h"

void KPLoginService0x7x3::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginQRCodeKeyProtocol;
    constexpr auto slot = &KPLoginClientService::qrCodeKeyDelegate;
    if (reply.status() != 0) {
        return KPLoginQRCodeAnswers::deliverFailed<P>(facade, slot, &P::onQRCodeKeyFailed, reply,
            KPLoginQRCodeAnswers::TipsRule::ByErrorCode);
    }
    // The type is cast to `int` as it is captured, alongside the two tip texts.
    deliver<P>(facade, slot,
        [tips = text(reply.tips()), buttonTips = text(reply.buttionTips()), type = int(reply.type())](
            P& d) { d.onQRCodeKeyScannedSuccess(tips, buttonTips, type); });
}

void KPLoginService0x7x3::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    using P = KPLoginQRCodeKeyProtocol;
    deliverError<P>(facade, &KPLoginClientService::qrCodeKeyDelegate, &P::onQRCodeKeyError, error);
}
