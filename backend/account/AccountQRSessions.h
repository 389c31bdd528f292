#pragma once

// QR-code logins of a computer, as the account service keeps them: the computer opens a session
// and shows its address ("http://qr.account.fieldlark.test/p?k=<key>") as a QR code; a signed-in
// phone reports the scan, then confirms or cancels. A confirmed session hands the computer the
// phone's account, pin and a new ticket of its own. A session that is neither confirmed nor
// canceled expires 120 s after it was opened, by the server clock; a confirmed or canceled one
// is used. A back-end reset forgets every session. Thread-safe.

#include "backend/core/BoundedRecords.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace backend {

class ServerClock;

class AccountQRSessions {
public:
    enum class State { Waiting, Scanned, Confirmed, Canceled };
    enum class Outcome { Done, UnknownKey, Expired, Used, NotScanned };
    // What the computer receives once the phone confirms.
    struct Login {
        std::string account;
        std::string pin;
        std::string tgt;
    };

    static constexpr int64_t kLifetimeMs = 120 * 1000;
    static constexpr char kAddressPrefix[] = "http://qr.account.fieldlark.test/p?k=";

    explicit AccountQRSessions(std::shared_ptr<ServerClock> clock)
        : clock_(std::move(clock))
    {
    }

    // A new waiting session's key; nothing when no random bytes could be drawn.
    std::optional<std::string> open();
    Outcome scan(const std::string& key);
    // Whether a confirmation would be taken now (the session is scanned and live).
    Outcome checkConfirmable(const std::string& key) const;
    Outcome confirm(const std::string& key, Login login);
    Outcome cancel(const std::string& key);
    // The session's state ("waiting", "scanned", "confirmed", "canceled", "expired") and, once
    // confirmed, the login; nothing for an unknown key.
    std::optional<nlohmann::json> stateJson(const std::string& key) const;
    void reset();

private:
    struct Session {
        State state = State::Waiting;
        int64_t openedAtMs = 0;
        Login login;
    };

    // The outcome for a session that must be live; Done when it is.
    Outcome liveLocked(const std::string& key) const;
    // Moves a live session to `state`.
    Outcome moveLive(const std::string& key, State state);

    std::shared_ptr<ServerClock> clock_;
    mutable std::mutex mutex_;
    // Opened by anyone who asks for a QR code, so bounded; a session stays an hour (shown as
    // expired after its lifetime), the oldest going first past the count.
    static constexpr size_t kMaxSessions = 10000;
    static constexpr int64_t kKeptForMs = 60 * 60 * 1000;
    BoundedRecords<std::string, Session> sessions_ { kMaxSessions, kKeptForMs };
};

} // namespace backend
