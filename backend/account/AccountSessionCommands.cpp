/*
 * Implements the session commands, chosen by the request's type through `routeByType`: captcha
 * refresh, jump token, back to app, ticket refresh and logout. `signedIn` checks a pin and ticket
 * pair and prepares the refusal to send when it fails; `jumpToken`, `refreshTicket` and `logout`
 * build on it. `gateLogin`, `loginAnswer` and `loginFailed` serve logins. `gateLogin` screens one
 * by forced status, pace, limit and captcha. `loginAnswer` issues a ticket and records success,
 * and `loginFailed` records a failure. State lives in the shared security objects (policy,
 * captcha, sessions), the context's ticket and account stores, and the ticket lifetimes.
 */
#include "backend/account/AccountSessionCommands.h"

#include "backend/account/AccountCaptcha.h"
#include "backend/account/AccountPolicy.h"
#include "backend/account/AccountSessions.h"
#include "backend/core/BackendContext.h"

#include "login/codec/tlv/KPLoginTLVPushOrder.h"

#include <nlohmann/json.hpp>

namespace backend {
namespace {

using namespace AccountAnswerValues;

constexpr int32_t kCaptchaRefreshType = 39;
constexpr int32_t kJumpTokenType = 41;
constexpr int32_t kBackToAppType = 98;
constexpr int32_t kRefreshTicketType = 50;
constexpr int32_t kLogoutType = 51;

const char* const kCaptchaNeededText = "请输入验证码";
const char* const kCaptchaWrongText = "验证码错误，请重新输入";
const char* const kCaptchaExpiredText = "验证码已失效，请重新获取";
const char* const kTooFastText = "操作过于频繁，请稍后再试";
const char* const kLimitText = "密码错误次数过多，请稍后再试";
const char* const kTicketInvalidText = "登录状态已失效，请重新登录";
const char* const kTicketExpiredText = "登录已过期，请重新登录";
const char* const kRiskText = "账户存在风险，请验证绑定手机";
const char* const kRefusedText = "服务拒绝了该请求";

// The text's bytes as they stand, with no decoding.
KPLoginBytes bytesOf(const std::string& text) { return KPLoginBytes(text.begin(), text.end()); }

// The page that a jump-token text asks for: the "to" of its JSON form, or the text itself.
std::string jumpTarget(const std::string& text)
{
    // Parsing does not throw; bad JSON is simply not an object. Examples: '{"to":"/m/orders"}'
    // gives "/m/orders", '{"to":5}' gives "", and 'abc' or '"x"' (valid JSON but not an object)
    // are returned as written.
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_object()) {
        const auto to = parsed.find("to");
        return to != parsed.end() && to->is_string() ? to->get<std::string>() : std::string();
    }
    return text;
}

} // namespace

AccountSessionCommands::AccountSessionCommands(std::shared_ptr<BackendContext> context,
    std::shared_ptr<AccountSecurity> security, std::shared_ptr<AccountTicketLifetimes> lifetimes)
    : context_(std::move(context))
    , security_(std::move(security))
    , lifetimes_(std::move(lifetimes))
{
}

std::optional<AccountAnswer> AccountSessionCommands::run(const KPLoginDecodedRequest& request) const
{
    // `by` turns a const member function into a callable bound to this object, so the table below
    // can hold all five handlers alike.
    const auto by = [this](AccountAnswer (AccountSessionCommands::*handler)(const KPLoginDecodedRequest&) const) {
        return [this, handler](const KPLoginDecodedRequest& r) { return (this->*handler)(r); };
    };
    return routeByType(request,
        { { kCaptchaRefreshType, by(&AccountSessionCommands::captchaRefresh) },
            { kJumpTokenType, by(&AccountSessionCommands::jumpToken) },
            { kBackToAppType, by(&AccountSessionCommands::backToApp) },
            { kRefreshTicketType, by(&AccountSessionCommands::refreshTicket) },
            { kLogoutType, by(&AccountSessionCommands::logout) } });
}

// Each call issues a fresh captcha for the name. Its key and picture travel in one TLV; if none
// can be made, the answer is busy instead of a refusal.
AccountAnswer AccountSessionCommands::captchaAnswer(int32_t seq, uint8_t status, const std::string& name,
    const std::string& text) const
{
    const auto issued = security_->captcha->issue(name);
    if (!issued)
        return AccountAnswer::busy(seq, "no captcha could be made");
    AccountAnswer answer = AccountAnswer::refusal(seq, status, text);
    answer.responseInfo.setEncryptKey(issued->key);
    answer.responseInfo.setPicData(bytesOf(issued->picture));
    answer.tlvTypes.push_back(kCaptchaTLV);
    answer.account = name;
    answer.note = "captcha " + issued->key;
    return answer;
}

