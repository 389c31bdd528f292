#pragma once

// The web back-to-app login (type 98, command (2, 12)): logs in with a token that a web page
// handed over. Status 0 saves the new login as a password login does; a refusal with a text is
// onH5BackToAppFailed; a refusal without one reaches nobody. Answers on `h5BackToAppDelegate`.

#include "login/KPLoginCommand.h"

class KPLoginService0x2xc : public KPLoginCommand {
public:
    static constexpr int32_t kServiceType = 98;

    static std::shared_ptr<KPLoginService0x2xc> initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
        int16_t cmd, int16_t subCmd);

protected:
    using KPLoginCommand::KPLoginCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
