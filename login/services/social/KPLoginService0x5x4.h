#pragma once

// The back-to-app login with the token of a finished binding (type 84, command (5, 4)),
// answering on `backToAppDelegate`: 0 saves the social login, its token set in the keychain only
// (the facade's `ntkwTokenInfo` stays), and answers onBackToAppSuccess; a success without a pin
// or a ticket saves nothing and answers onBackToAppError (-102); any other status
// onBackToAppFailed.

#include "login/KPLoginCommand.h"

class KPLoginService0x5x4 : public KPLoginTypedCommand<KPLoginService0x5x4, 84> {
protected:
    using KPLoginTypedCommand::KPLoginTypedCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