AccountAnswer AccountSessionCommands::forcedAnswer(int32_t seq, uint8_t status, const std::string& name,
    const std::optional<std::string>& text) const
{
    // A forced error text replaces the fallback text for every status.
    auto withText = [&](const char* fallback) { return text.value_or(fallback); };
    AccountAnswer answer;
    switch (status) {
    // These statuses all answer with a fresh captcha, keeping the forced status as given.
    case 6:
    case 7:
    case 15:
    case 17:
    case 100:
        answer = captchaAnswer(seq, status, name, withText(kCaptchaNeededText));
        break;
    case AccountStatus::kLimitTime:
        answer = AccountAnswer::refusal(seq, status, withText(kLimitText));
        // The policy's full limit setting, unlike `gateLogin`, which sends the seconds still left.
        answer.responseInfo.setLimitTime(static_cast<int32_t>(security_->policy->settings().limitSeconds));
        answer.tlvTypes.push_back(kLimitTimeTLV);
        break;
    case AccountStatus::kAccountLocked:
        answer = AccountAnswer::refusal(seq, status, withText(kLockedText));
        answer.responseInfo.setWelcomeUrl(security_->sessions->pagesBase() + "/m/findpwd");
        answer.tlvTypes.push_back(kWelcomeUrlTLV);
        break;
    default:
        answer
            = AccountAnswer::refusal(seq, status, withText(status >= 128 && status <= 143 ? kRiskText : kRefusedText));
        if (status >= 128 && status <= 143) {
            answer.responseInfo.setToken(bytesOf("risk-" + name));
            answer.responseInfo.setWelcomeUrl(security_->sessions->pagesBase() + "/m/bindphone");
            answer.tlvTypes.push_back(kTokenTLV);
            answer.tlvTypes.push_back(kWelcomeUrlTLV);
        }
        break;
    }
    // Set after the switch, so every forced answer carries the name and note, a busy one from
    // `captchaAnswer` included.
    answer.account = name;
    answer.note = "forced status " + std::to_string(status);
    return answer;
}

// Nothing means the login may go on. The checks run in a fixed order: forced status, pace, limit,
// captcha, so a forced status wins over the others.
std::optional<AccountAnswer> AccountSessionCommands::gateLogin(const KPLoginDecodedRequest& request,
    const std::string& name) const
{
    const int32_t seq = request.header.seq();
    AccountPolicy& policy = *security_->policy;
    // A forced status 0 lets the login run as it would.
    if (auto forced = policy.takeForcedStatus(name); forced && forced->status != AccountStatus::kOk)
        return forcedAnswer(seq, forced->status, name, forced->errorMessage);
    if (policy.attemptTooFast(name)) {
        AccountAnswer answer = AccountAnswer::refusal(seq, AccountStatus::kTooFast, kTooFastText);
        answer.account = name;
        return answer;
    }
    // A positive value means the name is still limited, and the seconds left go into the LimitTime
    // TLV.
    if (const int64_t left = policy.limitSecondsLeft(name); left > 0) {
        AccountAnswer answer = AccountAnswer::refusal(seq, AccountStatus::kLimitTime, kLimitText);
        answer.responseInfo.setLimitTime(static_cast<int32_t>(left));
        answer.tlvTypes.push_back(kLimitTimeTLV);
        answer.account = name;
        return answer;
    }
    if (!policy.needsCaptcha(name))
        return std::nullopt;
    const std::string key = request.tlvInfo.encryptKey().value_or("");
    // A captcha is needed but no key was sent, so a first captcha is issued with the
    // captcha-needed status.
    if (key.empty())
        return captchaAnswer(seq, AccountStatus::kCaptchaNeeded, name, kCaptchaNeededText);
    const auto check = security_->captcha->check(key, request.tlvInfo.authCode().value_or(""), name);
    // A key was sent but the check failed, so the answer is the captcha-wrong status with a new
    // captcha.
    if (check != AccountCaptcha::Check::Right)
        return captchaAnswer(seq, AccountStatus::kCaptchaWrong, name, kCaptchaWrongText);
    return std::nullopt;
}

void AccountSessionCommands::loginFailed(const std::string& name) const { security_->policy->recordFailure(name); }

AccountAnswer AccountSessionCommands::loginAnswer(int32_t seq, const Account& account, const std::string& name) const
{
    // Read once, so both intervals come from the same settings.
    const AccountTicketLifetimes::Lifetimes lifetimes = lifetimes_->get();
    auto ticket = context_->tickets->issue(account.id, AccountCommands::kTicketIssuer, lifetimes.expiredIntervalS,
        lifetimes.refreshIntervalS);
    // Success is recorded only once a ticket exists; a store error answers busy and leaves the
    // policy untouched.
    if (!ticket.hasValue())
        return AccountAnswer::busy(seq, ticket.error().message);
    security_->policy->recordSuccess(name);
    AccountAnswer answer;
    answer.responseInfo.setSeq(seq);
    answer.responseInfo.setStatus(AccountStatus::kOk);
    answer.responseInfo.setPin(account.pin);
    answer.responseInfo.setTgtA2(bytesOf(ticket.value().bytes));
    answer.responseInfo.setRefreshInterval(static_cast<int32_t>(ticket.value().refreshIntervalS));
    answer.responseInfo.setExpiredInterval(static_cast<int32_t>(ticket.value().expiredIntervalS));
    answer.tlvTypes = { kPinTLV, kA2TLV, kIntervalsTLV };
    answer.account = name;
    answer.note = "logged in, ticket " + std::to_string(ticket.value().id);
    return answer;
}

