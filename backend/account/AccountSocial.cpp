/*
 * Holds social identities keyed by provider and open id, plus two sets of short-lived records that
 * point back at an identity: Natter login codes and bind tokens. A Natter code is issued for a
 * known identity and redeemed once, while a KW identity is matched by its access token. bind sets
 * an identity's account and marks its token, and redeemBoundToken then gives that identity back
 * once. Every public method takes the one mutex.
 */
#include "backend/account/AccountSocial.h"

#include "backend/account/AccountRandom.h"
#include "backend/core/ServerClock.h"

namespace backend {

AccountSocial::AccountSocial(std::shared_ptr<ServerClock> clock)
    : clock_(std::move(clock))
{
    // Construction starts from the same state that a reset gives.
    reset();
}

const std::vector<AccountSocial::Identity>& AccountSocial::demoIdentities()
{
    // An empty account marks an identity bound to no account yet.
    static const std::vector<Identity> identities = {
        { Provider::Natter, "nt-open-demo-promoter", "nt-access-demo-promoter", "demo_promoter" },
        { Provider::Natter, "nt-open-unbound", "nt-access-unbound", "" },
        { Provider::KW, "kw-open-demo-promoter", "kw-access-demo-promoter", "demo_promoter" },
        { Provider::KW, "kw-open-unbound", "kw-access-unbound", "" },
    };
    return identities;
}

const char* AccountSocial::providerName(Provider provider) { return provider == Provider::Natter ? "natter" : "kw"; }

// Takes no lock itself; every shown caller already holds mutex_. The optional holds a copy of the
// map entry.
std::optional<AccountSocial::Identity> AccountSocial::identityLocked(const std::pair<Provider, std::string>& key) const
{
    const auto found = identities_.find(key);
    if (found == identities_.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> AccountSocial::issueNatterCode(const std::string& openID)
{
    // The code is drawn before locking; nothing is stored when the draw fails or the open id has
    // no identity.
    const auto code = AccountRandom::hex(12);
    if (!code)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    if (!identityLocked({ Provider::Natter, openID }))
        return std::nullopt;
    const int64_t now = clock_->nowMs();
    natterCodes_.touch(*code, now) = Pending { { Provider::Natter, openID }, now, false };
    return code;
}

std::optional<AccountSocial::Identity> AccountSocial::redeemNatterCode(const std::string& code)
{
    std::lock_guard lock(mutex_);
    return redeemLocked(natterCodes_, code, kCodeLifetimeMs, Redeem::Any);
}

std::optional<AccountSocial::Identity> AccountSocial::redeemLocked(PendingRecords& pending, const std::string& text,
    int64_t lifetimeMs, Redeem redeem)
{
    const int64_t now = clock_->nowMs();
    const Pending* found = pending.find(text, now);
    if (!found || (redeem == Redeem::BoundOnly && !found->bound))
        return std::nullopt;
    const Pending taken = *found;
    // The record is erased before the age check, so a code that is found once is gone even when it
    // proves too old.
    pending.erase(text);
    if (now - taken.issuedAtMs > lifetimeMs)
        return std::nullopt;
    // The identity is read afresh rather than kept in the record, so an account set by bind after
    // issue is returned.
    return identityLocked(taken.identity);
}

std::optional<AccountSocial::Identity> AccountSocial::findKW(const std::string& openID,
    const std::string& accessToken) const
{
    std::lock_guard lock(mutex_);
    auto identity = identityLocked({ Provider::KW, openID });
    // An empty access token is refused even when the stored one is empty too.
    if (!identity || accessToken.empty() || identity->accessToken != accessToken)
        return std::nullopt;
    return identity;
}

std::optional<std::string> AccountSocial::issueBindToken(const Identity& identity)
{
    const auto token = AccountRandom::hex(16);
    if (!token)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    bindTokens_.touch(*token, now) = Pending { { identity.provider, identity.openID }, now, false };
    return token;
}

AccountSocial::BindOutcome AccountSocial::bind(const std::string& token, const std::string& account)
{
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    Pending* found = bindTokens_.find(token, now);
    // A token already bound is refused, so each token binds once; it stays in place for
    // redeemBoundToken.
    if (!found || found->bound || now - found->issuedAtMs > kBindTokenLifetimeMs)
        return BindOutcome::UnknownToken;
    const auto identity = identities_.find(found->identity);
    if (identity == identities_.end())
        return BindOutcome::UnknownToken;
    // The binding lives only in identities_, which reset rebuilds from the demo list.
    identity->second.account = account;
    found->bound = true;
    return BindOutcome::Bound;
}

std::optional<AccountSocial::Identity> AccountSocial::redeemBoundToken(const std::string& token)
{
    std::lock_guard lock(mutex_);
    return redeemLocked(bindTokens_, token, kBindTokenLifetimeMs, Redeem::BoundOnly);
}

nlohmann::json AccountSocial::toJson() const
{
    std::lock_guard lock(mutex_);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [key, identity] : identities_)
        list.push_back({ { "provider", providerName(identity.provider) }, { "openID", identity.openID },
            { "accessToken", identity.accessToken }, { "account", identity.account } });
    return { { "identities", list } };
}

void AccountSocial::reset()
{
    std::lock_guard lock(mutex_);
    identities_.clear();
    for (const auto& identity : demoIdentities())
        identities_[{ identity.provider, identity.openID }] = identity;
    natterCodes_.clear();
    bindTokens_.clear();
}

} // namespace backend
