#pragma once

// What the account service keeps in memory for its phone operations:
//
//   the SMS outbox   every SMS it "sent" (number, kind, text, code, time), for the control port;
//                    a number cannot be sent a second SMS of one kind within 60 s
//   live codes       the 6-digit password or code of the last SMS of each kind to a number,
//                    valid 5 minutes and good for one use; five wrong guesses burn it
//   wrong guesses    per number and per device over the last hour; past the limit every guess
//                    is refused, the right one too, until the oldest leaves the hour
//   verifications    a number whose reset code was verified may set its password once within
//                    10 minutes
//   device captchas  after three phone requests of one device (its GUID) within a minute, or
//                    while forced through the control port, the captcha questions answer that a
//                    captcha is due
//
// Every record is bounded in count and age (the oldest dropped first), so made-up numbers and
// devices cannot grow it. Times are the server clock's. A back-end reset empties it. Thread-safe.

#include <nlohmann/json.hpp>

#include "backend/core/BoundedRecords.h"
#include <cstdint>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace backend {

class ServerClock;

class AccountPhoneCodes {
public:
    enum class Kind { Register, Reset, Unbind };
    struct Sms {
        std::string phone;
        Kind kind = Kind::Register;
        std::string text;
        std::string code;
        int64_t sentAtMs = 0;

        nlohmann::json toJson() const;
    };
    struct Sent {
        // Set when the SMS went out; otherwise the last one is too recent.
        bool sent = false;
        // Seconds the live code has left.
        int64_t expireSeconds = 0;
        // When refused: seconds until another SMS of the kind may go out.
        int64_t limitSeconds = 0;
    };
    // A guess at a live code.
    struct Guess {
        // The kind of the code it matched and used up; nothing when it matched none.
        std::optional<Kind> kind;
        // When the number or the device guessed wrong too often: seconds until a guess counts again.
        int64_t limitSeconds = 0;
    };

    static constexpr int64_t kResendGapMs = 60 * 1000;
    static constexpr int64_t kCodeLifetimeMs = 5 * 60 * 1000;
    static constexpr int64_t kVerifiedForMs = 10 * 60 * 1000;
    static constexpr int64_t kCaptchaWindowMs = 60 * 1000;
    static constexpr size_t kRequestsBeforeCaptcha = 3;
    static constexpr size_t kCodeDigits = 6;
    static constexpr int kWrongGuessesPerCode = 5;
    static constexpr int64_t kGuessWindowMs = 60 * 60 * 1000;
    static constexpr size_t kWrongGuessesPerNumber = 10;
    static constexpr size_t kWrongGuessesPerDevice = 30;
    // Numbers and devices remembered at once, and SMS kept for the control port.
    static constexpr size_t kMaxRecords = 20000;
    static constexpr size_t kMaxOutbox = 2000;

    explicit AccountPhoneCodes(std::shared_ptr<ServerClock> clock);

    // Sends an SMS of `kind` with a new code unless one of that kind went to the number less
    // than 60 s ago; nothing when no code could be drawn.
    std::optional<Sent> send(const std::string& phone, Kind kind);
    // Seconds until another SMS of `kind` may go to the number; 0 when one may go now.
    int64_t limitSecondsLeft(const std::string& phone, Kind kind) const;
    // Consumes the number's live code of one of `kinds` that equals `code`, unless the number or
    // the device (its GUID) guessed wrong too often within the hour. A wrong guess counts against
    // the number, the device and every live code of `kinds`.
    Guess consume(const std::string& phone, const std::string& guid, const std::vector<Kind>& kinds,
        const std::string& code);
    void markVerified(const std::string& phone);
    // Whether the number was verified within 10 minutes; the verification is used up.
    bool takeVerified(const std::string& phone);

    // Counts a phone request of the device; answers whether a captcha was due for it.
    bool recordDeviceRequest(const std::string& guid);
    // Seconds until the device's requests of the last minute no longer make a captcha due.
    int64_t captchaSecondsLeft(const std::string& guid) const;
    void setCaptchaForced(bool forced);

    std::vector<Sms> outbox(const std::optional<std::string>& phone) const;
    void reset();

    static const char* kindName(Kind kind);

private:
    struct Live {
        std::string code;
        int64_t sentAtMs = 0;
        int wrongGuesses = 0;
    };
    using Times = std::deque<int64_t>;

    std::shared_ptr<ServerClock> clock_;
    mutable std::mutex mutex_;
    std::deque<Sms> outbox_;
    BoundedRecords<std::pair<std::string, Kind>, Live> live_;
    BoundedRecords<std::string, int64_t> verifiedAtMs_;
    BoundedRecords<std::string, Times> deviceRequestsMs_;
    BoundedRecords<std::string, Times> wrongByNumber_;
    BoundedRecords<std::string, Times> wrongByDevice_;
    bool captchaForced_ = false;
};

} // namespace backend
