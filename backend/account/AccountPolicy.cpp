/*
 * Keeps the login rules' state behind one mutex: the settings, per-account records of failures,
 * limit end and attempt times, the forced-captcha set, the forced statuses and the omissions. Each
 * method holds the lock for its whole body, so toJson and reset each see or change one consistent
 * state. Forced statuses and omissions count down on each take or apply and disappear when they
 * reach zero. A negative count is never decremented, so it stays until cleared or reset. Times
 * come from the shared server clock in milliseconds.
 */
#include "backend/account/AccountPolicy.h"

#include "backend/core/ServerClock.h"

#include <algorithm>

namespace backend {
namespace {

// The window over which attemptTooFast counts a login's attempts.
constexpr int64_t kMinuteMs = 60 * 1000;

} // namespace

AccountPolicy::Settings AccountPolicy::settings() const
{
    std::lock_guard lock(mutex_);
    return settings_;
}

void AccountPolicy::setSettings(Settings settings)
{
    std::lock_guard lock(mutex_);
    settings_ = settings;
}

bool AccountPolicy::attemptTooFast(const std::string& account)
{
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    // touch gives the account's record at `now`, creating it for an account not seen before.
    auto& attempts = records_.touch(account, now).attemptsMs;
    // Attempts outside the last minute (or ahead of a clock set back) no longer count.
    while (!attempts.empty() && (now - attempts.front() > kMinuteMs || attempts.front() > now))
        attempts.pop_front();
    attempts.push_back(now);
    // With maxAttemptsPerMinute 30, the 31st attempt within a minute makes the size 31, which is
    // more than 30, so it is too fast. The refused attempt is still counted, so a client that
    // keeps retrying keeps the window full.
    const bool tooFast = static_cast<int>(attempts.size()) > settings_.maxAttemptsPerMinute;
    // Past the limit only the limit's worth of times matter.
    while (attempts.size() > static_cast<size_t>(std::max(settings_.maxAttemptsPerMinute, 0)) + 1)
        attempts.pop_front();
    return tooFast;
}

int64_t AccountPolicy::limitSecondsLeft(const std::string& account) const
{
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    const Record* found = records_.find(account, now);
    if (!found)
        return 0;
    const int64_t leftMs = found->limitedUntilMs - now;
    // Rounds up to whole seconds: 1 ms or 1000 ms left gives 1, and 1001 ms gives 2. A limit that
    // has passed, or was never set (0), gives 0.
    return leftMs > 0 ? (leftMs + 999) / 1000 : 0;
}

bool AccountPolicy::needsCaptcha(const std::string& account) const
{
    std::lock_guard lock(mutex_);
    // A forced captcha needs no record, so it holds even for an account that has never logged in.
    if (captchaForced_.contains(account))
        return true;
    const Record* found = records_.find(account, clock_->nowMs());
    return found && found->failures >= settings_.captchaAfterFailures;
}

void AccountPolicy::recordFailure(const std::string& account)
{
    std::lock_guard lock(mutex_);
    Record& record = records_.touch(account, clock_->nowMs());
    ++record.failures;
    // Every failure at or past the threshold restarts the limit from now. With the defaults, the
    // 10th, 11th and later wrong passwords each start a new 600 s limit.
    if (record.failures >= settings_.limitAfterFailures)
        record.limitedUntilMs = clock_->nowMs() + settings_.limitSeconds * 1000;
}

void AccountPolicy::recordSuccess(const std::string& account)
{
    std::lock_guard lock(mutex_);
    Record& record = records_.touch(account, clock_->nowMs());
    // A success clears both the captcha count and any running limit. The attempt times are kept,
    // so the per-minute count still applies.
    record.failures = 0;
    record.limitedUntilMs = 0;
}

void AccountPolicy::setCaptchaForced(const std::string& account, bool forced)
{
    std::lock_guard lock(mutex_);
    if (forced)
        captchaForced_.insert(account);
    else
        captchaForced_.erase(account);
}

void AccountPolicy::forceStatus(const std::string& account, Forced forced)
{
    std::lock_guard lock(mutex_);
    // Replaces any earlier forced status of the account, including its count.
    forced_[account] = std::move(forced);
}

void AccountPolicy::clearForcedStatus(const std::string& account)
{
    std::lock_guard lock(mutex_);
    forced_.erase(account);
}

std::optional<AccountPolicy::Forced> AccountPolicy::takeForcedStatus(const std::string& account)
{
    std::lock_guard lock(mutex_);
    const auto found = forced_.find(account);
    if (found == forced_.end())
        return std::nullopt;
    // The copy is taken before the decrement. With remaining 1, the status answers this one login
    // and the entry is then gone.
    Forced forced = found->second;
    if (found->second.remaining > 0 && --found->second.remaining == 0)
        forced_.erase(found);
    return forced;
}

void AccountPolicy::addOmission(Omission omission)
{
    std::lock_guard lock(mutex_);
    omissions_.push_back(std::move(omission));
}

void AccountPolicy::applyOmissions(int16_t mainCmd, int16_t subCmd, std::vector<int16_t>& types)
{
    std::lock_guard lock(mutex_);
    // Only the first omission that matches the command pair applies to an answer. Later ones for
    // the same pair wait until it is used up.
    for (auto it = omissions_.begin(); it != omissions_.end(); ++it) {
        if (it->mainCmd != mainCmd || it->subCmd != subCmd)
            continue;
        std::erase_if(types, [&](int16_t type) { return std::ranges::find(it->types, type) != it->types.end(); });
        // The loop returns right after this erase, so the iterator is never advanced past an
        // erased element.
        if (it->remaining > 0 && --it->remaining == 0)
            omissions_.erase(it);
        return;
    }
}

nlohmann::json AccountPolicy::toJson() const
{
    std::lock_guard lock(mutex_);
    nlohmann::json forced = nlohmann::json::object();
    for (const auto& [account, value] : forced_)
        forced[account] = { { "status", value.status }, { "count", value.remaining } };
    nlohmann::json failures = nlohmann::json::object();
    records_.forEach(clock_->nowMs(),
        [&](const std::string& account, const Record& record) { failures[account] = record.failures; });
    return { { "captchaAfterFailures", settings_.captchaAfterFailures },
        { "limitAfterFailures", settings_.limitAfterFailures }, { "limitSeconds", settings_.limitSeconds },
        { "maxAttemptsPerMinute", settings_.maxAttemptsPerMinute }, { "captchaForced", captchaForced_ },
        { "forced", forced }, { "failures", failures }, { "omissions", omissions_.size() } };
}

void AccountPolicy::reset()
{
    std::lock_guard lock(mutex_);
    // Settings return to their defaults: 3, 10, 600 s and 30.
    settings_ = Settings();
    records_.clear();
    captchaForced_.clear();
    forced_.clear();
    omissions_.clear();
}

} // namespace backend
