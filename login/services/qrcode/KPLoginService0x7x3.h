#pragma once

// Reports that a login QR code was scanned (type 96, command (7, 3)), answering on
// `qrCodeKeyDelegate`: 0 onQRCodeKeyScannedSuccess with the tips, button tips and type; a refusal
// onQRCodeKeyFailed with tips and type as KPLoginQRCodeAnswers.h says. Nothing is stored.

#include "login/KPLoginCommand.h"

class KPLoginService0x7x3 : public KPLoginTypedCommand<KPLoginService0x7x3, 96> {
protected:
    using KPLoginTypedCommand::KPLoginTypedCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
