/*
 * Keeps the account service's jump tokens and a map from each refreshed ticket to the first ticket
 * of its line, both behind one mutex and both timed by the server clock. A jump token is stored
 * under fresh random bytes. A key is later decoded, matched to its token, and the requested use is
 * spent. lineOf hands dropJumpTokensOf a whole line of ticket ids. The file also builds
 * AccountSecurity, whose parts share one clock, and resets them in two scopes.
 */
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

#include <algorithm>
#include <cctype>

namespace backend {

AccountSessions::AccountSessions(std::shared_ptr<ServerClock> clock)
    : clock_(std::move(clock))
    , jumpTokens_(kMaxJumpTokens, kJumpTokenLifetimeMs)
    , lineRoot_(kMaxTicketLines, kTicketLineLifetimeMs)
{
}

std::optional<std::string> AccountSessions::issueJumpToken(JumpToken token)
{
    // The random bytes are drawn before the lock is taken; when RAND_bytes fails nothing is
    // stored.
    std::string bytes(kJumpTokenBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size())) != 1)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    // The issue time comes from the server clock and replaces whatever the caller set;
    // verifyJumpKey refuses a token stamped later than the current time.
    token.issuedAtMs = now;
    jumpTokens_.touch(bytes, now) = std::move(token);
    return bytes;
}

void AccountSessions::dropJumpTokensOf(const std::vector<int64_t>& ticketIds)
{
    std::lock_guard lock(mutex_);
    jumpTokens_.eraseIf([&](const std::string&, const JumpToken& token) {
        return std::find(ticketIds.begin(), ticketIds.end(), token.ticketId) != ticketIds.end();
    });
}

std::optional<AccountSessions::JumpKey> AccountSessions::decodeJumpKey(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    // Only the URL-safe Base64 alphabet without padding passes, so '=', '+' or '/' is refused
    // before any decoding.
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
    // For example, a 3-byte pin and a 24-byte token make 6+3+24 = 33 bytes: pin at 2, application
    // id at 5, token length at 7, token from 9. Any other total, or an empty token, is refused.
    if (!token || buffer.getLength() != 6 + pinSize + tokenSize || token->empty())
        return std::nullopt;
    JumpKey key;
    key.pin.assign(pin->begin(), pin->end());
    key.appId = *appId;
    key.token.assign(token->begin(), token->end());
    return key;
}

std::optional<AccountSessions::JumpToken> AccountSessions::verifyJumpKey(const std::string& text, JumpUse use)
{
    const auto key = decodeJumpKey(text);
    if (!key)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    JumpToken* token = jumpTokens_.find(key->token, now);
    // A token stamped after now, as when the clock has moved back, is refused, as is one whose pin
    // or application id differs from the key's.
    if (!token || now < token->issuedAtMs || token->pin != key->pin || token->appId != key->appId)
        return std::nullopt;
    // PageLoad and BackToApp set their flag on the stored record, so a second such use fails while
    // Redirect can repeat; the copy returned shows the flags after this use.
    switch (use) {
    case JumpUse::Redirect:
        break;
    case JumpUse::PageLoad:
        if (token->pageLoaded)
            return std::nullopt;
        token->pageLoaded = true;
        break;
    case JumpUse::BackToApp:
        if (token->ticketGiven)
            return std::nullopt;
        token->ticketGiven = true;
        break;
    }
    return *token;
}

void AccountSessions::recordRefresh(int64_t oldTicketId, int64_t newTicketId)
{
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    const int64_t* found = lineRoot_.find(oldTicketId, now);
    // The first refresh of a ticket roots a line at it and later refreshes inherit that root: A to
    // B, then B to C, maps A, B and C all to A. Touching the old id also renews its record.
    const int64_t root = found ? *found : oldTicketId;
    lineRoot_.touch(oldTicketId, now) = root;
    lineRoot_.touch(newTicketId, now) = root;
}

std::vector<int64_t> AccountSessions::lineOf(int64_t ticketId) const
{
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    const int64_t* found = lineRoot_.find(ticketId, now);
    // A ticket never refreshed has no record and is a line of its own.
    if (!found)
        return { ticketId };
    const int64_t root = *found;
    std::vector<int64_t> line;
    // Every live record is scanned, so the cost follows the number of records kept, not the length
    // of this line.
    lineRoot_.forEach(now, [&](int64_t id, int64_t rootOfId) {
        if (rootOfId == root)
            line.push_back(id);
    });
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
    // All parts share one clock, so their lifetimes are measured on the same time line.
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
