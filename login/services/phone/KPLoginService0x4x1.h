#pragma once

// Asks the service to send an SMS password to a number not yet registered (type 65, command
// (4, 1)), answering on `getMessagePasswordDelegate`:
//
//   0       onGetMessagePasswordSuccessWithExpireTime (the password's lifetime)
//   23      onGetMessagePasswordLimitTime (asked again too soon: the seconds left)
//   other   onGetMessagePasswordFailed

#include "login/KPLoginCommand.h"

class KPLoginService0x4x1 : public KPLoginTypedCommand<KPLoginService0x4x1, 65> {
protected:
    using KPLoginTypedCommand::KPLoginTypedCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
