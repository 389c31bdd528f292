#pragma once

// The Natter and KW identities the account service knows, and the short-lived texts of a social
// login: Natter authorisation codes (issued through the control port, as the Natter application
// would hand one to a client; single-use, valid 5 minutes), bind tokens handed to a client whose
// identity is bound to no account (valid 10 minutes), and, once the bind page has bound the
// identity with such a token, the same token as a single-use back-to-app login.
//
// The demo identities (listed in backend/README.md) are there after every reset; bindings made
// since are forgotten by a reset. Times are the server clock's. Thread-safe.

#include "backend/core/BoundedRecords.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace backend {

class ServerClock;

class AccountSocial {
public:
    enum class Provider { Natter, KW };
    struct Identity {
        Provider provider = Provider::Natter;
        std::string openID;
        std::string accessToken;
        // The account name it is bound to; empty when unbound.
        std::string account;
    };
    enum class BindOutcome { Bound, UnknownToken };

    static constexpr int64_t kCodeLifetimeMs = 5 * 60 * 1000;
    static constexpr int64_t kBindTokenLifetimeMs = 10 * 60 * 1000;

    explicit AccountSocial(std::shared_ptr<ServerClock> clock);

    static const std::vector<Identity>& demoIdentities();
    static const char* providerName(Provider provider);

    // A new code for a Natter identity; nothing for an unknown one (or no random bytes).
    std::optional<std::string> issueNatterCode(const std::string& openID);
    // The identity of a live, unused code, using it up.
    std::optional<Identity> redeemNatterCode(const std::string& code);
    // The KW identity with this open id and access token.
    std::optional<Identity> findKW(const std::string& openID, const std::string& accessToken) const;

    std::optional<std::string> issueBindToken(const Identity& identity);
    // Binds the token's identity to `account`, as the bind page does.
    BindOutcome bind(const std::string& token, const std::string& account);
    // The identity that a live token of a finished binding names, using the token up.
    std::optional<Identity> redeemBoundToken(const std::string& token);

    nlohmann::json toJson() const;
    void reset();

private:
    struct Pending {
        std::pair<Provider, std::string> identity;
        int64_t issuedAtMs = 0;
        bool bound = false;
    };

    enum class Redeem { Any, BoundOnly };

    std::optional<Identity> identityLocked(const std::pair<Provider, std::string>& key) const;
    // Takes the live entry `text` of `pending` (one whose binding is done, for BoundOnly) and
    // answers its identity; a taken entry is gone, live or not.
    using PendingRecords = BoundedRecords<std::string, Pending>;
    std::optional<Identity> redeemLocked(PendingRecords& pending, const std::string& text, int64_t lifetimeMs,
        Redeem redeem);

    std::shared_ptr<ServerClock> clock_;
    mutable std::mutex mutex_;
    std::map<std::pair<Provider, std::string>, Identity> identities_;
    // Codes and tokens handed to whoever asks, so bounded: the oldest go first.
    static constexpr size_t kMaxPending = 20000;
    PendingRecords natterCodes_ { kMaxPending, kCodeLifetimeMs };
    PendingRecords bindTokens_ { kMaxPending, kBindTokenLifetimeMs };
};

} // namespace backend
