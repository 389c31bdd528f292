#pragma once

// Cancels the computer's login of a scanned QR code (type 99, command (7, 6)), answering on
// `qrCodeCancelLoginDelegate`: 0 onQRCodeCancelLoginSuccess; a refusal onQRCodeCancelLoginFailed
// with tips and type as KPLoginQRCodeAnswers.h says. Nothing is stored.

#include "login/KPLoginCommand.h"

class KPLoginService0x7x6 : public KPLoginTypedCommand<KPLoginService0x7x6, 99> {
protected:
    using KPLoginTypedCommand::KPLoginTypedCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
