#pragma once

// Asks whether the phone operations need a captcha (type 72, command (4, 8)), answering on
// `needAuthCodeDeleage`:
//
//   0       onNoNeedAuthCode
//   3       the service's captcha key is kept in the request state, where the next captcha-carrying
//           request finds it; onNeedAuthCodeSuccessWithEncryptKey with the picture, or, when no
//           picture came, onNeedAuthCodeError (-102): the caller must not wait for nothing
//   other   onNeedAuthCodeFailed

#include "login/KPLoginCommand.h"

class KPLoginService0x4x8 : public KPLoginTypedCommand<KPLoginService0x4x8, 72> {
protected:
    using KPLoginTypedCommand::KPLoginTypedCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
