#pragma once

// Asks the service to send an SMS code to a registered number (type 68, command (4, 4)),
// answering on `getMessageCodeDelegate`: 0 onGetMessageCodeSuccessWithExpireTime; any other
// status onGetMessageCodeFailed with the expire and limit times the answer carried.

#include "login/KPLoginCommand.h"

class KPLoginService0x4x4 : public KPLoginTypedCommand<KPLoginService0x4x4, 68> {
protected:
    using KPLoginTypedCommand::KPLoginTypedCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
