/*
 * Keeps the account service's phone-verification state behind one mutex: live SMS codes per number
 * and kind, the outbox, reset verifications, per-device request times for captchas, and per-number
 * and per-device wrong-guess times. Each record set is a BoundedRecords read with find, or created
 * with touch, at the current server-clock time. send draws a code and makes it live, and consume
 * matches a guess only after checking the hour's wrong-guess limits. markVerified and takeVerified
 * carry a verified reset code over to a later password change. reset empties every record and
 * clears the forced-captcha flag.
 */
#include "backend/account/AccountPhoneCodes.h"

#include "backend/account/AccountRandom.h"
#include "backend/core/ServerClock.h"

#include <algorithm>

namespace backend {
namespace {

// The final return only runs for a value outside the enum, and then the text is the bare code.
std::string smsText(AccountPhoneCodes::Kind kind, const std::string& code)
{
    switch (kind) {
    case AccountPhoneCodes::Kind::Register:
        return "您的注册密码为" + code + "，5分钟内有效，请勿告诉他人。";
    case AccountPhoneCodes::Kind::Reset:
        return "您正在找回密码，验证码为" + code + "，5分钟内有效。";
    case AccountPhoneCodes::Kind::Unbind:
        return "您正在解除手机绑定，验证码为" + code + "，5分钟内有效。";
    }
    return code;
}

// Rounds milliseconds up so that a wait never reads as 0 while time is left: 1 gives 1, 1000 gives
// 1, 1001 gives 2. Non-positive inputs give 0 or less, which callers clamp.
int64_t smsSecondsUp(int64_t ms) { return (ms + 999) / 1000; }

// Drops the times that left the window, and answers the seconds until one more may come when
// `limit` of them are in it (0 when one may come now).
int64_t secondsOverLimit(std::deque<int64_t>& times, int64_t now, int64_t windowMs, size_t limit)
{
    // Times are pushed in order, so popping from the front until one is inside the window leaves
    // exactly the window's entries.
    while (!times.empty() && now - times.front() >= windowMs)
        times.pop_front();
    if (times.size() < limit)
        return 0;
    // With limit L, the entry L-th from the end is the one whose leaving brings the count below L.
    // Example: window 3600000, that entry at 1000, now 3000000: 601000 ms, so 601 s. The max with
    // 1 keeps a refusal from reporting 0.
    return std::max<int64_t>(1, smsSecondsUp(times[times.size() - limit] + windowMs - now));
}

} // namespace

const char* AccountPhoneCodes::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Register:
        return "register";
    case Kind::Reset:
        return "reset";
    case Kind::Unbind:
        return "unbind";
    }
    // This fallback is reached only by a value outside the enum.
    return "register";
}

// Every record set shares the count bound, and each gets the lifetime that matters to it.
AccountPhoneCodes::AccountPhoneCodes(std::shared_ptr<ServerClock> clock)
    : clock_(std::move(clock))
    , live_(kMaxRecords, kCodeLifetimeMs)
    , verifiedAtMs_(kMaxRecords, kVerifiedForMs)
    , deviceRequestsMs_(kMaxRecords, kCaptchaWindowMs)
    , wrongByNumber_(kMaxRecords, kGuessWindowMs)
    , wrongByDevice_(kMaxRecords, kGuessWindowMs)
{
}

nlohmann::json AccountPhoneCodes::Sms::toJson() const
{
    return { { "phone", phone }, { "kind", kindName(kind) }, { "text", text }, { "code", code },
        { "sentAtMs", sentAtMs } };
}

std::optional<AccountPhoneCodes::Sent> AccountPhoneCodes::send(const std::string& phone, Kind kind)
{
    // The code is drawn before the lock is taken. If the random source fails, nothing is recorded.
    const auto code = AccountRandom::digits(kCodeDigits);
    if (!code)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    Sent sent;
    const Live* found = live_.find({ phone, kind }, now);
    // A code of the same kind sent under 60 s ago stays live and untouched. Example: sent at
    // 10000, now 25500: limit 44500 ms, so 45 s; expiry 284500 ms, so 285 s.
    if (found && now - found->sentAtMs < kResendGapMs) {
        sent.limitSeconds = smsSecondsUp(found->sentAtMs + kResendGapMs - now);
        sent.expireSeconds = std::max<int64_t>(0, smsSecondsUp(found->sentAtMs + kCodeLifetimeMs - now));
        return sent;
    }
    // A fresh Live replaces any earlier entry for this number and kind and resets its wrong-guess
    // count, so only the newest code can match.
    live_.touch({ phone, kind }, now) = Live { *code, now, 0 };
    outbox_.push_back(Sms { phone, kind, smsText(kind, *code), *code, now });
    // Only the newest kMaxOutbox SMS are kept.
    while (outbox_.size() > kMaxOutbox)
        outbox_.pop_front();
    sent.sent = true;
    sent.expireSeconds = kCodeLifetimeMs / 1000;
    return sent;
}

int64_t AccountPhoneCodes::limitSecondsLeft(const std::string& phone, Kind kind) const
{
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    const Live* found = live_.find({ phone, kind }, now);
    if (!found)
        return 0;
    // With no entry, or one more than 60 s old, the answer is 0.
    return std::max<int64_t>(0, smsSecondsUp(found->sentAtMs + kResendGapMs - now));
}

