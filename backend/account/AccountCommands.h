#pragma once

// The commands of the account service: what it answers to one request frame, deciphered and
// decoded. Dispatch is on the header's command pair:
//
//   (2, 6)  password login (the quick login, the plain password login and the login with captcha
//           answer share it): account and MD5 hex password checked against the account store;
//           success answers status 0 with the pin (0x10), a new A2 ticket (0x0a) that the
//           delivery service accepts as "tgt", and its refresh and expiry intervals (0x0e);
//           a wrong account or password answers status 1 with the service's text in 0x03;
//           a locked account status 103 with a page to unlock it (0x1e) and a text.
//   (2, 7), (2, 9), (2, 12), (3, 2), (3, 3)  captcha refresh, jump token, web back-to-app login,
//           ticket refresh and logout (AccountSessionCommands, which also sets the rules a
//           password login passes first: captcha, limit time, too fast, forced statuses)
//   (4, 1) to (4, 8)  the phone and SMS operations (AccountPhoneCommands)
//   (5, 1), (5, 4), (5, 7), (5, 8), (5, 9)  the Natter and KW logins (AccountSocialCommands)
//   (7, 3), (7, 4), (7, 6)  a computer's QR-code login, scanned, confirmed or canceled on the
//           phone (AccountQRCommands)
//   other   refused with status 9 and a text.
//
// Every answer carries only TLV types that clients accept in answers. The account service's side
// of the wire format is the login library's codec (login_codec), shared with the client.
//
// The lifetimes granted with a new ticket are the ticket store's defaults until the control port
// changes them (AccountTicketLifetimes), so that tests can make tickets that fall due for refresh
// or expire within a test's reach.

#include "login/codec/KPLoginResponseInfo.h"
#include "login/codec/tlv/KPLoginTLVDecoder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace backend {

struct AccountSecurity;
class AccountSessionCommands;
struct BackendContext;

// Status bytes of the account service's answers (the header's last byte).
namespace AccountStatus {
inline constexpr uint8_t kOk = 0;
inline constexpr uint8_t kWrongCredentials = 1;
inline constexpr uint8_t kMalformedRequest = 2;
inline constexpr uint8_t kNotOffered = 9;
inline constexpr uint8_t kServiceBusy = 10;
inline constexpr uint8_t kAccountLocked = 103;
} // namespace AccountStatus

// TLV types and refusal texts that both the login commands and the session commands answer with.
namespace AccountAnswerValues {
inline constexpr int16_t kErrorTLV = 0x03;
inline constexpr int16_t kA2TLV = 0x0a;
inline constexpr int16_t kIntervalsTLV = 0x0e;
inline constexpr int16_t kCaptchaTLV = 0x0f;
inline constexpr int16_t kPinTLV = 0x10;
inline constexpr int16_t kTokenTLV = 0x11;
inline constexpr int16_t kLimitTimeTLV = 0x15;
inline constexpr int16_t kAddressTLV = 0x17;
inline constexpr int16_t kExpireTimeTLV = 0x1b;
inline constexpr int16_t kTokenSetTLV = 0x1d;
inline constexpr int16_t kWelcomeUrlTLV = 0x1e;
inline constexpr int16_t kUserInfoTLV = 0x21;
inline constexpr int16_t kQRTypeTLV = 0x22;
inline constexpr int16_t kTipsTLV = 0x26;
inline constexpr int16_t kButtonTipsTLV = 0x32;
inline constexpr char kMalformedText[] = "请求格式错误";
inline constexpr char kBusyText[] = "服务繁忙，请稍后再试";
inline constexpr char kLockedText[] = "账户已被锁定，请找回密码后再登录";
} // namespace AccountAnswerValues

// What one command answers: the reply record (status, echoed seq and the fields its TLVs carry)
// and the TLV types to write, in order.
struct AccountAnswer {
    KPLoginResponseInfo responseInfo;
    std::vector<int16_t> tlvTypes;
    // The account the request named, when it named one (for the request log).
    std::string account;
    std::string note;

    static AccountAnswer refusal(int32_t seq, uint8_t status, const std::string& text);
    // Status 0 with no TLV yet.
    static AccountAnswer success(int32_t seq);
    // Status 2: the request lacks the command's TLVs, in order.
    static AccountAnswer malformed(int32_t seq, const std::string& why);
    // Status 10: the service could not do its part (a database error, no random bytes).
    static AccountAnswer busy(int32_t seq, const std::string& why);
};

// A group of commands beside the password login, with what they share: the stores, the service's
// state and the session commands (logins, tickets, captchas).
class AccountCommandGroup {
public:
    AccountCommandGroup(std::shared_ptr<BackendContext> context, std::shared_ptr<AccountSecurity> security,
        std::shared_ptr<AccountSessionCommands> sessions)
        : context_(std::move(context))
        , security_(std::move(security))
        , sessions_(std::move(sessions))
    {
    }
    virtual ~AccountCommandGroup() = default;

    // The group's answer; nothing for a command pair outside the group.
    virtual std::optional<AccountAnswer> run(const KPLoginDecodedRequest& request) const = 0;

protected:
    std::shared_ptr<BackendContext> context_;
    std::shared_ptr<AccountSecurity> security_;
    std::shared_ptr<AccountSessionCommands> sessions_;
};

// One command type a group of commands answers, and how.
struct AccountCommandRoute {
    int32_t type = 0;
    std::function<AccountAnswer(const KPLoginDecodedRequest&)> handle;
};
// Runs the route whose type has the request's command pair, once the request is seen to carry
// that type's TLVs in order (else status 2); nothing when no route has the pair.
std::optional<AccountAnswer> routeByType(const KPLoginDecodedRequest& request,
    const std::vector<AccountCommandRoute>& routes);

// The refresh and expiry intervals, in seconds, that the service grants with each new ticket.
// Thread-safe.
class AccountTicketLifetimes {
public:
    struct Lifetimes {
        int64_t expiredIntervalS = 0;
        int64_t refreshIntervalS = 0;
    };

    // The intervals travel as 32-bit fields of TLV 0x0e.
    static constexpr int64_t kMaxIntervalS = 0x7fffffff;

    AccountTicketLifetimes();
    Lifetimes get() const;
    void set(Lifetimes lifetimes);
    // Back to the ticket store's defaults.
    void reset();

private:
    mutable std::mutex mutex_;
    Lifetimes lifetimes_;
};

class AccountCommands {
public:
    explicit AccountCommands(std::shared_ptr<BackendContext> context);

    AccountAnswer run(const KPLoginDecodedRequest& request) const;
    AccountTicketLifetimes& ticketLifetimes() const { return *ticketLifetimes_; }
    // Captchas, login rules and sessions (AccountSessionCommands).
    AccountSecurity& security() const { return *security_; }

    static constexpr int16_t kPasswordLoginMain = 2;
    static constexpr int16_t kPasswordLoginSub = 6;
    static constexpr char kTicketIssuer[] = "account";

private:
    AccountAnswer passwordLogin(const KPLoginDecodedRequest& request) const;

    std::shared_ptr<BackendContext> context_;
    std::shared_ptr<AccountTicketLifetimes> ticketLifetimes_ = std::make_shared<AccountTicketLifetimes>();
    std::shared_ptr<AccountSecurity> security_;
    std::shared_ptr<AccountSessionCommands> sessions_;
    // Phone and SMS, social and QR-code commands, asked in turn.
    std::vector<std::shared_ptr<AccountCommandGroup>> groups_;
};

} // namespace backend
