#pragma once

// The NT login with a Natter authorisation code (type 88, command (5, 8)), answering on
// `ntLoginDelegate` (see KPLoginSocialLogin.h for the table and what a success stores).

#include "login/KPLoginCommand.h"

class KPLoginService0x5x8 : public KPLoginTypedCommand<KPLoginService0x5x8, 88> {
protected:
    using KPLoginTypedCommand::KPLoginTypedCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