AccountPhoneCodes::Guess AccountPhoneCodes::consume(const std::string& phone, const std::string& guid,
    const std::vector<Kind>& kinds, const std::string& code)
{
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    Guess guess;
    // The limits are asked before the codes, so that once they hold even the right code is refused:
    // otherwise guessing on would still tell the right code when it came.
    Times* byNumber = wrongByNumber_.find(phone, now);
    Times* byDevice = wrongByDevice_.find(guid, now);
    // Uses find and not touch, so checking the limits creates no record for a number or device
    // that has never guessed wrong.
    const int64_t numberWait = byNumber ? secondsOverLimit(*byNumber, now, kGuessWindowMs, kWrongGuessesPerNumber) : 0;
    const int64_t deviceWait = byDevice ? secondsOverLimit(*byDevice, now, kGuessWindowMs, kWrongGuessesPerDevice) : 0;
    // The longer wait wins, since either limit alone blocks the guess.
    guess.limitSeconds = std::max(numberWait, deviceWait);
    if (guess.limitSeconds > 0)
        return guess;
    std::vector<Live*> guessed;
    for (Kind kind : kinds) {
        Live* live = live_.find({ phone, kind }, now);
        // Skips a kind with no entry, a code already used or burnt (cleared to empty), or one past
        // its 5 minutes. The empty check also keeps an empty guess from matching a used code.
        if (!live || live->code.empty() || now - live->sentAtMs > kCodeLifetimeMs)
            continue;
        if (live->code == code) {
            // Used once: the entry stays, for the 60 s between SMS, with no code left to match.
            live->code.clear();
            guess.kind = kind;
            return guess;
        }
        // Every live code that did not match is collected, so a wrong guess is charged to each
        // kind tried.
        guessed.push_back(live);
    }
    // The fifth wrong guess against a code clears it: the count goes 0 to 5 and reaches
    // kWrongGuessesPerCode. After that even the right code fails until a new SMS is sent.
    for (Live* live : guessed)
        if (++live->wrongGuesses >= kWrongGuessesPerCode)
            live->code.clear();
    // Charged through touch, which creates the record, even when no code was live at all.
    wrongByNumber_.touch(phone, now).push_back(now);
    wrongByDevice_.touch(guid, now).push_back(now);
    return guess;
}

void AccountPhoneCodes::markVerified(const std::string& phone)
{
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    // Overwrites any earlier verification, which restarts its 10 minutes.
    verifiedAtMs_.touch(phone, now) = now;
}

bool AccountPhoneCodes::takeVerified(const std::string& phone)
{
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    const int64_t* found = verifiedAtMs_.find(phone, now);
    // The record is erased whether fresh or stale, so one verification allows one password change
    // and a repeat call answers false.
    const bool fresh = found && now - *found <= kVerifiedForMs;
    verifiedAtMs_.erase(phone);
    return fresh;
}

bool AccountPhoneCodes::recordDeviceRequest(const std::string& guid)
{
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    auto& requests = deviceRequestsMs_.touch(guid, now);
    while (!requests.empty() && now - requests.front() >= kCaptchaWindowMs)
        requests.pop_front();
    // Counted before this request is appended: three requests within a minute pass and the fourth
    // finds a captcha due. While forced, every request is due, and its time is still recorded.
    const bool due = captchaForced_ || requests.size() >= kRequestsBeforeCaptcha;
    requests.push_back(now);
    // Only the last few times decide; older ones would only grow the record.
    while (requests.size() > kRequestsBeforeCaptcha)
        requests.pop_front();
    return due;
}

int64_t AccountPhoneCodes::captchaSecondsLeft(const std::string& guid) const
{
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    const Times* found = deviceRequestsMs_.find(guid, now);
    if (!found || found->size() < kRequestsBeforeCaptcha)
        return 0;
    // The captcha stays due until the oldest of the last three requests leaves the window.
    const int64_t oldest = (*found)[found->size() - kRequestsBeforeCaptcha];
    // Example: requests at 1000, 20000 and 50000, now 55000. The oldest of the three gives 6000
    // ms, so 6 s.
    return std::max<int64_t>(0, smsSecondsUp(oldest + kCaptchaWindowMs - now));
}

void AccountPhoneCodes::setCaptchaForced(bool forced)
{
    std::lock_guard lock(mutex_);
    captchaForced_ = forced;
}

std::vector<AccountPhoneCodes::Sms> AccountPhoneCodes::outbox(const std::optional<std::string>& phone) const
{
    std::lock_guard lock(mutex_);
    // Matching SMS are copied under the lock, oldest first, so callers hold no reference into the
    // deque.
    std::vector<Sms> list;
    for (const auto& sms : outbox_)
        if (!phone || sms.phone == *phone)
            list.push_back(sms);
    return list;
}

void AccountPhoneCodes::reset()
{
    std::lock_guard lock(mutex_);
    outbox_.clear();
    live_.clear();
    verifiedAtMs_.clear();
    deviceRequestsMs_.clear();
    wrongByNumber_.clear();
    wrongByDevice_.clear();
    captchaForced_ = false;
}

} // namespace backend
