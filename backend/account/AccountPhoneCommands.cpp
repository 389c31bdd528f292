/*
 * Answers the account service's phone commands (main command 4): register passwords by SMS,
 * registration, reset and unbind codes, setting a password after a reset, and the device captcha
 * questions. run refuses over-long GUIDs and numbers, counts every request against the device's
 * captcha record, then routes on type values 65 to 72. Most handlers find the number's account
 * through registeredAccount, keep SMS state in AccountPhoneCodes and build login or captcha
 * answers through AccountSessions. A reset takes two calls: verifyCode (69) marks the number
 * verified, and setPassword (70) spends that mark within 10 minutes.
 */
#include "backend/account/AccountPhoneCommands.h"

#include "backend/account/AccountCaptcha.h"
#include "backend/account/AccountPhoneCodes.h"
#include "backend/account/AccountSessionCommands.h"
#include "backend/account/AccountSessions.h"
#include "backend/core/BackendContext.h"

#include "login/codec/KPLoginCryptHelper.h"

#include <cctype>

namespace backend {
namespace {

using namespace AccountAnswerValues;

// isPhoneNumber requires exactly these 11 digits. run also uses the count to refuse longer numbers
// before anything is stored about them.
constexpr size_t kPhoneDigits = 11;
// The device GUID of the keychain: 32 hexadecimal characters.
constexpr size_t kGuidLength = 32;
// A digest is 32 hexadecimal characters, the length of an MD5 written in hex.
constexpr size_t kPasswordDigestLength = 32;

const char* const kBadPhoneText = "手机号格式不正确";
const char* const kRegisteredText = "该手机号已注册";
const char* const kNotRegisteredText = "该手机号未注册";
const char* const kTooSoonText = "短信发送过于频繁，请稍后再试";
const char* const kCodeWrongText = "短信验证码错误或已失效";
const char* const kGuessedTooOftenText = "操作过于频繁，请稍后再试";
const char* const kNotVerifiedText = "请先验证手机号";
const char* const kBadDigestText = "密码格式不正确";
const char* const kPhoneCaptchaDueText = "请输入验证码";
const char* const kPhoneCaptchaWrongText = "验证码错误，请重新输入";

// A missing TLV reads as the empty string, which isPhoneNumber refuses.
std::string requestPhoneOf(const KPLoginDecodedRequest& request) { return request.tlvInfo.phoneNumber().value_or(""); }

// A request with no GUID is counted under the empty key, shared by every such request.
std::string deviceOf(const KPLoginDecodedRequest& request) { return request.tlvInfo.guid().value_or(""); }

// A wrong code, or any code while the number or the device is over its wrong guesses of the hour.
AccountAnswer guessRefusal(int32_t seq, const AccountPhoneCodes::Guess& guess)
{
    // No limit means the guess was allowed and matched nothing, so this is the plain wrong-code
    // refusal. Otherwise the limit-time TLV carries the wait.
    if (guess.limitSeconds <= 0)
        return AccountAnswer::refusal(seq, AccountStatus::kSmsCodeWrong, kCodeWrongText);
    AccountAnswer answer = AccountAnswer::refusal(seq, AccountStatus::kTooFast, kGuessedTooOftenText);
    answer.responseInfo.setLimitTime(static_cast<int32_t>(guess.limitSeconds));
    answer.tlvTypes.push_back(kLimitTimeTLV);
    answer.note = "wrong codes over the limit of the hour";
    return answer;
}

// The captchas of phone requests belong to the device, not to an account.
std::string deviceCaptchaOwner(const KPLoginDecodedRequest& request)
{
    // captchaAnswer and the captcha check in verifyPhone must receive this same owner string for a
    // device's captcha to be answerable.
    return "device:" + request.tlvInfo.guid().value_or("");
}

bool isPasswordDigest(const std::string& text)
{
    if (text.size() != kPasswordDigestLength)
        return false;
    // Both letter cases pass. unsigned char keeps isxdigit defined for bytes above 127.
    for (unsigned char c : text)
        if (!std::isxdigit(c))
            return false;
    return true;
}

AccountAnswer withSmsTimes(AccountAnswer answer, const AccountPhoneCodes::Sent& sent)
{
    // The expiry TLV is always added; the limit TLV only when the SMS was refused as too soon.
    answer.responseInfo.setMessagePwdExpireTime(static_cast<int32_t>(sent.expireSeconds));
    answer.tlvTypes.push_back(kExpireTimeTLV);
    if (!sent.sent) {
        answer.responseInfo.setLimitTime(static_cast<int32_t>(sent.limitSeconds));
        answer.tlvTypes.push_back(kLimitTimeTLV);
    }
    return answer;
}

} // namespace

bool AccountPhoneCommands::isPhoneNumber(const std::string& text)
{
    // The size test runs first, so front() is never called on an empty string.
    if (text.size() != kPhoneDigits || text.front() != '1')
        return false;
    for (unsigned char c : text)
        if (!std::isdigit(c))
            return false;
    return true;
}

std::optional<AccountAnswer> AccountPhoneCommands::run(const KPLoginDecodedRequest& request) const
{
    constexpr int16_t kPhoneMain = 4;
    if (request.header.mainCmd() != kPhoneMain)
        return std::nullopt;
    // Numbers and devices longer than the protocol's fields are refused before the service keeps
    // anything about them.
    if (deviceOf(request).size() > kGuidLength)
        return AccountAnswer::malformed(request.header.seq(), "device GUID longer than its field");
    // An over-long number is refused with the bad-number status. Shorter malformed numbers are
    // left to the handlers that call isPhoneNumber.
    if (requestPhoneOf(request).size() > kPhoneDigits)
        return AccountAnswer::refusal(request.header.seq(), AccountStatus::kBadPhoneNumber, kBadPhoneText);
    // Every phone request of the device counts towards a captcha, whatever it asks.
    const CaptchaDue captchaDue
        = security_->phone->recordDeviceRequest(deviceOf(request)) ? CaptchaDue::Yes : CaptchaDue::No;
    using R = const KPLoginDecodedRequest&;
    // captchaDue is decided once, before routing, and only types 67 and 72 use it. Every type
    // still counts toward the device's next captcha. Example: a device's fourth phone request
    // within a minute, of any type, finds a captcha due.
    return routeByType(request,
        { { 65, [this](R r) { return sendRegisterPassword(r); } }, { 66, [this](R r) { return registerPhone(r); } },
            { 67, [this, captchaDue](R r) { return verifyPhone(r, captchaDue); } },
            { 68, [this](R r) { return sendCode(r, AccountPhoneCodes::Kind::Reset); } },
            { 69, [this](R r) { return verifyCode(r); } }, { 70, [this](R r) { return setPassword(r); } },
            { 71, [this](R r) { return sendCode(r, AccountPhoneCodes::Kind::Unbind); } },
            { 72, [this, captchaDue](R r) { return needCaptcha(r, captchaDue); } } });
}

std::optional<Account> AccountPhoneCommands::registeredAccount(const KPLoginDecodedRequest& request,
    AccountAnswer& refusal) const
{
    // Has three ways out: a bad number, a storage failure (busy) or no account. Callers tell "not
    // registered" by the refusal's status, and registration needs that status to proceed.
    const int32_t seq = request.header.seq();
    const std::string phone = requestPhoneOf(request);
    if (!isPhoneNumber(phone)) {
        refusal = AccountAnswer::refusal(seq, AccountStatus::kBadPhoneNumber, kBadPhoneText);
        return std::nullopt;
    }
    auto found = context_->accounts->findByPhone(phone);
    if (!found.hasValue()) {
        refusal = AccountAnswer::busy(seq, found.error().message);
        return std::nullopt;
    }
    if (!found.value()) {
        refusal = AccountAnswer::refusal(seq, AccountStatus::kPhoneNotRegistered, kNotRegisteredText);
        return std::nullopt;
    }
    refusal.account = found.value()->account;
    return found.value();
}

AccountAnswer AccountPhoneCommands::sendRegisterPassword(const KPLoginDecodedRequest& request) const
{
    const int32_t seq = request.header.seq();
    const std::string phone = requestPhoneOf(request);
    // Too soon after the last password is told first, whether or not that one registered the number.
    auto tooSoon = [&](int64_t limitSeconds) {
        AccountAnswer answer = AccountAnswer::refusal(seq, AccountStatus::kSmsTooSoon, kTooSoonText);
        answer.responseInfo.setLimitTime(static_cast<int32_t>(limitSeconds));
        answer.tlvTypes.push_back(kLimitTimeTLV);
        answer.account = phone;
        return answer;
    };
    AccountAnswer refusal;
    // A registered number gets too-soon while its register SMS is under 60 s old, otherwise
    // already-registered. Example: a password sent 20 s ago to a number registered since gives
    // too-soon with 40 s.
    if (registeredAccount(request, refusal)) {
        if (const int64_t left = security_->phone->limitSecondsLeft(phone, AccountPhoneCodes::Kind::Register); left > 0)
            return tooSoon(left);
        return AccountAnswer::refusal(seq, AccountStatus::kPhoneRegistered, kRegisteredText);
    }
    // Only the not-registered refusal goes on to send. A bad number or a storage failure is
    // answered as it is.
    if (refusal.responseInfo.status() != AccountStatus::kPhoneNotRegistered)
        return refusal;
    const auto sent = security_->phone->send(phone, AccountPhoneCodes::Kind::Register);
    if (!sent)
        return AccountAnswer::busy(seq, "no random digits for an SMS password");
    // A send refused within 60 s gets the same too-soon answer, with send's wait.
    if (!sent->sent)
        return tooSoon(sent->limitSeconds);
    return withSmsTimes(AccountAnswer::success(seq), *sent);
}

AccountAnswer AccountPhoneCommands::registerPhone(const KPLoginDecodedRequest& request) const
{
    const int32_t seq = request.header.seq();
    AccountAnswer refusal;
    if (registeredAccount(request, refusal))
        return AccountAnswer::refusal(seq, AccountStatus::kPhoneRegistered, kRegisteredText);
    if (refusal.responseInfo.status() != AccountStatus::kPhoneNotRegistered)
        return refusal;
    const std::string phone = requestPhoneOf(request);
    const std::string password = request.tlvInfo.messagePwd().value_or("");
    // The SMS password itself becomes the account password: only a Register code is tried, and on
    // a match its MD5 is stored.
    const auto guess
        = security_->phone->consume(phone, deviceOf(request), { AccountPhoneCodes::Kind::Register }, password);
    if (!guess.kind)
        return guessRefusal(seq, guess);
    // The number serves as the account name, pin and display name. The id comes from create.
    Account account;
    account.account = phone;
    account.pin = phone;
    account.phone = phone;
    account.passwordMd5 = KPLoginCryptHelper::md5(password);
    account.displayName = phone;
    account.createdAtMs = context_->clock->nowMs();
    auto created = context_->accounts->create(account);
    if (!created.hasValue())
        return AccountAnswer::busy(seq, created.error().message);
    account.id = created.value();
    // The new account is logged in straight away.
    AccountAnswer answer = sessions_->loginAnswer(seq, account, phone);
    answer.note = "registered " + phone + "; " + answer.note;
    return answer;
}

AccountAnswer AccountPhoneCommands::captchaRefusal(const KPLoginDecodedRequest& request, uint8_t status,
    const char* text) const
{
    // When captchaAnswer answers with another status, that answer is returned as it is. Only when
    // it kept the asked status are the expiry and limit TLVs added.
    AccountAnswer answer = sessions_->captchaAnswer(request.header.seq(), status, deviceCaptchaOwner(request), text);
    if (answer.responseInfo.status() != status)
        return answer;
    answer.responseInfo.setMessagePwdExpireTime(static_cast<int32_t>(AccountCaptcha::kLifetimeMs / 1000));
    // The expiry is the captcha's lifetime in seconds. The limit is how long the device's request
    // count keeps a captcha due.
    answer.responseInfo.setLimitTime(
        static_cast<int32_t>(security_->phone->captchaSecondsLeft(request.tlvInfo.guid().value_or(""))));
    answer.tlvTypes.push_back(kExpireTimeTLV);
    answer.tlvTypes.push_back(kLimitTimeTLV);
    answer.account = requestPhoneOf(request);
    return answer;
}

AccountAnswer AccountPhoneCommands::verifyPhone(const KPLoginDecodedRequest& request, CaptchaDue captchaDue) const
{
    const int32_t seq = request.header.seq();
    // With a captcha due, the request needs a captcha key (encryptKey) and an answer (authCode),
    // checked for the device's owner. No key gives captcha-due, and any check other than Right
    // gives the wrong-answer status. Both come before the number is checked.
    if (captchaDue == CaptchaDue::Yes) {
        const std::string key = request.tlvInfo.encryptKey().value_or("");
        if (key.empty())
            return captchaRefusal(request, AccountStatus::kCaptchaDue, kPhoneCaptchaDueText);
        const auto check
            = security_->captcha->check(key, request.tlvInfo.authCode().value_or(""), deviceCaptchaOwner(request));
        if (check != AccountCaptcha::Check::Right)
            return captchaRefusal(request, AccountStatus::kCaptchaAnswerWrong, kPhoneCaptchaWrongText);
    }
    // The number is checked for form only; no SMS is sent and no account is looked up.
    if (!isPhoneNumber(requestPhoneOf(request)))
        return AccountAnswer::refusal(seq, AccountStatus::kBadPhoneNumber, kBadPhoneText);
    AccountAnswer answer = AccountAnswer::success(seq);
    answer.account = requestPhoneOf(request);
    return answer;
}

AccountAnswer AccountPhoneCommands::sendCode(const KPLoginDecodedRequest& request, AccountPhoneCodes::Kind kind) const
{
    const int32_t seq = request.header.seq();
    AccountAnswer refusal;
    const auto account = registeredAccount(request, refusal);
    if (!account)
        return refusal;
    // Codes go only to registered numbers. A too-soon send still answers with the account and both
    // time TLVs.
    const auto sent = security_->phone->send(requestPhoneOf(request), kind);
    if (!sent)
        return AccountAnswer::busy(seq, "no random digits for an SMS code");
    AccountAnswer answer = sent->sent ? AccountAnswer::success(seq)
                                      : AccountAnswer::refusal(seq, AccountStatus::kSmsTooSoon, kTooSoonText);
    answer.account = account->account;
    return withSmsTimes(std::move(answer), *sent);
}

AccountAnswer AccountPhoneCommands::verifyCode(const KPLoginDecodedRequest& request) const
{
    const int32_t seq = request.header.seq();
    AccountAnswer refusal;
    const auto account = registeredAccount(request, refusal);
    if (!account)
        return refusal;
    const std::string phone = requestPhoneOf(request);
    // One guess is tried against both reset and unbind codes, and the kind that matches decides
    // what follows.
    const auto guess = security_->phone->consume(phone, deviceOf(request),
        { AccountPhoneCodes::Kind::Reset, AccountPhoneCodes::Kind::Unbind }, request.tlvInfo.messagePwd().value_or(""));
    if (!guess.kind) {
        AccountAnswer answer = guessRefusal(seq, guess);
        answer.account = account->account;
        return answer;
    }
    const auto kind = guess.kind;
    AccountAnswer answer = AccountAnswer::success(seq);
    answer.account = account->account;
    // An unbind code clears the account's phone at once. A reset code only marks the number
    // verified for setPassword.
    if (*kind == AccountPhoneCodes::Kind::Unbind) {
        if (auto unbound = context_->accounts->setPhone(account->id, ""); !unbound.hasValue())
            return AccountAnswer::busy(seq, unbound.error().message);
        answer.note = "unbound " + phone;
    } else {
        security_->phone->markVerified(phone);
        answer.note = "verified " + phone;
    }
    return answer;
}

AccountAnswer AccountPhoneCommands::setPassword(const KPLoginDecodedRequest& request) const
{
    const int32_t seq = request.header.seq();
    AccountAnswer refusal;
    auto account = registeredAccount(request, refusal);
    if (!account)
        return refusal;
    const std::string digest = request.tlvInfo.messagePwd().value_or("");
    // The new password arrives as a digest and is stored as given, unlike registerPhone, which
    // hashes the SMS password.
    if (!isPasswordDigest(digest))
        return AccountAnswer::refusal(seq, AccountStatus::kBadPasswordDigest, kBadDigestText);
    // Checked after the digest format, so a malformed digest does not spend the verification.
    if (!security_->phone->takeVerified(requestPhoneOf(request)))
        return AccountAnswer::refusal(seq, AccountStatus::kPhoneNotVerified, kNotVerifiedText);
    if (auto changed = context_->accounts->setPasswordMd5(account->id, digest); !changed.hasValue())
        return AccountAnswer::busy(seq, changed.error().message);
    // The account is logged in with its new password at once.
    AccountAnswer answer = sessions_->loginAnswer(seq, *account, account->account);
    answer.note = "password set; " + answer.note;
    return answer;
}

AccountAnswer AccountPhoneCommands::needCaptcha(const KPLoginDecodedRequest& request, CaptchaDue captchaDue) const
{
    // Type 72 only reports: success when no captcha is due, otherwise a captcha-due answer from
    // captchaAnswer, without the time TLVs that captchaRefusal adds.
    if (captchaDue == CaptchaDue::No)
        return AccountAnswer::success(request.header.seq());
    return sessions_->captchaAnswer(request.header.seq(), AccountStatus::kCaptchaDue, deviceCaptchaOwner(request),
        kPhoneCaptchaDueText);
}

} // namespace backend
