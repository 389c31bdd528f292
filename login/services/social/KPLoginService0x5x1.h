#pragma once

// The QHNT login with a Natter authorisation code (type 81, command (5, 1)), answering on
// `qhntLoginDelegate` (see KPLoginSocialLogin.h for the table and what a success stores).

#include "login/KPLoginCommand.h"

class KPLoginService0x5x1 : public KPLoginTypedCommand<KPLoginService0x5x1, 81> {
protected:
    using KPLoginTypedCommand::KPLoginTypedCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
