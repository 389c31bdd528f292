#include "backend/account/AccountPhoneCodes.h"

#include "backend/account/AccountRandom.h"
#include "backend/core/ServerClock.h"

#include <algorithm>

namespace backend {
namespace {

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

int64_t smsSecondsUp(int64_t ms) { return (ms + 999) / 1000; }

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
    return "register";
}

nlohmann::json AccountPhoneCodes::Sms::toJson() const
{
    return { { "phone", phone }, { "kind", kindName(kind) }, { "text", text }, { "code", code },
        { "sentAtMs", sentAtMs } };
}

std::optional<AccountPhoneCodes::Sent> AccountPhoneCodes::send(const std::string& phone, Kind kind)
{
    const auto code = AccountRandom::digits(kCodeDigits);
    if (!code)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    Sent sent;
    const auto found = live_.find({ phone, kind });
    if (found != live_.end() && now - found->second.sentAtMs < kResendGapMs) {
        sent.limitSeconds = smsSecondsUp(found->second.sentAtMs + kResendGapMs - now);
        sent.expireSeconds = std::max<int64_t>(0, smsSecondsUp(found->second.sentAtMs + kCodeLifetimeMs - now));
        return sent;
    }
    live_[{ phone, kind }] = Live { *code, now };
    outbox_.push_back(Sms { phone, kind, smsText(kind, *code), *code, now });
    sent.sent = true;
    sent.expireSeconds = kCodeLifetimeMs / 1000;
    return sent;
}

int64_t AccountPhoneCodes::limitSecondsLeft(const std::string& phone, Kind kind) const
{
    std::lock_guard lock(mutex_);
    const auto found = live_.find({ phone, kind });
    if (found == live_.end())
        return 0;
    return std::max<int64_t>(0, smsSecondsUp(found->second.sentAtMs + kResendGapMs - clock_->nowMs()));
}

std::optional<AccountPhoneCodes::Kind> AccountPhoneCodes::consume(const std::string& phone,
    const std::vector<Kind>& kinds, const std::string& code)
{
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    for (Kind kind : kinds) {
        const auto found = live_.find({ phone, kind });
        if (found == live_.end() || found->second.code.empty() || now - found->second.sentAtMs > kCodeLifetimeMs)
            continue;
        if (found->second.code != code)
            continue;
        // Used once: the entry stays, for the 60 s between SMS, with no code left to match.
        found->second.code.clear();
        return kind;
    }
    return std::nullopt;
}

void AccountPhoneCodes::markVerified(const std::string& phone)
{
    std::lock_guard lock(mutex_);
    verifiedAtMs_[phone] = clock_->nowMs();
}

bool AccountPhoneCodes::takeVerified(const std::string& phone)
{
    std::lock_guard lock(mutex_);
    const auto found = verifiedAtMs_.find(phone);
    if (found == verifiedAtMs_.end())
        return false;
    const bool fresh = clock_->nowMs() - found->second <= kVerifiedForMs;
    verifiedAtMs_.erase(found);
    return fresh;
}

bool AccountPhoneCodes::recordDeviceRequest(const std::string& guid)
{
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    auto& requests = deviceRequestsMs_[guid];
    while (!requests.empty() && now - requests.front() >= kCaptchaWindowMs)
        requests.pop_front();
    const bool due = captchaForced_ || requests.size() >= kRequestsBeforeCaptcha;
    requests.push_back(now);
    return due;
}

int64_t AccountPhoneCodes::captchaSecondsLeft(const std::string& guid) const
{
    std::lock_guard lock(mutex_);
    const auto found = deviceRequestsMs_.find(guid);
    if (found == deviceRequestsMs_.end() || found->second.size() < kRequestsBeforeCaptcha)
        return 0;
    // The captcha stays due until the oldest of the last three requests leaves the window.
    const int64_t oldest = found->second[found->second.size() - kRequestsBeforeCaptcha];
    return std::max<int64_t>(0, smsSecondsUp(oldest + kCaptchaWindowMs - clock_->nowMs()));
}

void AccountPhoneCodes::setCaptchaForced(bool forced)
{
    std::lock_guard lock(mutex_);
    captchaForced_ = forced;
}

std::vector<AccountPhoneCodes::Sms> AccountPhoneCodes::outbox(const std::optional<std::string>& phone) const
{
    std::lock_guard lock(mutex_);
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
    captchaForced_ = false;
}

} // namespace backend
