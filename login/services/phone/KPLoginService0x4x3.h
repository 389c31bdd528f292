#pragma once

// Checks a number, with a captcha answer when the request state holds a captcha key (type 67,
// command (4, 3)), answering on `verifyCodeAndPhoneDelegate`: 0 onVerifyCodeAndPhoneSuccess; any
// other status onVerifyCodeAndPhoneFailed with the answer's captcha key and picture (empty when it
// carried none), expire time and limit time in one call.

#include "login/KPLoginCommand.h"

class KPLoginService0x4x3 : public KPLoginTypedCommand<KPLoginService0x4x3, 67> {
protected:
    using KPLoginTypedCommand::KPLoginTypedCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
