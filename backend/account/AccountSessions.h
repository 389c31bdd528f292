#pragma once

// What the account service keeps in memory about signed-in sessions beyond the ticket rows: the
// jump tokens it issued for the retailer's pages, and which tickets descend from one login
// through refreshes (so that a logout gives up the whole line, not just the last ticket). Also
// the address of the retailer pages, known once their listener is bound. Thread-safe; a back-end
// reset empties it.
//
// A jump token is a bearer credential, so it is kept short: it stays valid for five minutes by the
// server clock, opens only the page it was issued for and that page once, gives at most one
// back-to-app ticket, and dies with the logout that gives up the ticket it was issued under.
// At most `kMaxJumpTokens` live at once, the oldest dropped first.

#include "backend/core/BoundedRecords.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace backend {

class AccountCaptcha;
class AccountPhoneCodes;
class AccountPolicy;
class AccountQRSessions;
class AccountSocial;
class ServerClock;

class AccountSessions {
public:
    struct JumpToken {
        int64_t accountId = 0;
        std::string pin;
        int16_t appId = 0;
        std::string target;
        // The ticket the token was issued under.
        int64_t ticketId = 0;
        int64_t issuedAtMs = 0;
        bool pageLoaded = false;
        bool ticketGiven = false;
    };
    // What a key is being used for; each use is granted once.
    enum class JumpUse { Redirect, PageLoad, BackToApp };

    // The parts of a jump key (`kpmpkey`): URL-safe unpadded Base64 of the pin's length and bytes,
    // the application id and the token's length and bytes, big-endian.
    struct JumpKey {
        std::string pin;
        int16_t appId = 0;
        std::string token;
    };
    // Nothing for a text that is not such a key, exactly (no byte left over).
    static std::optional<JumpKey> decodeJumpKey(const std::string& text);
    // The live token that a key names, when the key's pin and application id are the token's and
    // the token still grants `use`, which it then has used up (a redirect uses nothing).
    std::optional<JumpToken> verifyJumpKey(const std::string& text, JumpUse use);

    static constexpr int64_t kJumpTokenLifetimeMs = 5 * 60 * 1000;
    static constexpr size_t kJumpTokenBytes = 24;
    static constexpr size_t kMaxJumpTokens = 20000;
    static constexpr size_t kMaxTicketLines = 50000;
    // A line of refreshed tickets is forgotten once no ticket of it can still be refreshed.
    static constexpr int64_t kTicketLineLifetimeMs = 30LL * 24 * 60 * 60 * 1000;

    explicit AccountSessions(std::shared_ptr<ServerClock> clock);

    // The token's bytes; nothing when no random bytes could be drawn.
    std::optional<std::string> issueJumpToken(JumpToken token);
    // Every jump token issued under one of `ticketIds` is gone.
    void dropJumpTokensOf(const std::vector<int64_t>& ticketIds);

    void recordRefresh(int64_t oldTicketId, int64_t newTicketId);
    // Every ticket of the line that `ticketId` belongs to, itself included.
    std::vector<int64_t> lineOf(int64_t ticketId) const;

    void setPagesBase(std::string base);
    // The public address of the retailer pages (see PublicUrl.h).
    std::string pagesBase() const;

    void reset();

private:
    std::shared_ptr<ServerClock> clock_;
    mutable std::mutex mutex_;
    BoundedRecords<std::string, JumpToken> jumpTokens_;
    // Ticket id to the id of the first ticket of its line.
    BoundedRecords<int64_t, int64_t> lineRoot_;
    std::string pagesBase_;
};

// The account service's state besides its database: captchas, login rules, sessions, SMS codes,
// social identities and QR-code logins.
struct AccountSecurity {
    std::shared_ptr<AccountCaptcha> captcha;
    std::shared_ptr<AccountPolicy> policy;
    std::shared_ptr<AccountSessions> sessions;
    std::shared_ptr<AccountPhoneCodes> phone;
    std::shared_ptr<AccountSocial> social;
    std::shared_ptr<AccountQRSessions> qr;

    static std::shared_ptr<AccountSecurity> create(std::shared_ptr<ServerClock> clock);
    // Captchas, login rules and sessions back to none; the phone, social and QR-code state stays.
    void resetLoginRules();
    // Everything back to none.
    void reset();
};

} // namespace backend