AccountAnswer AccountSessionCommands::captchaRefresh(const KPLoginDecodedRequest& request) const
{
    const int32_t seq = request.header.seq();
    // A request with no key passes an empty key to `refresh`.
    const auto refreshed = security_->captcha->refresh(request.tlvInfo.encryptKey().value_or(""));
    switch (refreshed.outcome) {
    case AccountCaptcha::Refresh::TooFast:
        return AccountAnswer::refusal(seq, AccountStatus::kTooFast, kTooFastText);
    case AccountCaptcha::Refresh::Unknown:
        return AccountAnswer::refusal(seq, AccountStatus::kCaptchaExpired, kCaptchaExpiredText);
    case AccountCaptcha::Refresh::Issued:
        break;
    }
    AccountAnswer answer;
    answer.responseInfo.setSeq(seq);
    answer.responseInfo.setStatus(AccountStatus::kOk);
    answer.responseInfo.setEncryptKey(refreshed.issue.key);
    answer.responseInfo.setPicData(bytesOf(refreshed.issue.picture));
    answer.tlvTypes = { kCaptchaTLV };
    answer.note = "captcha " + refreshed.issue.key;
    return answer;
}

std::optional<AccountSessionCommands::SignedIn> AccountSessionCommands::signedIn(const KPLoginDecodedRequest& request,
    AccountAnswer& refusal) const
{
    const int32_t seq = request.header.seq();
    const std::string pin = request.tlvInfo.pin().value_or("");
    const KPLoginBytes a2 = request.tlvInfo.tgtA2().value_or(KPLoginBytes());
    // Filled in first, so the early returns below only add a note to it.
    refusal = AccountAnswer::refusal(seq, AccountStatus::kTicketInvalid, kTicketInvalidText);
    // Both the pin and the A2 ticket must be present.
    if (pin.empty() || a2.empty()) {
        refusal.note = "no pin or ticket";
        return std::nullopt;
    }
    auto ticket = context_->tickets->findByBytes(std::string(a2.begin(), a2.end()));
    if (!ticket.hasValue()) {
        // Store errors answer busy instead of refusing the ticket.
        refusal = AccountAnswer::busy(seq, ticket.error().message);
        return std::nullopt;
    }
    if (!ticket.value() || ticket.value()->revoked) {
        refusal.note = "unknown or revoked ticket";
        return std::nullopt;
    }
    auto account = context_->accounts->findById(ticket.value()->accountId);
    if (!account.hasValue()) {
        refusal = AccountAnswer::busy(seq, account.error().message);
        return std::nullopt;
    }
    // The pin must belong to the account that owns the ticket.
    if (!account.value() || account.value()->pin != pin) {
        refusal.note = "ticket of another pin";
        return std::nullopt;
    }
    // Set even when the check passes: `logout` takes its answer's account from this refusal.
    refusal.account = account.value()->account;
    // Checked last, so an expired ticket still names its account in the refusal.
    if (ticket.value()->isExpiredAt(context_->clock->nowMs())) {
        refusal = AccountAnswer::refusal(seq, AccountStatus::kTicketExpired, kTicketExpiredText);
        refusal.account = account.value()->account;
        refusal.note = "ticket expired";
        return std::nullopt;
    }
    return SignedIn { *account.value(), *ticket.value() };
}

AccountAnswer AccountSessionCommands::jumpToken(const KPLoginDecodedRequest& request) const
{
    const int32_t seq = request.header.seq();
    AccountAnswer refusal;
    const auto session = signedIn(request, refusal);
    if (!session)
        return refusal;
    const std::string target = jumpTarget(request.tlvInfo.appToH5Url().value_or(""));
    // Both a missing address and a JSON form without a text "to" end here.
    if (target.empty())
        return AccountAnswer::malformed(seq, "jump token without a page");
    AccountSessions::JumpToken token;
    token.accountId = session->account.id;
    token.pin = session->account.pin;
    token.appId = request.header.appID();
    token.target = target;
    token.ticketId = session->ticket.id;
    // The token records account, pin, app id, target page and ticket id; `logout` later drops the
    // tokens of a ticket line.
    const auto bytes = security_->sessions->issueJumpToken(token);
    if (!bytes)
        return AccountAnswer::busy(seq, "no random bytes for a jump token");
    AccountAnswer answer;
    answer.responseInfo.setSeq(seq);
    answer.responseInfo.setStatus(AccountStatus::kOk);
    answer.responseInfo.setToken(bytesOf(*bytes));
    // The client is sent to the pages' jump address, not to the target, which stays with the
    // token.
    answer.responseInfo.setAppToH5Url(security_->sessions->pagesBase() + "/mobile/jump");
    answer.tlvTypes = { kTokenTLV, kAddressTLV };
    answer.account = session->account.account;
    answer.note = "jump token for " + target;
    return answer;
}

