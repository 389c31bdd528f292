/*
 * Answers the back-to-app login on `backToAppDelegate`. A nonzero status goes to `deliverFailed`,
 * and `onError` forwards a transport error.
 */
#include "login/services/social/KPLoginService0x5x4.h"

#include "login/services/social/KPLoginSocialLogin.h"

void KPLoginService0x5x4::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginBackToAppProtocol;
    constexpr auto slot = &KPLoginClientService::backToAppDelegate;
    if (reply.status() != 0)
        return deliverFailed<P>(facade, slot, &P::onBackToAppFailed, reply);
    // `answerLoginSuccess` takes a save step and a delegate call. The save step passes
    // `KeychainOnly`, so `saveSocialLogin` skips the facade's token info and only the keychain
    // gets the token set.
    answerLoginSuccess<P>(
        facade, reply, slot, &P::onBackToAppError,
        [&] { KPLoginSocialLogin::saveSocialLogin(*facade, reply, KPLoginSocialLogin::TokenSetPlaces::KeychainOnly); },
        [](P& d) { d.onBackToAppSuccess(); });
}

void KPLoginService0x5x4::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    using P = KPLoginBackToAppProtocol;
    deliverError<P>(facade, &KPLoginClientService::backToAppDelegate, &P::onBackToAppError, error);
}
