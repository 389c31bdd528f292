/*
 * Keeps QR-code login sessions in a bounded record store keyed by random hex keys, all behind one
 * mutex. `open` makes a Waiting session stamped with the server clock. Every later change first
 * goes through `liveLocked`, so only a known, unused, unexpired session moves: `scan` and `cancel`
 * through `moveLive`, `confirm` only from Scanned. The order is therefore open, scan, confirm;
 * cancel works from Waiting or Scanned. `stateJson` reports the state, naming an unused session
 * past its lifetime "expired", and `reset` empties the store.
 */
#include "backend/account/AccountQRSessions.h"

#include "backend/account/AccountRandom.h"
#include "backend/core/ServerClock.h"

namespace backend {

std::optional<std::string> AccountQRSessions::open()
{
    // 16 random bytes give a 32-character lower-case key. A failed draw returns nothing before the
    // lock is taken, so the store is untouched.
    const auto key = AccountRandom::hex(16);
    if (!key)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    // The record that `touch` hands back is overwritten as a whole: Waiting, opened now, with an
    // empty login.
    sessions_.touch(*key, now) = Session { State::Waiting, now, {} };
    return key;
}

// Callers must already hold `mutex_`. A used session reports Used whatever its age: one opened at
// 0 and confirmed, then asked about at 130000 ms, gives Used, not Expired.
AccountQRSessions::Outcome AccountQRSessions::liveLocked(const std::string& key) const
{
    const int64_t now = clock_->nowMs();
    const Session* found = sessions_.find(key, now);
    if (!found)
        return Outcome::UnknownKey;
    if (found->state == State::Confirmed || found->state == State::Canceled)
        return Outcome::Used;
    // Strictly greater, so a session is still live exactly 120000 ms after opening and Expired at
    // 120001 ms.
    if (now - found->openedAtMs > kLifetimeMs)
        return Outcome::Expired;
    return Outcome::Done;
}

AccountQRSessions::Outcome AccountQRSessions::moveLive(const std::string& key, State state)
{
    std::lock_guard lock(mutex_);
    const Outcome outcome = liveLocked(key);
    if (outcome == Outcome::Done)
        sessions_.find(key, clock_->nowMs())->state = state;
    return outcome;
}

AccountQRSessions::Outcome AccountQRSessions::scan(const std::string& key) { return moveLive(key, State::Scanned); }

AccountQRSessions::Outcome AccountQRSessions::checkConfirmable(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    const Outcome outcome = liveLocked(key);
    // Read-only: a live session still Waiting gives NotScanned, and nothing changes.
    if (outcome == Outcome::Done && sessions_.find(key, clock_->nowMs())->state != State::Scanned)
        return Outcome::NotScanned;
    return outcome;
}

AccountQRSessions::Outcome AccountQRSessions::confirm(const std::string& key, Login login)
{
    std::lock_guard lock(mutex_);
    Outcome outcome = liveLocked(key);
    if (outcome != Outcome::Done)
        return outcome;
    // Reached only once expiry and use have been ruled out, so those outcomes are reported before
    // NotScanned.
    Session& session = *sessions_.find(key, clock_->nowMs());
    if (session.state != State::Scanned)
        return Outcome::NotScanned;
    session.state = State::Confirmed;
    session.login = std::move(login);
    return Outcome::Done;
}

AccountQRSessions::Outcome AccountQRSessions::cancel(const std::string& key) { return moveLive(key, State::Canceled); }

std::optional<nlohmann::json> AccountQRSessions::stateJson(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    const Session* found = sessions_.find(key, clock_->nowMs());
    if (!found)
        return std::nullopt;
    const Session& session = *found;
    const char* state = "expired";
    // Only an unused session past its lifetime shows as "expired"; a confirmed or canceled one
    // keeps its own name at any age.
    if (liveLocked(key) != Outcome::Expired) {
        switch (session.state) {
        case State::Waiting:
            state = "waiting";
            break;
        case State::Scanned:
            state = "scanned";
            break;
        case State::Confirmed:
            state = "confirmed";
            break;
        case State::Canceled:
            state = "canceled";
            break;
        }
    }
    nlohmann::json json = { { "key", key }, { "state", state }, { "openedAtMs", session.openedAtMs } };
    // Keyed on the stored state, so a confirmed session always carries account, pin and tgt, even
    // though its reported state is never "expired".
    if (session.state == State::Confirmed)
        json.update(
            { { "account", session.login.account }, { "pin", session.login.pin }, { "tgt", session.login.tgt } });
    return json;
}

void AccountQRSessions::reset()
{
    std::lock_guard lock(mutex_);
    sessions_.clear();
}

} // namespace backend
