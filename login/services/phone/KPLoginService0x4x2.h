#pragma once

// Registers a number with the SMS password it received (type 66, command (4, 2)), answering on
// `registerPhoneDelegate`. Status 0 makes a login, saved with the number as the account and the
// SMS password as the password, in the keychain and in the request state alike, so that a later
// quick login sends this account rather than an earlier one; a success without a pin or a ticket
// saves nothing and answers onRegisterPhoneError (-102). Any other status: onRegisterPhoneFailed.

#include "login/KPLoginCommand.h"

class KPLoginService0x4x2 : public KPLoginTypedCommand<KPLoginService0x4x2, 66> {
protected:
    using KPLoginTypedCommand::KPLoginTypedCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
