#pragma once

// Sets the login password of a verified number (type 70, command (4, 6)), answering on
// `setPasswordDelegate`. Status 0 makes a login, saved with the number as the account and the new
// password as the password, in the keychain and in the request state alike; a success without a
// pin or a ticket saves nothing and answers onSetPasswordError (-102). Any other status:
// onSetPasswordFailed.

#include "login/KPLoginCommand.h"

class KPLoginService0x4x6 : public KPLoginTypedCommand<KPLoginService0x4x6, 70> {
protected:
    using KPLoginTypedCommand::KPLoginTypedCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
