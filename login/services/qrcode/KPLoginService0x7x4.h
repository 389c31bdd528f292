#pragma once

// Confirms the computer's login that a scanned QR code stands for, authorised by the stored pin
// and ticket (type 97, command (7, 4)), answering on `qrCodeConfirmLoginDelegate`: 0
// onQRCodeConfirmLoginSuccess; a refusal onQRCodeConfirmLoginFailed with tips and type as
// KPLoginQRCodeAnswers.h says. Nothing is stored: the phone's own login stays as it was.

#include "login/KPLoginCommand.h"

class KPLoginService0x7x4 : public KPLoginTypedCommand<KPLoginService0x7x4, 97> {
protected:
    using KPLoginTypedCommand::KPLoginTypedCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
