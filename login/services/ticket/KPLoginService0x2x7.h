#pragma once

// The captcha refresh (type 39, command (2, 7)), answering on `refreshAuthCodeDelegate`:
//
//   17, 18  refreshRequestAuthCodeTooFast
//   0       the service's new key is kept; onRefreshAuthCodeSuccessWithEncryptKey with the picture,
//           or, when no picture came, onRefreshAuthCodeError (-102): a refresh that brings
//           nothing must still end the caller's wait
//   other   onRefreshAuthCodeFailed

#include "login/KPLoginCommand.h"
#include "login/KPLoginError.h"

class KPLoginService0x2x7 : public KPLoginCommand {
public:
    static constexpr int32_t kServiceType = 39;

    static std::shared_ptr<KPLoginService0x2x7> initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
        int16_t cmd, int16_t subCmd);
    // The answer handling both captcha refreshes share, on the slot given.
    template <class Protocol>
    static void answerRefresh(const std::shared_ptr<KPLoginClientService>& facade,
        std::shared_ptr<Protocol> (KPLoginClientService::*slot)() const, const KPLoginResponseInfo& reply);

protected:
    using KPLoginCommand::KPLoginCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};

template <class Protocol>
void KPLoginService0x2x7::answerRefresh(const std::shared_ptr<KPLoginClientService>& facade,
    std::shared_ptr<Protocol> (KPLoginClientService::*slot)() const, const KPLoginResponseInfo& reply)
{
    const int status = reply.status();
    const std::string message = text(reply.errorMessage());
    if (status == 17 || status == 18)
        return deliver<Protocol>(facade, slot, [message](Protocol& d) { d.refreshRequestAuthCodeTooFast(message); });
    if (status == 0) {
        keepEncryptKey(*facade, reply);
        if (!isFilled(reply.picData())) {
            const platform::NSError error = KPLoginError::errorWithCode(KPLoginErrorBadAnswer);
            return deliver<Protocol>(facade, slot, [error](Protocol& d) { d.onRefreshAuthCodeError(error); });
        }
        return deliver<Protocol>(facade, slot,
            [key = text(reply.encryptKey()), picture = *reply.picData()](
                Protocol& d) { d.onRefreshAuthCodeSuccessWithEncryptKey(key, picture); });
    }
    deliver<Protocol>(facade, slot, [status, message](Protocol& d) { d.onRefreshAuthCodeFailed(status, message); });
}
