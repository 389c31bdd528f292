/*
 * Stores what a successful social login returns. `saveSocialLogin` clears the saved account and
 * password, stores the login and writes the token set, while `saveTokenSet` and
 * `keepsTokenSetOnRefusal` can also be called on their own.
 */
#include "login/services/social/KPLoginSocialLogin.h"

#include "login/KPLoginNTKWTokenInfo.h"
#include "login/KPLoginSSKeychainHelper.h"
#include "login/KPLoginSharedTLVInfo.h"

namespace KPLoginSocialLogin {

void saveSocialLogin(KPLoginClientService& facade, const KPLoginResponseInfo& reply, TokenSetPlaces places)
{
    // The account and password are removed from both the keychain and the request state first, so
    // neither place keeps an earlier login's credentials.
    KPLoginSSKeychainHelper::removeAccount();
    KPLoginSSKeychainHelper::removePassword();
    facade.tlvInfo()->update([](KPLoginTLVInfo& info) {
        info.setAccount(std::nullopt);
        info.setPassword(std::nullopt);
    });
    KPLoginCommand::saveStoredLogin(facade, reply);
    // The facade's token info is replaced only when the places allow it and the facade already
    // holds token info. The keychain gets the set either way.
    if (places == TokenSetPlaces::FacadeAndKeychain && facade.ntkwTokenInfo()) {
        KPLoginNTKWTokenInfo tokens;
        tokens.setAccessToken(reply.accessToken());
        tokens.setExpireTime(reply.expireTime());
        tokens.setRefreshToken(reply.refreshToken());
        tokens.setOpenID(reply.openID());
        tokens.setScope(reply.scope());
        facade.setNtkwTokenInfo(std::move(tokens));
    }
    saveTokenSet(reply);
}

void saveTokenSet(const KPLoginResponseInfo& reply)
{
    KPLoginSSKeychainHelper::saveAccessToken(reply.accessToken(), reply.expireTime(), reply.refreshToken(),
        reply.openID(), reply.scope());
}

bool keepsTokenSetOnRefusal(int status) { return status == 34 || status == 36; }

} // namespace KPLoginSocialLogin
