#pragma once

// Login tickets: random bytes issued to one account, sent back by the application in the "tgt"
// header as URL-safe Base64 without padding (and once more as "wsKey"). The control port issues
// them today; the account service issues the same rows after a password login.
//
// A ticket is valid from its creation until `expiredIntervalS` seconds have passed (strictly
// more counts as expired, by the server clock); after `refreshIntervalS` the client should ask
// for a new one. A revoked ticket is unknown to every service.

#include "backend/core/BackendError.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace backend {

class Database;
class ServerClock;

struct Ticket {
    int64_t id = 0;
    int64_t accountId = 0;
    std::string bytes;
    int64_t createdAtMs = 0;
    int64_t refreshIntervalS = 0;
    int64_t expiredIntervalS = 0;
    bool revoked = false;
    std::string issuedBy;

    // The header form of the bytes.
    std::string tgt() const;
    bool isExpiredAt(int64_t nowMs) const;
    bool needsRefreshAt(int64_t nowMs) const;
};

class TicketStore {
public:
    static constexpr int64_t kDefaultExpiredIntervalS = 7 * 24 * 3600;
    static constexpr int64_t kDefaultRefreshIntervalS = 24 * 3600;
    static constexpr size_t kTicketBytes = 32;

    TicketStore(std::shared_ptr<Database> db, std::shared_ptr<ServerClock> clock)
        : db_(std::move(db))
        , clock_(std::move(clock))
    {
    }

    BackendResult<Ticket> issue(int64_t accountId, const std::string& issuedBy,
        int64_t expiredIntervalS = kDefaultExpiredIntervalS, int64_t refreshIntervalS = kDefaultRefreshIntervalS);
    // Finds a ticket by the text of the "tgt" header; nothing when the text does not decode or
    // no ticket has those bytes. Expiry is the caller's judgement (see `isExpiredAt`).
    BackendResult<std::optional<Ticket>> findByTgt(const std::string& tgt) const;
    BackendResult<std::optional<Ticket>> findByBytes(const std::string& bytes) const;
    BackendResult<int> revokeAllOf(int64_t accountId);
    BackendResult<int> revoke(int64_t ticketId);

private:
    std::shared_ptr<Database> db_;
    std::shared_ptr<ServerClock> clock_;
};

} // namespace backend
