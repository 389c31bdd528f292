#pragma once

// The account service's rules around a password login, per account, and what the control port
// may force on them:
//
//   captcha       after `captchaAfterFailures` wrong passwords in a row (3 unless set), or while
//                 forced for the account, a login must carry a right captcha answer
//   limit time    after `limitAfterFailures` wrong passwords in a row (10 unless set), logins of
//                 the account are refused for `limitSeconds` (status 8 with the seconds left)
//   too fast      more than `maxAttemptsPerMinute` login attempts of one account within a minute
//                 are refused (status 18)
//   forced status the next `count` logins of the account (-1: until cleared) answer this status
//                 with the fields that status carries (captcha, limit time, lock page, risk or
//                 jump token), whatever the password
//   omissions     the next `count` answers of a command pair leave out these TLV types, so that
//                 a client's handling of a short answer can be seen end to end
//
// Counts are kept in memory by the server clock; a back-end reset clears them. Thread-safe.

#include "backend/core/BoundedRecords.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace backend {

class ServerClock;

class AccountPolicy {
public:
    struct Settings {
        int captchaAfterFailures = 3;
        int limitAfterFailures = 10;
        int64_t limitSeconds = 600;
        int maxAttemptsPerMinute = 30;
    };
    struct Forced {
        uint8_t status = 0;
        int64_t remaining = -1;
        std::optional<std::string> errorMessage;
    };
    struct Omission {
        int16_t mainCmd = 0;
        int16_t subCmd = 0;
        std::vector<int16_t> types;
        int64_t remaining = 1;
    };

    explicit AccountPolicy(std::shared_ptr<ServerClock> clock)
        : clock_(std::move(clock))
    {
    }

    Settings settings() const;
    void setSettings(Settings settings);

    // A login attempt of the account: counts it; true when it comes too fast.
    bool attemptTooFast(const std::string& account);
    // The seconds left of a limit on the account; 0 when it may log in.
    int64_t limitSecondsLeft(const std::string& account) const;
    bool needsCaptcha(const std::string& account) const;
    void recordFailure(const std::string& account);
    void recordSuccess(const std::string& account);

    void setCaptchaForced(const std::string& account, bool forced);
    void forceStatus(const std::string& account, Forced forced);
    void clearForcedStatus(const std::string& account);
    // The forced status for the account's next login, counting it.
    std::optional<Forced> takeForcedStatus(const std::string& account);

    void addOmission(Omission omission);
    // Removes the omitted types of the command's next answer from `types`, counting it.
    void applyOmissions(int16_t mainCmd, int16_t subCmd, std::vector<int16_t>& types);

    nlohmann::json toJson() const;
    void reset();

private:
    static constexpr size_t kMaxRecords = 20000;
    static constexpr int64_t kRecordLifetimeMs = 24LL * 60 * 60 * 1000;

    struct Record {
        int failures = 0;
        int64_t limitedUntilMs = 0;
        std::deque<int64_t> attemptsMs;
    };

    std::shared_ptr<ServerClock> clock_;
    mutable std::mutex mutex_;
    Settings settings_;
    // Per account text; the texts come from whoever logs in, so the records are bounded.
    BoundedRecords<std::string, Record> records_ { kMaxRecords, kRecordLifetimeMs };
    std::set<std::string> captchaForced_;
    std::map<std::string, Forced> forced_;
    std::vector<Omission> omissions_;
};

} // namespace backend
