#pragma once

// The QHKW login with a KW open id and access token (type 87, command (5, 7)), answering on
// `qhkwLoginDelegate` (see KPLoginSocialLogin.h for the table and what a success stores).

#include "login/KPLoginCommand.h"

class KPLoginService0x5x7 : public KPLoginTypedCommand<KPLoginService0x5x7, 87> {
protected:
    using KPLoginTypedCommand::KPLoginTypedCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
