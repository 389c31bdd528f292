/*
 * Turns each password-login answer into one queued call on the facade's verifyDelegate, chosen by
 * status. Status 0 saves the login first, and a status-0 answer without a login is routed through
 * onError as a bad answer. The captcha statuses store the service's key before anything is queued.
 */
#include "login/services/ticket/KPLoginService0x2x5.h"

#include "login/KPLoginError.h"

std::shared_ptr<KPLoginService0x2x5> KPLoginService0x2x5::initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
    int16_t cmd, int16_t subCmd)
{
    return make<KPLoginService0x2x5>(std::move(tlvInfo), cmd, subCmd, kServiceType);
}

void KPLoginService0x2x5::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginVerifyProtocol;
    constexpr auto slot = &KPLoginClientService::verifyDelegate;
    const int status = reply.status();
    // The text is read once for the 8, 18 and default cases. The captcha cases capture the whole
    // reply instead, since they need both the picture and the text.
    const std::string message = text(reply.errorMessage());
    switch (status) {
    case 0:
        if (!carriesLogin(reply))
            return onError(facade, KPLoginError::errorWithCode(KPLoginErrorBadAnswer));
        saveStoredLogin(*facade, reply);
        return deliver<P>(facade, slot, [](P& d) { d.onVerifySuccess(); });
    case 6:
    case 7:
    case 15:
    case 17:
        // The key is stored before the delivery is queued, so a retry started from the delegate's
        // callback already finds it on the facade.
        keepEncryptKey(*facade, reply);
        // Both calls share one lambda so the picture always reaches the delegate before the
        // refusal, in a single queued step.
        return deliver<P>(facade, slot, [reply](P& d) {
            sendPicture(d, &P::showVerifyPicData, reply);
            sendRefusalWithText(d, &P::onVerifyFailed, reply);
        });
    case 8:
        return deliver<P>(facade, slot,
            [limit = reply.limitTime(), message](P& d) { d.verifyLimitTime(limit, message); });
    case 18:
        return deliver<P>(facade, slot, [message](P& d) { d.verifyRequestAuthCodeTooFast(message); });
    default:
        return deliver<P>(facade, slot, [status, message](P& d) { d.onVerifyFailed(status, message); });
    }
}

void KPLoginService0x2x5::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    deliver<KPLoginVerifyProtocol>(facade, &KPLoginClientService::verifyDelegate,
        [error](KPLoginVerifyProtocol& d) { d.onVerifyError(error); });
}
