#pragma once

// The account service's captchas: a key handed to the client with a small PNG picture of four
// digits, and the digits it expects back. A key is answered once: a right answer consumes it, a
// wrong one too (the service then hands out a new key). Keys live ten minutes by the server clock.
//
// A refresh replaces a key by a new one of the same account, and counts: more than five refreshes
// of one chain of keys within a minute are refused as too fast. Thread-safe.

#include "backend/core/BoundedRecords.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace backend {

class ServerClock;

class AccountCaptcha {
public:
    struct Issue {
        std::string key;
        std::string picture; // PNG bytes
    };
    enum class Check { Right, Wrong, Unknown };
    enum class Refresh { Issued, Unknown, TooFast };
    struct Refreshed {
        Refresh outcome = Refresh::Unknown;
        Issue issue;
    };

    static constexpr int64_t kLifetimeMs = 10 * 60 * 1000;
    static constexpr int kMaxRefreshes = 5;
    static constexpr int64_t kRefreshWindowMs = 60 * 1000;
    static constexpr size_t kDigits = 4;

    explicit AccountCaptcha(std::shared_ptr<ServerClock> clock)
        : clock_(std::move(clock))
    {
    }

    // A new key for `account` (which may be empty: a captcha not yet tied to an account).
    std::optional<Issue> issue(const std::string& account);
    // Checks and consumes the key. A key issued for another account is Wrong.
    Check check(const std::string& key, const std::string& answer, const std::string& account);
    Refreshed refresh(const std::string& key);
    // What the key expects, for the control port; nothing for an unknown or expired key.
    std::optional<std::string> answerFor(const std::string& key) const;
    void reset();

    // The picture of a text of digits: grey, 3x scaled 5x7 glyphs with a little noise.
    static std::optional<std::string> picture(const std::string& digits);

private:
    struct Entry {
        std::string answer;
        std::string account;
        int64_t issuedAtMs = 0;
        int64_t chainStartMs = 0;
        int refreshes = 0;
    };

    std::optional<Issue> issueLocked(const std::string& account, int64_t chainStartMs, int refreshes);

    std::shared_ptr<ServerClock> clock_;
    mutable std::mutex mutex_;
    // Issued to whoever asks, so bounded: the oldest go first past the count.
    static constexpr size_t kMaxKeys = 20000;
    BoundedRecords<std::string, Entry> keys_ { kMaxKeys, kLifetimeMs };
};

} // namespace backend
