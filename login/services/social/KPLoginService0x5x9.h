#pragma once

// The KW login with a KW open id and access token (type 89, command (5, 9)), answering on
// `kwLoginDelegate` (see KPLoginSocialLogin.h for the table and what a success stores).

#include "login/KPLoginCommand.h"

class KPLoginService0x5x9 : public KPLoginTypedCommand<KPLoginService0x5x9, 89> {
protected:
    using KPLoginTypedCommand::KPLoginTypedCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
