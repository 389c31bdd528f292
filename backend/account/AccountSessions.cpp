#include "backend/account/AccountSessions.h"

#include "backend/account/AccountCaptcha.h"
#include "backend/account/AccountPhoneCodes.h"
#include "backend/account/AccountPolicy.h"
#include "backend/account/AccountQRSessions.h"
#include "backend/account/AccountSocial.h"
#include "backend/core/ServerClock.h"

#include "login/codec/KPLoginBase64.h"
#include "login/codec/KPLoginByteBuffer.h"

#include <openssl/rand.h>

#include <cctype>

namespace backend {

std::optional<std::string> AccountSessions::issueJumpToken(JumpToken token)
{
    std::string bytes(kJumpTokenBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size())) != 1)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    token.issuedAtMs = now;
    std::erase_if(jumpTokens_, [&](const auto& entry) { return now - entry.second.issuedAtMs > kJumpTokenLifetimeMs; });
    jumpTokens_[bytes] = std::move(token);
    return bytes;
}

std::optional<AccountSessions::JumpToken> AccountSessions::findJumpToken(const std::string& token) const
{
    std::lock_guard lock(mutex_);
    const auto found = jumpTokens_.find(token);
    if (found == jumpTokens_.end())
        return std::nullopt;
    const int64_t age = clock_->nowMs() - found->second.issuedAtMs;
    if (age > kJumpTokenLifetimeMs || age < 0)
        return std::nullopt;
    return found->second;
}

std::optional<AccountSessions::JumpKey> AccountSessions::decodeJumpKey(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'))
            return std::nullopt;
    const KPLoginByteBuffer buffer(KPLoginBase64::dataFromBase64String(text));
    const auto pinLength = buffer.popInt16AtLoc(0);
    if (!pinLength)
        return std::nullopt;
    const uint32_t pinSize = static_cast<uint16_t>(*pinLength);
    const auto pin = buffer.popDataAtLocLength(2, pinSize);
    const auto appId = buffer.popInt16AtLoc(2 + pinSize);
    const auto tokenLength = buffer.popInt16AtLoc(4 + pinSize);
    if (!pin || !appId || !tokenLength)
        return std::nullopt;
    const uint32_t tokenSize = static_cast<uint16_t>(*tokenLength);
    const auto token = buffer.popDataAtLocLength(6 + pinSize, tokenSize);
    if (!token || buffer.getLength() != 6 + pinSize + tokenSize || token->empty())
        return std::nullopt;
    JumpKey key;
    key.pin.assign(pin->begin(), pin->end());
    key.appId = *appId;
    key.token.assign(token->begin(), token->end());
    return key;
}

std::optional<AccountSessions::JumpToken> AccountSessions::verifyJumpKey(const std::string& text) const
{
    const auto key = decodeJumpKey(text);
    if (!key)
        return std::nullopt;
    auto token = findJumpToken(key->token);
    if (!token || token->pin != key->pin || token->appId != key->appId)
        return std::nullopt;
    return token;
}

void AccountSessions::recordRefresh(int64_t oldTicketId, int64_t newTicketId)
{
    std::lock_guard lock(mutex_);
    const auto found = lineRoot_.find(oldTicketId);
    const int64_t root = found == lineRoot_.end() ? oldTicketId : found->second;
    lineRoot_[oldTicketId] = root;
    lineRoot_[newTicketId] = root;
}

std::vector<int64_t> AccountSessions::lineOf(int64_t ticketId) const
{
    std::lock_guard lock(mutex_);
    const auto found = lineRoot_.find(ticketId);
    if (found == lineRoot_.end())
        return { ticketId };
    std::vector<int64_t> line;
    for (const auto& [id, root] : lineRoot_)
        if (root == found->second)
            line.push_back(id);
    return line;
}

void AccountSessions::setPagesBase(std::string base)
{
    std::lock_guard lock(mutex_);
    pagesBase_ = std::move(base);
}

std::string AccountSessions::pagesBase() const
{
    std::lock_guard lock(mutex_);
    return pagesBase_;
}

void AccountSessions::reset()
{
    std::lock_guard lock(mutex_);
    jumpTokens_.clear();
    lineRoot_.clear();
}

std::shared_ptr<AccountSecurity> AccountSecurity::create(std::shared_ptr<ServerClock> clock)
{
    auto security = std::make_shared<AccountSecurity>();
    security->captcha = std::make_shared<AccountCaptcha>(clock);
    security->policy = std::make_shared<AccountPolicy>(clock);
    security->sessions = std::make_shared<AccountSessions>(clock);
    security->phone = std::make_shared<AccountPhoneCodes>(clock);
    security->social = std::make_shared<AccountSocial>(clock);
    security->qr = std::make_shared<AccountQRSessions>(clock);
    return security;
}

void AccountSecurity::resetLoginRules()
{
    captcha->reset();
    policy->reset();
    sessions->reset();
}

void AccountSecurity::reset()
{
    resetLoginRules();
    phone->reset();
    social->reset();
    qr->reset();
}

} // namespace backend
