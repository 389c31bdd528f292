#include "backend/AccountCommands.h"

#include "backend/BackendContext.h"
#include "backend/TicketStore.h"

#include "login/KPLoginTLVPushOrder.h"

namespace backend {
namespace {

constexpr int16_t kErrorTLV = 0x03;
constexpr int16_t kA2TLV = 0x0a;
constexpr int16_t kIntervalsTLV = 0x0e;
constexpr int16_t kPinTLV = 0x10;
constexpr int16_t kWelcomeUrlTLV = 0x1e;

// The three command types that travel as (2, 6) push the same TLVs.
constexpr int32_t kPasswordLoginType = 38;

const char* const kWrongCredentialsText = "账户名与密码不匹配，请重新输入";
const char* const kMalformedText = "请求格式错误";
const char* const kNotOfferedText = "该功能暂未开放";
const char* const kBusyText = "服务繁忙，请稍后再试";
const char* const kLockedText = "账户已被锁定，请找回密码后再登录";

}  // namespace

AccountTicketLifetimes::AccountTicketLifetimes() { reset(); }

AccountTicketLifetimes::Lifetimes AccountTicketLifetimes::get() const
{
    std::lock_guard lock(mutex_);
    return lifetimes_;
}

void AccountTicketLifetimes::set(Lifetimes lifetimes)
{
    std::lock_guard lock(mutex_);
    lifetimes_ = lifetimes;
}

void AccountTicketLifetimes::reset()
{
    set({TicketStore::kDefaultExpiredIntervalS, TicketStore::kDefaultRefreshIntervalS});
}

AccountAnswer AccountAnswer::refusal(int32_t seq, uint8_t status, const std::string& text)
{
    AccountAnswer answer;
    answer.responseInfo.setSeq(seq);
    answer.responseInfo.setStatus(status);
    answer.responseInfo.setErrorCode(status);
    answer.responseInfo.setErrorMessage(text);
    answer.tlvTypes = {kErrorTLV};
    return answer;
}

AccountAnswer AccountCommands::run(const KPLoginDecodedRequest& request) const
{
    const int16_t main = request.header.mainCmd();
    const int16_t sub = request.header.subCmd();
    if (main == kPasswordLoginMain && sub == kPasswordLoginSub)
        return passwordLogin(request);
    AccountAnswer answer = AccountAnswer::refusal(request.header.seq(), AccountStatus::kNotOffered, kNotOfferedText);
    answer.note = "command (" + std::to_string(main) + ", " + std::to_string(sub) + ") not offered";
    return answer;
}

AccountAnswer AccountCommands::passwordLogin(const KPLoginDecodedRequest& request) const
{
    const int32_t seq = request.header.seq();
    if (!KPLoginTLVPushOrder::isPushOrder(kPasswordLoginType, request.tlvTypes)) {
        AccountAnswer answer = AccountAnswer::refusal(seq, AccountStatus::kMalformedRequest, kMalformedText);
        answer.note = "password login without its TLVs in order";
        return answer;
    }
    const std::string name = request.tlvInfo.account().value_or("");
    const std::string password = request.tlvInfo.password().value_or("");

    auto wrongCredentials = [&](const char* why) {
        AccountAnswer answer = AccountAnswer::refusal(seq, AccountStatus::kWrongCredentials, kWrongCredentialsText);
        answer.account = name;
        answer.note = why;
        return answer;
    };
    if (name.empty() || password.empty())
        return wrongCredentials("account or password empty");

    auto found = context_->accounts->findByAccount(name);
    if (!found.hasValue()) {
        AccountAnswer answer = AccountAnswer::refusal(seq, AccountStatus::kServiceBusy, kBusyText);
        answer.note = found.error().message;
        return answer;
    }
    if (!found.value())
        return wrongCredentials("unknown account");
    const Account& account = *found.value();
    if (!AccountStore::passwordMatches(account, password))
        return wrongCredentials("wrong password");
    if (account.locked) {
        AccountAnswer answer = AccountAnswer::refusal(seq, AccountStatus::kAccountLocked, kLockedText);
        answer.responseInfo.setWelcomeUrl(context_->publicBase() + "/m/findpwd");
        answer.tlvTypes.push_back(kWelcomeUrlTLV);
        answer.account = name;
        answer.note = "account locked";
        return answer;
    }

    const AccountTicketLifetimes::Lifetimes lifetimes = ticketLifetimes_->get();
    auto ticket = context_->tickets->issue(account.id, kTicketIssuer, lifetimes.expiredIntervalS,
                                           lifetimes.refreshIntervalS);
    if (!ticket.hasValue()) {
        AccountAnswer answer = AccountAnswer::refusal(seq, AccountStatus::kServiceBusy, kBusyText);
        answer.note = ticket.error().message;
        return answer;
    }
    AccountAnswer answer;
    answer.responseInfo.setSeq(seq);
    answer.responseInfo.setStatus(AccountStatus::kOk);
    answer.responseInfo.setPin(account.pin);
    answer.responseInfo.setTgtA2(KPLoginBytes(ticket.value().bytes.begin(), ticket.value().bytes.end()));
    answer.responseInfo.setRefreshInterval(static_cast<int32_t>(ticket.value().refreshIntervalS));
    answer.responseInfo.setExpiredInterval(static_cast<int32_t>(ticket.value().expiredIntervalS));
    answer.tlvTypes = {kPinTLV, kA2TLV, kIntervalsTLV};
    answer.account = name;
    answer.note = "logged in, ticket " + std::to_string(ticket.value().id);
    return answer;
}

}  // namespace backend
