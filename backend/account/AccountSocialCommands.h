#pragma once

// The account service's Natter and KW logins (command main 5), for the identities of
// AccountSocial:
//
//   (5, 1), (5, 8)  a Natter authorisation code (0x1c); unknown, used or expired: 40
//   (5, 7), (5, 9)  a KW access token and open id (0x20); no such KW identity: 41
//   (5, 4)          the token of a finished binding (0x11), one use; unknown or used: 40
//
// An identity bound to an account answers 0 with that account's login (pin, ticket, intervals),
// the token set (0x1d) and the user information and union type (0x21, 1 for Natter, 2 for KW).
// An unbound one answers 35 (Natter) or 37 (KW) with a bind token (0x11) and the bind page
// (0x1e). A status forced for the bound account (/control/account/status) answers instead; 34 and
// 36 carry the token set.

#include "backend/account/AccountCommands.h"
#include "backend/account/AccountSocial.h"
#include "backend/account/AccountStore.h"

#include <memory>
#include <optional>

namespace backend {

namespace AccountStatus {
inline constexpr uint8_t kNatterTokenRefused = 34;
inline constexpr uint8_t kNatterUnbound = 35;
inline constexpr uint8_t kKWTokenRefused = 36;
inline constexpr uint8_t kKWUnbound = 37;
inline constexpr uint8_t kSocialCodeRefused = 40;
inline constexpr uint8_t kKWIdentityRefused = 41;
} // namespace AccountStatus

class AccountSocialCommands final : public AccountCommandGroup {
public:
    using AccountCommandGroup::AccountCommandGroup;

    std::optional<AccountAnswer> run(const KPLoginDecodedRequest& request) const override;

private:
    AccountAnswer natterLogin(const KPLoginDecodedRequest& request) const;
    AccountAnswer kwLogin(const KPLoginDecodedRequest& request) const;
    AccountAnswer backToApp(const KPLoginDecodedRequest& request) const;
    // What a known identity answers: its account's login, the bind invitation, or a forced status.
    AccountAnswer identityAnswer(int32_t seq, const AccountSocial::Identity& identity) const;
    // The login of the identity's account with its token set and user information.
    AccountAnswer socialLogin(int32_t seq, const AccountSocial::Identity& identity, const Account& account) const;
};

} // namespace backend
