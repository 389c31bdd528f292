/*
 * Answers the social-login commands by routing each request type to a Natter-code, KW-identity or
 * back-to-app handler; each handler turns the request into an AccountSocial identity and passes it
 * on to a shared answer path. An identity bound to no account gets a fresh bind token and the bind
 * page's URL. A bound identity's account is looked up in the account store and checked for a
 * forced status from the policy. Otherwise it gets the ordinary session login, with the social
 * token set and user information added. A store failure answers busy, while an account that no
 * longer exists answers the code-refused status.
 */
#include "backend/account/AccountSocialCommands.h"

#include "backend/account/AccountPolicy.h"
#include "backend/account/AccountSessionCommands.h"
#include "backend/account/AccountSessions.h"
#include "backend/core/BackendContext.h"

namespace backend {
namespace {

using namespace AccountAnswerValues;

// Lifetime in seconds written into the token set's expire time; the refresh token and scope set
// beside it are built from fixed texts and the identity, not kept anywhere.
constexpr int32_t kTokenSetExpireSeconds = 7200;

// Refusal texts sent with the statuses below; the code-refused text also covers an unknown or used
// bind token and a bound account that no longer exists.
const char* const kSocialCodeRefusedText = "授权已失效，请重新授权";
const char* const kKWRefusedText = "授权信息无效";
const char* const kSocialUnboundText = "该账号尚未绑定，请先绑定";
const char* const kSocialRefusedText = "服务拒绝了该请求";

// The token set carries the identity's stored access token, a refresh token made from its open id
// (open id "abc" gives "refresh-abc"), and a scope chosen by provider. The TLV type is appended so
// that the fields set here are emitted.
void putSocialTokenSet(AccountAnswer& answer, const AccountSocial::Identity& identity)
{
    KPLoginResponseInfo& info = answer.responseInfo;
    info.setAccessToken(identity.accessToken);
    info.setExpireTime(kTokenSetExpireSeconds);
    info.setRefreshToken("refresh-" + identity.openID);
    info.setOpenID(identity.openID);
    info.setScope(identity.provider == AccountSocial::Provider::Natter ? "snsapi_userinfo" : "get_user_info");
    answer.tlvTypes.push_back(kTokenSetTLV);
}

} // namespace

// Types 81 and 88 both redeem a Natter code, and types 87 and 89 both look up a KW identity; type
// 84 is the back-to-app login with a bound token.
std::optional<AccountAnswer> AccountSocialCommands::run(const KPLoginDecodedRequest& request) const
{
    using R = const KPLoginDecodedRequest&;
    return routeByType(request,
        { { 81, [this](R r) { return natterLogin(r); } }, { 84, [this](R r) { return backToApp(r); } },
            { 87, [this](R r) { return kwLogin(r); } }, { 88, [this](R r) { return natterLogin(r); } },
            { 89, [this](R r) { return kwLogin(r); } } });
}

AccountAnswer AccountSocialCommands::natterLogin(const KPLoginDecodedRequest& request) const
{
    const int32_t seq = request.header.seq();
    // A request without the code TLV redeems an empty text, which takes the same refusal path as
    // an unknown, used or expired code.
    const auto identity = security_->social->redeemNatterCode(request.tlvInfo.ntCode().value_or(""));
    if (!identity)
        return AccountAnswer::refusal(seq, AccountStatus::kSocialCodeRefused, kSocialCodeRefusedText);
    return identityAnswer(seq, *identity);
}

AccountAnswer AccountSocialCommands::kwLogin(const KPLoginDecodedRequest& request) const
{
    const int32_t seq = request.header.seq();
    // Both the open id and the access token must match a known KW identity; a missing field is
    // looked up as an empty text.
    const auto identity = security_->social->findKW(request.tlvInfo.kwOpenID().value_or(""),
        request.tlvInfo.kwAccessToken().value_or(""));
    if (!identity)
        return AccountAnswer::refusal(seq, AccountStatus::kKWIdentityRefused, kKWRefusedText);
    return identityAnswer(seq, *identity);
}

AccountAnswer AccountSocialCommands::backToApp(const KPLoginDecodedRequest& request) const
{
    const int32_t seq = request.header.seq();
    // Redeeming uses the token up before the account lookup below runs, so a busy answer here
    // still leaves the token spent.
    const auto identity = security_->social->redeemBoundToken(request.tlvInfo.token().value_or(""));
    if (!identity)
        return AccountAnswer::refusal(seq, AccountStatus::kSocialCodeRefused, kSocialCodeRefusedText);
    // The binding names the account by login name. A store error answers busy, and an account that
    // is gone answers like a bad token. This path goes straight to socialLogin, so no forced
    // status is consulted.
    auto account = context_->accounts->findByAccount(identity->account);
    if (!account.hasValue())
        return AccountAnswer::busy(seq, account.error().message);
    if (!account.value())
        return AccountAnswer::refusal(seq, AccountStatus::kSocialCodeRefused, kSocialCodeRefusedText);
    return socialLogin(seq, *identity, *account.value());
}

AccountAnswer AccountSocialCommands::identityAnswer(int32_t seq, const AccountSocial::Identity& identity) const
{
    const bool natter = identity.provider == AccountSocial::Provider::Natter;
    // An unbound identity is refused with its provider's unbound status, but it carries a new bind
    // token both as raw bytes and inside the bind page URL: the pages base, then
    // "/m/bindsocial?token=", then the token.
    if (identity.account.empty()) {
        const auto token = security_->social->issueBindToken(identity);
        if (!token)
            return AccountAnswer::busy(seq, "no random bytes for a bind token");
        AccountAnswer answer = AccountAnswer::refusal(seq,
            natter ? AccountStatus::kNatterUnbound : AccountStatus::kKWUnbound, kSocialUnboundText);
        answer.responseInfo.setToken(KPLoginBytes(token->begin(), token->end()));
        answer.responseInfo.setWelcomeUrl(security_->sessions->pagesBase() + "/m/bindsocial?token=" + *token);
        answer.tlvTypes.push_back(kTokenTLV);
        answer.tlvTypes.push_back(kWelcomeUrlTLV);
        answer.note
            = std::string(AccountSocial::providerName(identity.provider)) + " identity " + identity.openID + " unbound";
        return answer;
    }
    auto account = context_->accounts->findByAccount(identity.account);
    if (!account.hasValue())
        return AccountAnswer::busy(seq, account.error().message);
    if (!account.value())
        return AccountAnswer::refusal(seq, AccountStatus::kSocialCodeRefused, kSocialCodeRefusedText);
    // The forced status is taken only for a bound account that exists. A forced kOk falls through
    // to the normal login. Of the forced refusals, only the two token-refused statuses also carry
    // the token set.
    if (auto forced = security_->policy->takeForcedStatus(identity.account);
        forced && forced->status != AccountStatus::kOk) {
        AccountAnswer answer
            = AccountAnswer::refusal(seq, forced->status, forced->errorMessage.value_or(kSocialRefusedText));
        if (forced->status == AccountStatus::kNatterTokenRefused || forced->status == AccountStatus::kKWTokenRefused)
            putSocialTokenSet(answer, identity);
        answer.account = identity.account;
        answer.note = "forced status " + std::to_string(forced->status);
        return answer;
    }
    return socialLogin(seq, identity, *account.value());
}

AccountAnswer AccountSocialCommands::socialLogin(int32_t seq, const AccountSocial::Identity& identity,
    const Account& account) const
{
    // The session login decides the status; any non-zero status is returned as it is, without the
    // social fields.
    AccountAnswer answer = sessions_->loginAnswer(seq, account, account.account);
    if (answer.responseInfo.status() != AccountStatus::kOk)
        return answer;
    putSocialTokenSet(answer, identity);
    const bool natter = identity.provider == AccountSocial::Provider::Natter;
    // The user information is a JSON text holding the account's display name and the identity's
    // open id; the union type is 1 for Natter and 2 for KW.
    answer.responseInfo.setUserInfo(
        nlohmann::json { { "nickname", account.displayName }, { "openID", identity.openID } }.dump());
    answer.responseInfo.setUnionType(natter ? 1 : 2);
    answer.tlvTypes.push_back(kUserInfoTLV);
    answer.note = std::string(AccountSocial::providerName(identity.provider)) + " login; " + answer.note;
    return answer;
}

} // namespace backend
