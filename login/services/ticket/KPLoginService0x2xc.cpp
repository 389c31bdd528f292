/*
 * Answers the web back-to-app login on h5BackToAppDelegate. A status-0 answer with a login is
 * saved like a password login and reported, while one without a login becomes the bad-answer
 * error. A refusal is passed on only when it brings a text.
 */
#include "login/services/ticket/KPLoginService0x2xc.h"

#include "login/KPLoginError.h"

std::shared_ptr<KPLoginService0x2xc> KPLoginService0x2xc::initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
    int16_t cmd, int16_t subCmd)
{
    return make<KPLoginService0x2xc>(std::move(tlvInfo), cmd, subCmd, kServiceType);
}

void KPLoginService0x2xc::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginH5BackToAppProtocol;
    constexpr auto slot = &KPLoginClientService::h5BackToAppDelegate;
    if (reply.status() == 0) {
        if (!carriesLogin(reply))
            return onError(facade, KPLoginError::errorWithCode(KPLoginErrorBadAnswer));
        saveStoredLogin(*facade, reply);
        return deliver<P>(facade, slot, [](P& d) { d.onH5BackToAppSuccess(); });
    }
    if (isFilled(reply.errorMessage())) {
        // The text is dereferenced directly because the check just above found it filled.
        deliver<P>(facade, slot, [status = int(reply.status()), message = *reply.errorMessage()](P& d) {
            d.onH5BackToAppFailed(status, message);
        });
    }
}

void KPLoginService0x2xc::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    // Transport errors always reach the delegate, unlike refusals that come without a text.
    deliver<KPLoginH5BackToAppProtocol>(facade, &KPLoginClientService::h5BackToAppDelegate,
        [error](KPLoginH5BackToAppProtocol& d) { d.onH5BackToAppError(error); });
}
