#pragma once

// The account service's commands around a signed-in session, and the rules around a password
// login (AccountPolicy, AccountCaptcha):
//
//   (2, 7)   captcha refresh: TLV 0x12 names the key to replace; answers 0 with a new key and
//            picture (0x0f), 5 for an unknown or expired key, 18 when refreshed too fast
//   (2, 9)   jump token: pin (0x10), ticket (0x0a) and the jump-token text (0x17, the JSON
//            {"action":"to","to":<page>,...} or a plain address); answers 0 with a token (0x11)
//            and the retailer pages' sign-in address (0x17)
//   (2, 12)  web back-to-app login: a jump key (0x11) of a live jump token signs its account in
//   (3, 2)   ticket refresh: pin and ticket; answers 0 with a new ticket (0x0a) and its intervals
//            (0x0e); the old ticket stays valid until it expires or the line is logged out
//   (3, 3)   logout: revokes the ticket sent and every ticket refreshed from the same login
//
// A ticket that is unknown, revoked or not the pin's answers 11; an expired one 12. Password
// logins pass `gateLogin` before their password is checked: a forced status, too many attempts
// (18), a limit time (8), then the captcha (6 when none was answered, 7 for a wrong answer, each
// with a new key and picture).

#include "backend/account/AccountCommands.h"
#include "backend/account/AccountStore.h"
#include "backend/core/TicketStore.h"

#include <memory>
#include <optional>
#include <string>

namespace backend {

struct AccountSecurity;
struct BackendContext;

namespace AccountStatus {
inline constexpr uint8_t kCaptchaExpired = 5;
inline constexpr uint8_t kCaptchaNeeded = 6;
inline constexpr uint8_t kCaptchaWrong = 7;
inline constexpr uint8_t kLimitTime = 8;
inline constexpr uint8_t kTicketInvalid = 11;
inline constexpr uint8_t kTicketExpired = 12;
inline constexpr uint8_t kTooFast = 18;
inline constexpr uint8_t kRisk = 128;
} // namespace AccountStatus

class AccountSessionCommands {
public:
    AccountSessionCommands(std::shared_ptr<BackendContext> context, std::shared_ptr<AccountSecurity> security,
        std::shared_ptr<AccountTicketLifetimes> lifetimes);

    // The commands above; nothing for any other pair.
    std::optional<AccountAnswer> run(const KPLoginDecodedRequest& request) const;
    // The rules before a password is checked; an answer when they refuse the login.
    std::optional<AccountAnswer> gateLogin(const KPLoginDecodedRequest& request, const std::string& name) const;
    void loginFailed(const std::string& name) const;
    // The success answer of a login: a new ticket of the current lifetimes, the pin, the intervals.
    AccountAnswer loginAnswer(int32_t seq, const Account& account, const std::string& name) const;

    struct SignedIn {
        Account account;
        Ticket ticket;
    };
    // The signed-in account of a request's pin and ticket, or the refusal to answer (11 for a
    // ticket that is unknown, revoked or not the pin's, 12 for an expired one).
    std::optional<SignedIn> signedIn(const KPLoginDecodedRequest& request, AccountAnswer& refusal) const;

    // A refusal of `status` carrying a new captcha key and picture issued for `name`.
    AccountAnswer captchaAnswer(int32_t seq, uint8_t status, const std::string& name, const std::string& text) const;

private:
    AccountAnswer captchaRefresh(const KPLoginDecodedRequest& request) const;
    AccountAnswer jumpToken(const KPLoginDecodedRequest& request) const;
    AccountAnswer backToApp(const KPLoginDecodedRequest& request) const;
    AccountAnswer refreshTicket(const KPLoginDecodedRequest& request) const;
    AccountAnswer logout(const KPLoginDecodedRequest& request) const;
    AccountAnswer forcedAnswer(int32_t seq, uint8_t status, const std::string& name,
        const std::optional<std::string>& text) const;

    std::shared_ptr<BackendContext> context_;
    std::shared_ptr<AccountSecurity> security_;
    std::shared_ptr<AccountTicketLifetimes> lifetimes_;
};

} // namespace backend
