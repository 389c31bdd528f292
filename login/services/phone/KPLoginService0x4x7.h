#pragma once

// Asks the service to send the code that unbinds a number (type 71, command (4, 7)), answering
// on `unbindPhoneDelegate`: 0 onUnbindPhoneSuccessWithExpireTime; any other status
// onUnbindPhoneFailed with the expire and limit times the answer carried.

#include "login/KPLoginCommand.h"

class KPLoginService0x4x7 : public KPLoginTypedCommand<KPLoginService0x4x7, 71> {
protected:
    using KPLoginTypedCommand::KPLoginTypedCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
