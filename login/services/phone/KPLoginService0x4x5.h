#pragma once

// Checks an SMS code for a number (type 69, command (4, 5)), answering on
// `verifyMessageCodeDelegate`: 0 onVerifyMessageCodeSuccess, any other status
// onVerifyMessageCodeFailed.

#include "login/KPLoginCommand.h"

class KPLoginService0x4x5 : public KPLoginTypedCommand<KPLoginService0x4x5, 69> {
protected:
    using KPLoginTypedCommand::KPLoginTypedCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
