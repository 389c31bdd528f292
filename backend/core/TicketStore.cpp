/*
 * Issues, looks up and revokes login tickets in the tickets table through Database::run, and keeps
 * the expiry rules on Ticket itself. A ticket is stored as its raw random bytes, and the header
 * text is their URL-safe Base64 form. findByTgt therefore decodes the text and hands the bytes to
 * findByBytes, which matches the stored blob. Times are milliseconds from the shared clock while
 * intervals are seconds, so intervals are multiplied by 1000 before comparing.
 */
#include "backend/core/TicketStore.h"

#include "backend/core/Database.h"
#include "backend/core/FormDecoding.h"
#include "backend/core/ServerClock.h"

#include <openssl/rand.h>

namespace backend {

std::string Ticket::tgt() const { return FormDecoding::base64UrlEncode(bytes); }

// The comparison is strictly greater: with createdAtMs 0 and expiredIntervalS 604800, nowMs
// 604800000 is still valid and 604800001 is expired.
bool Ticket::isExpiredAt(int64_t nowMs) const { return nowMs - createdAtMs > expiredIntervalS * 1000; }

bool Ticket::needsRefreshAt(int64_t nowMs) const { return nowMs - createdAtMs > refreshIntervalS * 1000; }

BackendResult<Ticket> TicketStore::issue(int64_t accountId, const std::string& issuedBy, int64_t expiredIntervalS,
    int64_t refreshIntervalS)
{
    Ticket ticket;
    ticket.accountId = accountId;
    ticket.bytes.resize(kTicketBytes);
    // Fails before any row is written when OpenSSL cannot supply the 32 bytes.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(ticket.bytes.data()), static_cast<int>(ticket.bytes.size())) != 1)
        return BackendError { "no random bytes for a ticket" };
    ticket.createdAtMs = clock_->nowMs();
    ticket.expiredIntervalS = expiredIntervalS;
    ticket.refreshIntervalS = refreshIntervalS;
    ticket.issuedBy = issuedBy;
    auto id = db_->run([&](SQLite::Database& db) {
        SQLite::Statement q(db,
            "INSERT INTO tickets (account_id, ticket, created_at_ms, "
            "refresh_interval_s, expired_interval_s, issued_by) "
            "VALUES (?,?,?,?,?,?)");
        q.bind(1, ticket.accountId);
        q.bind(2, ticket.bytes.data(), static_cast<int>(ticket.bytes.size()));
        q.bind(3, ticket.createdAtMs);
        q.bind(4, ticket.refreshIntervalS);
        q.bind(5, ticket.expiredIntervalS);
        q.bind(6, ticket.issuedBy);
        q.exec();
        // The new row id becomes Ticket::id of the returned copy.
        return db.getLastInsertRowid();
    });
    if (!id.hasValue())
        return id.error();
    ticket.id = id.value();
    return ticket;
}

BackendResult<std::optional<Ticket>> TicketStore::findByTgt(const std::string& tgt) const
{
    const auto bytes = FormDecoding::base64UrlDecode(tgt);
    // Text that is not valid Base64, or that decodes to nothing, is an empty result rather than an
    // error, so TicketGuard reports it as an unknown ticket.
    if (!bytes || bytes->empty())
        return std::optional<Ticket> {};
    return findByBytes(*bytes);
}

BackendResult<std::optional<Ticket>> TicketStore::findByBytes(const std::string& bytes) const
{
    return db_->run([&](SQLite::Database& db) -> std::optional<Ticket> {
        SQLite::Statement q(db,
            "SELECT id, account_id, ticket, created_at_ms, refresh_interval_s, "
            "expired_interval_s, revoked, issued_by FROM tickets WHERE ticket = ?");
        q.bind(1, bytes.data(), static_cast<int>(bytes.size()));
        // Only the first row with these bytes is read; no row gives an empty optional.
        if (!q.executeStep())
            return std::nullopt;
        Ticket t;
        t.id = q.getColumn(0).getInt64();
        t.accountId = q.getColumn(1).getInt64();
        const auto blob = q.getColumn(2);
        t.bytes.assign(static_cast<const char*>(blob.getBlob()), blob.getBytes());
        t.createdAtMs = q.getColumn(3).getInt64();
        t.refreshIntervalS = q.getColumn(4).getInt64();
        t.expiredIntervalS = q.getColumn(5).getInt64();
        t.revoked = q.getColumn(6).getInt() != 0;
        t.issuedBy = q.getColumn(7).getString();
        return t;
    });
}

BackendResult<int> TicketStore::revokeAllOf(int64_t accountId)
{
    return db_->run([&](SQLite::Database& db) {
        // Already revoked rows are updated again too, so the returned change count covers every
        // ticket of the account, not only live ones.
        SQLite::Statement q(db, "UPDATE tickets SET revoked = 1 WHERE account_id = ?");
        q.bind(1, accountId);
        return q.exec();
    });
}

BackendResult<int> TicketStore::revoke(int64_t ticketId)
{
    return db_->run([&](SQLite::Database& db) {
        SQLite::Statement q(db, "UPDATE tickets SET revoked = 1 WHERE id = ?");
        q.bind(1, ticketId);
        return q.exec();
    });
}

} // namespace backend
