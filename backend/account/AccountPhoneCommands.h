#pragma once

// The account service's phone and SMS operations (command main 4). Every request names the number
// in TLV 0x19; a number is 11 ASCII digits starting with 1 (anything else: status 20).
//
//   (4, 1)  sends a 6-digit password to an unregistered number: 0 with its lifetime (0x1b);
//           again within 60 s (registered meanwhile or not): 23 with the seconds left (0x15); a
//           registered number: 21
//   (4, 2)  registers the number with its live SMS password (0x1a): a new account whose name and
//           pin are the number; 0 with pin, ticket and intervals; a wrong, used or expired
//           password: 24
//   (4, 3)  checks a number and, when a captcha is due, its answer (0x12): 0; a captcha due and
//           not answered: 3, answered wrongly: 4, each with a new key and picture (0x0f), the
//           key's lifetime (0x1b) and the seconds the captcha stays due (0x15)
//   (4, 4)  sends a reset code to a registered number: 0 with its lifetime; within 60 s: 23 with
//           the code's lifetime left and the seconds left; an unregistered number: 22
//   (4, 5)  checks a live reset or unbinding code (0x1a), one use: 0; a reset code lets the number
//           set its password within 10 minutes, an unbinding code unbinds the number at once
//   (4, 6)  sets the password (0x1a, a 32-character MD5 hex digest, else 26) of a number verified
//           within 10 minutes (else 25): 0 with the login of its account
//   (4, 7)  sends an unbinding code to a registered number, as (4, 4) does
//   (4, 8)  answers 3 with a captcha key and picture when a captcha is due, else 0
//
// A captcha is due after three phone requests of one device (GUID of 0x04) within a minute, or
// while forced through the control port (AccountPhoneCodes).

#include "backend/account/AccountCommands.h"
#include "backend/account/AccountPhoneCodes.h"
#include "backend/account/AccountStore.h"

#include <memory>
#include <optional>

namespace backend {

namespace AccountStatus {
inline constexpr uint8_t kCaptchaDue = 3;
inline constexpr uint8_t kCaptchaAnswerWrong = 4;
inline constexpr uint8_t kBadPhoneNumber = 20;
inline constexpr uint8_t kPhoneRegistered = 21;
inline constexpr uint8_t kPhoneNotRegistered = 22;
inline constexpr uint8_t kSmsTooSoon = 23;
inline constexpr uint8_t kSmsCodeWrong = 24;
inline constexpr uint8_t kPhoneNotVerified = 25;
inline constexpr uint8_t kBadPasswordDigest = 26;
} // namespace AccountStatus

class AccountPhoneCommands final : public AccountCommandGroup {
public:
    using AccountCommandGroup::AccountCommandGroup;

    std::optional<AccountAnswer> run(const KPLoginDecodedRequest& request) const override;

    static bool isPhoneNumber(const std::string& text);

private:
    AccountAnswer sendRegisterPassword(const KPLoginDecodedRequest& request) const;
    AccountAnswer registerPhone(const KPLoginDecodedRequest& request) const;
    enum class CaptchaDue { No, Yes };

    AccountAnswer verifyPhone(const KPLoginDecodedRequest& request, CaptchaDue captchaDue) const;
    // (4, 4) with a reset code and (4, 7) with an unbinding code.
    AccountAnswer sendCode(const KPLoginDecodedRequest& request, AccountPhoneCodes::Kind kind) const;
    AccountAnswer verifyCode(const KPLoginDecodedRequest& request) const;
    AccountAnswer setPassword(const KPLoginDecodedRequest& request) const;
    AccountAnswer needCaptcha(const KPLoginDecodedRequest& request, CaptchaDue captchaDue) const;

    // The account of the request's number, or the refusal (20, 22, 10) to answer.
    std::optional<Account> registeredAccount(const KPLoginDecodedRequest& request, AccountAnswer& refusal) const;
    AccountAnswer captchaRefusal(const KPLoginDecodedRequest& request, uint8_t status, const char* text) const;
};

} // namespace backend
