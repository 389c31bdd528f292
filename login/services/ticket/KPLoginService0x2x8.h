#pragma once

// The captcha refresh for registration (type 40, command (2, 7)): the captcha refresh of
// KPLoginService0x2x7, answering on `refreshRegisterAuthCodeDelegate`.

#include "login/KPLoginCommand.h"

class KPLoginService0x2x8 : public KPLoginCommand {
public:
    static constexpr int32_t kServiceType = 40;

    static std::shared_ptr<KPLoginService0x2x8> initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
        int16_t cmd, int16_t subCmd);

protected:
    using KPLoginCommand::KPLoginCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