AccountAnswer AccountSessionCommands::backToApp(const KPLoginDecodedRequest& request) const
{
    const int32_t seq = request.header.seq();
    // The key must be valid for the BackToApp use; any other outcome answers ticket-invalid.
    const auto token
        = security_->sessions->verifyJumpKey(request.tlvInfo.token().value_or(""), AccountSessions::JumpUse::BackToApp);
    if (!token)
        return AccountAnswer::refusal(seq, AccountStatus::kTicketInvalid, kTicketInvalidText);
    auto account = context_->accounts->findById(token->accountId);
    if (!account.hasValue())
        return AccountAnswer::busy(seq, account.error().message);
    if (!account.value())
        return AccountAnswer::refusal(seq, AccountStatus::kTicketInvalid, kTicketInvalidText);
    // A full login: a new ticket, and success recorded under the account's own name.
    return loginAnswer(seq, *account.value(), account.value()->account);
}

AccountAnswer AccountSessionCommands::refreshTicket(const KPLoginDecodedRequest& request) const
{
    const int32_t seq = request.header.seq();
    AccountAnswer refusal;
    const auto session = signedIn(request, refusal);
    if (!session)
        return refusal;
    const AccountTicketLifetimes::Lifetimes lifetimes = lifetimes_->get();
    // The old ticket is not revoked here. `recordRefresh` links the old ticket to the new one so
    // that `logout` can revoke the whole line.
    auto ticket = context_->tickets->issue(session->account.id, AccountCommands::kTicketIssuer,
        lifetimes.expiredIntervalS, lifetimes.refreshIntervalS);
    if (!ticket.hasValue())
        return AccountAnswer::busy(seq, ticket.error().message);
    security_->sessions->recordRefresh(session->ticket.id, ticket.value().id);
    AccountAnswer answer;
    answer.responseInfo.setSeq(seq);
    answer.responseInfo.setStatus(AccountStatus::kOk);
    answer.responseInfo.setTgtA2(bytesOf(ticket.value().bytes));
    answer.responseInfo.setRefreshInterval(static_cast<int32_t>(ticket.value().refreshIntervalS));
    answer.responseInfo.setExpiredInterval(static_cast<int32_t>(ticket.value().expiredIntervalS));
    answer.tlvTypes = { kA2TLV, kIntervalsTLV };
    answer.account = session->account.account;
    answer.note = "ticket " + std::to_string(session->ticket.id) + " refreshed as " + std::to_string(ticket.value().id);
    return answer;
}

AccountAnswer AccountSessionCommands::logout(const KPLoginDecodedRequest& request) const
{
    const int32_t seq = request.header.seq();
    AccountAnswer refusal;
    auto session = signedIn(request, refusal);
    // An expired ticket is given up all the same.
    if (!session && refusal.responseInfo.status() == AccountStatus::kTicketExpired) {
        const KPLoginBytes a2 = request.tlvInfo.tgtA2().value_or(KPLoginBytes());
        auto ticket = context_->tickets->findByBytes(std::string(a2.begin(), a2.end()));
        // If this lookup fails or finds nothing, the expired-ticket refusal is answered.
        if (ticket.hasValue() && ticket.value())
            session = SignedIn { Account {}, *ticket.value() };
    }
    if (!session)
        return refusal;
    // The line holds the ids linked by refreshes. The first store error stops with busy, and the
    // revocations already made stay.
    const std::vector<int64_t> line = security_->sessions->lineOf(session->ticket.id);
    for (int64_t id : line)
        if (auto revoked = context_->tickets->revoke(id); !revoked.hasValue())
            return AccountAnswer::busy(seq, revoked.error().message);
    // Jump tokens are dropped only after every revocation in the line has succeeded.
    security_->sessions->dropJumpTokensOf(line);
    AccountAnswer answer;
    answer.responseInfo.setSeq(seq);
    answer.responseInfo.setStatus(AccountStatus::kOk);
    // `signedIn` set this account in both the signed-in and the expired cases.
    answer.account = refusal.account;
    answer.note = "logged out, ticket " + std::to_string(session->ticket.id);
    return answer;
}

} // namespace backend
