#pragma once

// The password login with captcha answer (type 38, command (2, 6)), answering on
// `verificationDelegate`. A status from 128 to 143 first queues the picture-then-jump compound
// (the picture, then verificationJumpWithToken when a token came); then the table's outcome:
//
//   0                  the new login is saved; onVerificationSuccess
//   6, 7, 15, 17, 100  the service's captcha key is kept; the picture, then onVerificationFailed
//                      when a text came
//   8                  verificationLimitTime
//   18                 verificaitonRequestAuthCodeTooFast
//   103                the picture, then verificationAccountLockedFindbackPwd
//   128                the picture, then verificationRiskWithBindedPhone when a token came
//   other              onVerificationFailed

#include "login/KPLoginCommand.h"

class KPLoginService0x2x6 : public KPLoginCommand {
public:
    static constexpr int32_t kServiceType = 38;

    static std::shared_ptr<KPLoginService0x2x6> initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
        int16_t cmd, int16_t subCmd);

protected:
    using KPLoginCommand::KPLoginCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
