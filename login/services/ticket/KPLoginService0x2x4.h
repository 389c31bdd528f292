#pragma once

// The quick login (type 36, command (2, 6)): the stored account and password, with the captcha
// key and answer while a key is held. Status 0 saves the new login; any other status is a plain
// refusal (no picture, no key kept). Answers on `quickLoginDelegate`.

#include "login/KPLoginCommand.h"

class KPLoginService0x2x4 : public KPLoginCommand {
public:
    static constexpr int32_t kServiceType = 36;

    static std::shared_ptr<KPLoginService0x2x4> initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
        int16_t cmd, int16_t subCmd);

protected:
    using KPLoginCommand::KPLoginCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
