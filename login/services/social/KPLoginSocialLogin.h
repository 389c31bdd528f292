#pragma once

// What the five social logins share (KPLoginService0x5x1, 0x5x4, 0x5x7, 0x5x8, 0x5x9): saving a
// social login, keeping the Natter or KW token set, and the two answer tables.
//
// The QHNT and QHKW logins, statuses tested in this order:
//
//   35, 37  the jump-bind method with the answer's token as UTF-8 text (empty when none came) and
//           the bind page; nothing is stored
//   0       the social login is saved; the success method
//   34, 36  the answer's token set replaces the keychain's, item by item (not `ntkwTokenInfo`);
//           the refusal method
//   other   the refusal method
//
// The NT and KW logins: 0 saves and answers success with the user information and union type;
// 34 and 36 keep the token set in the keychain and refuse; any other status (35 and 37 included)
// refuses. A success without a pin or a ticket saves nothing and answers the error method (-102).
//
// Saving a social login: the account and password of an earlier password login are removed from
// the keychain and the request state first, so that they are never paired with the social login's
// pin and ticket; then the login is saved as a password login saves it (with no account, so the
// facade's `account` ends empty); then the token set goes to the facade's `ntkwTokenInfo` (when
// the facade holds one, which it does not after logout) and to the keychain. The back-to-app login
// keeps the token set in the keychain only. Everything runs on the request's worker before the
// outcome is queued.

#include "login/KPLoginCommand.h"

namespace KPLoginSocialLogin {

enum class TokenSetPlaces { FacadeAndKeychain, KeychainOnly };

void saveSocialLogin(KPLoginClientService& facade, const KPLoginResponseInfo& reply, TokenSetPlaces places);
// Writes the answer's non-empty token values to the keychain.
void saveTokenSet(const KPLoginResponseInfo& reply);
bool keepsTokenSetOnRefusal(int status);

template <class Protocol>
struct JumpBindLogin {
    KPLoginCommand::Slot<Protocol> slot;
    void (Protocol::*success)();
    KPLoginCommand::FailedMethod<Protocol> failed;
    void (Protocol::*jumpBind)(const std::string&, const std::string&);
    KPLoginCommand::ErrorMethod<Protocol> error;
};

template <class Protocol>
struct TypedLogin {
    KPLoginCommand::Slot<Protocol> slot;
    void (Protocol::*success)(const std::string&, int);
    KPLoginCommand::FailedMethod<Protocol> failed;
    KPLoginCommand::ErrorMethod<Protocol> error;
};

template <class Protocol>
void answerJumpBindLogin(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply,
    const JumpBindLogin<Protocol>& methods)
{
    using C = KPLoginCommand;
    const int status = reply.status();
    if (status == 35 || status == 37) {
        return C::deliver<Protocol>(facade, methods.slot,
            [method = methods.jumpBind, token = C::text(reply.token()), url = C::text(reply.welcomeUrl())](
                Protocol& d) { (d.*method)(token, url); });
    }
    if (status == 0) {
        return C::answerLoginSuccess<Protocol>(
            facade, reply, methods.slot, methods.error,
            [&] { saveSocialLogin(*facade, reply, TokenSetPlaces::FacadeAndKeychain); },
            [method = methods.success](Protocol& d) { (d.*method)(); });
    }
    if (keepsTokenSetOnRefusal(status))
        saveTokenSet(reply);
    C::deliverFailed<Protocol>(facade, methods.slot, methods.failed, reply);
}

template <class Protocol>
void answerTypedLogin(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply,
    const TypedLogin<Protocol>& methods)
{
    using C = KPLoginCommand;
    const int status = reply.status();
    if (status == 0) {
        return C::answerLoginSuccess<Protocol>(
            facade, reply, methods.slot, methods.error,
            [&] { saveSocialLogin(*facade, reply, TokenSetPlaces::FacadeAndKeychain); },
            [method = methods.success, userInfo = C::text(reply.userInfo()), type = int(reply.unionType())](
                Protocol& d) { (d.*method)(userInfo, type); });
    }
    if (keepsTokenSetOnRefusal(status))
        saveTokenSet(reply);
    C::deliverFailed<Protocol>(facade, methods.slot, methods.failed, reply);
}

} // namespace KPLoginSocialLogin
