#pragma once

// The password login (type 37, command (2, 6)), answering on `verifyDelegate`:
//
//   0               the new login is saved; onVerifySuccess
//   6, 7, 15, 17    the service's captcha key is kept; the picture (when one came), then
//                   onVerifyFailed (when a text came)
//   8               verifyLimitTime
//   18              verifyRequestAuthCodeTooFast
//   other           onVerifyFailed

#include "login/KPLoginCommand.h"

class KPLoginService0x2x5 : public KPLoginCommand {
public:
    static constexpr int32_t kServiceType = 37;

    static std::shared_ptr<KPLoginService0x2x5> initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
        int16_t cmd, int16_t subCmd);

protected:
    using KPLoginCommand::KPLoginCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
