#include "backend/account/AccountCommands.h"

#include "backend/account/AccountPhoneCommands.h"
#include "backend/account/AccountQRCommands.h"
#include "backend/account/AccountSessionCommands.h"
#include "backend/account/AccountSessions.h"
#include "backend/account/AccountSocialCommands.h"
#include "backend/core/BackendContext.h"
#include "backend/core/TicketStore.h"

#include "login/codec/tlv/KPLoginTLVPushOrder.h"

namespace backend {
namespace {

// The longest account name the service hands out, in UTF-8 bytes.
constexpr size_t kMaxAccountNameBytes = 64;

using namespace AccountAnswerValues;

// The three command types that travel as (2, 6) push the same TLVs.
constexpr int32_t kPasswordLoginType = 38;

const char* const kWrongCredentialsText = "账户名与密码不匹配，请重新输入";
const char* const kNotOfferedText = "该功能暂未开放";

} // namespace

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
    set({ TicketStore::kDefaultExpiredIntervalS, TicketStore::kDefaultRefreshIntervalS });
}

AccountAnswer AccountAnswer::refusal(int32_t seq, uint8_t status, const std::string& text)
{
    AccountAnswer answer;
    answer.responseInfo.setSeq(seq);
    answer.responseInfo.setStatus(status);
    answer.responseInfo.setErrorCode(status);
    answer.responseInfo.setErrorMessage(text);
    answer.tlvTypes = { kErrorTLV };
    return answer;
}

AccountAnswer AccountAnswer::success(int32_t seq)
{
    AccountAnswer answer;
    answer.responseInfo.setSeq(seq);
    answer.responseInfo.setStatus(AccountStatus::kOk);
    return answer;
}

AccountAnswer AccountAnswer::malformed(int32_t seq, const std::string& why)
{
    AccountAnswer answer = refusal(seq, AccountStatus::kMalformedRequest, kMalformedText);
    answer.note = why;
    return answer;
}

AccountAnswer AccountAnswer::busy(int32_t seq, const std::string& why)
{
    AccountAnswer answer = refusal(seq, AccountStatus::kServiceBusy, kBusyText);
    answer.note = why;
    return answer;
}

std::optional<AccountAnswer> routeByType(const KPLoginDecodedRequest& request,
    const std::vector<AccountCommandRoute>& routes)
{
    for (const auto& route : routes) {
        const auto* command = KPLoginTLVPushOrder::commandForServiceType(route.type);
        if (!command || command->mainCmd != request.header.mainCmd() || command->subCmd != request.header.subCmd())
            continue;
        if (!KPLoginTLVPushOrder::isPushOrder(route.type, request.tlvTypes))
            return AccountAnswer::malformed(request.header.seq(),
                std::string(command->className) + " without its TLVs in order");
        return route.handle(request);
    }
    return std::nullopt;
}

AccountCommands::AccountCommands(std::shared_ptr<BackendContext> context)
    : context_(std::move(context))
    , security_(AccountSecurity::create(context_->clock))
    , sessions_(std::make_shared<AccountSessionCommands>(context_, security_, ticketLifetimes_))
    , groups_ { std::make_shared<AccountPhoneCommands>(context_, security_, sessions_),
        std::make_shared<AccountSocialCommands>(context_, security_, sessions_),
        std::make_shared<AccountQRCommands>(context_, security_, sessions_) }
{
}

AccountAnswer AccountCommands::run(const KPLoginDecodedRequest& request) const
{
    const int16_t main = request.header.mainCmd();
    const int16_t sub = request.header.subCmd();
    if (main == kPasswordLoginMain && sub == kPasswordLoginSub)
        return passwordLogin(request);
    if (auto answer = sessions_->run(request))
        return *answer;
    for (const auto& group : groups_)
        if (auto answer = group->run(request))
            return *answer;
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
        sessions_->loginFailed(name);
        return answer;
    };
    if (name.empty() || password.empty())
        return wrongCredentials("account or password empty");
    // A name longer than any account's is refused before the login rules keep a record of it.
    if (name.size() > kMaxAccountNameBytes) {
        AccountAnswer answer = AccountAnswer::refusal(seq, AccountStatus::kWrongCredentials, kWrongCredentialsText);
        answer.note = "account name longer than its field";
        return answer;
    }
    if (auto refused = sessions_->gateLogin(request, name))
        return *refused;

    auto found = context_->accounts->findByAccount(name);
    if (!found.hasValue()) {
        return AccountAnswer::busy(seq, found.error().message);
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

    return sessions_->loginAnswer(seq, account, name);
}

} // namespace backend
