/*
 * Answers the quick login on the facade's quickLoginDelegate. A status-0 answer that carries a
 * login is saved and then reported. A status-0 answer without one is sent through onError as the
 * bad-answer error. Any other status is passed on as a refusal with its code and text.
 */
#include "login/services/ticket/KPLoginService0x2x4.h"

#include "login/KPLoginError.h"

std::shared_ptr<KPLoginService0x2x4> KPLoginService0x2x4::initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
    int16_t cmd, int16_t subCmd)
{
    return make<KPLoginService0x2x4>(std::move(tlvInfo), cmd, subCmd, kServiceType);
}

void KPLoginService0x2x4::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginQuickLoginProtocol;
    if (reply.status() == 0 && carriesLogin(reply)) {
        saveStoredLogin(*facade, reply);
        deliver<P>(facade, &KPLoginClientService::quickLoginDelegate, [](P& d) { d.onQuickLoginSuccess(); });
    } else if (reply.status() == 0) {
        // A success without a login would report a login that was never made.
        onError(facade, KPLoginError::errorWithCode(KPLoginErrorBadAnswer));
    } else {
        // The status and text are copied into the lambda because the delivery is queued and runs
        // after this call has returned.
        deliver<P>(facade, &KPLoginClientService::quickLoginDelegate,
            [status = reply.status(), message = text(reply.errorMessage())](
                P& d) { d.onQuickLoginFailed(status, message); });
    }
}

// Transport errors and the bad-answer error from onResponse both end here, so every answer or
// failure reaches the delegate through exactly one of its three methods.
void KPLoginService0x2x4::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    deliver<KPLoginQuickLoginProtocol>(facade, &KPLoginClientService::quickLoginDelegate,
        [error](KPLoginQuickLoginProtocol& d) { d.onQuickLoginError(error); });
}
