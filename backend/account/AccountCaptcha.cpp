#include "backend/account/AccountCaptcha.h"

#include "backend/core/ServerClock.h"
#include "backend/pages/PngWriter.h"
#include "base/Hex.h"

#include <openssl/rand.h>

#include <array>
#include <vector>

namespace backend {
namespace {

// 5x7 glyphs of the ten digits, one row per byte, the five low bits from left to right.
constexpr std::array<std::array<uint8_t, 7>, 10> kGlyphs = { {
    { 0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E },
    { 0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E },
    { 0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F },
    { 0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E },
    { 0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02 },
    { 0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E },
    { 0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E },
    { 0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08 },
    { 0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E },
    { 0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C },
} };
constexpr uint32_t kScale = 3;
constexpr uint32_t kMargin = 4;

std::optional<std::vector<uint8_t>> randomBytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<std::string> AccountCaptcha::picture(const std::string& digits)
{
    if (digits.empty())
        return std::nullopt;
    const uint32_t cell = 6 * kScale;
    const uint32_t width = kMargin * 2 + cell * static_cast<uint32_t>(digits.size());
    const uint32_t height = kMargin * 2 + 7 * kScale;
    std::vector<uint8_t> pixels(size_t(width) * height, 0xF0);
    // A light diagonal pattern, so the picture is not a plain copy of the glyphs.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if ((x + 2 * y) % 7 == 0)
                pixels[size_t(y) * width + x] = 0xC8;
    for (size_t i = 0; i < digits.size(); ++i) {
        const char c = digits[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto& glyph = kGlyphs[static_cast<size_t>(c - '0')];
        const uint32_t left = kMargin + cell * static_cast<uint32_t>(i);
        // Every other digit sits one pixel lower.
        const uint32_t top = kMargin - (i % 2 == 0 ? 1 : 0);
        for (uint32_t row = 0; row < 7; ++row)
            for (uint32_t col = 0; col < 5; ++col) {
                if (!(glyph[row] & (0x10 >> col)))
                    continue;
                for (uint32_t dy = 0; dy < kScale; ++dy)
                    for (uint32_t dx = 0; dx < kScale; ++dx)
                        pixels[size_t(top + row * kScale + dy) * width + left + col * kScale + dx] = 0x20;
            }
    }
    return PngWriter::gray(width, height, pixels);
}

std::optional<AccountCaptcha::Issue> AccountCaptcha::issueLocked(const std::string& account, int64_t chainStartMs,
    int refreshes)
{
    const auto keyBytes = randomBytes(16);
    const auto digitBytes = randomBytes(kDigits);
    if (!keyBytes || !digitBytes)
        return std::nullopt;
    Issue issue;
    issue.key = base::hexEncode(*keyBytes, base::HexCase::Lower);
    Entry entry;
    for (uint8_t byte : *digitBytes)
        entry.answer += static_cast<char>('0' + byte % 10);
    auto png = picture(entry.answer);
    if (!png)
        return std::nullopt;
    issue.picture = std::move(*png);
    entry.account = account;
    entry.issuedAtMs = clock_->nowMs();
    entry.chainStartMs = chainStartMs ? chainStartMs : entry.issuedAtMs;
    entry.refreshes = refreshes;
    keys_.touch(issue.key, entry.issuedAtMs) = std::move(entry);
    return issue;
}

std::optional<AccountCaptcha::Issue> AccountCaptcha::issue(const std::string& account)
{
    std::lock_guard lock(mutex_);
    return issueLocked(account, 0, 0);
}

AccountCaptcha::Check AccountCaptcha::check(const std::string& key, const std::string& answer,
    const std::string& account)
{
    std::lock_guard lock(mutex_);
    const Entry* found = keys_.find(key, clock_->nowMs());
    if (!found)
        return Check::Unknown;
    const Entry entry = *found;
    keys_.erase(key);
    if (!entry.account.empty() && entry.account != account)
        return Check::Wrong;
    return entry.answer == answer ? Check::Right : Check::Wrong;
}

AccountCaptcha::Refreshed AccountCaptcha::refresh(const std::string& key)
{
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    Refreshed result;
    const Entry* found = keys_.find(key, now);
    if (!found)
        return result;
    const Entry old = *found;
    int refreshes = old.refreshes + 1;
    int64_t chainStart = old.chainStartMs;
    if (now - chainStart > kRefreshWindowMs) {
        chainStart = now;
        refreshes = 1;
    }
    if (refreshes > kMaxRefreshes) {
        result.outcome = Refresh::TooFast;
        return result;
    }
    auto issued = issueLocked(old.account, chainStart, refreshes);
    if (!issued)
        return result;
    keys_.erase(key);
    result.outcome = Refresh::Issued;
    result.issue = std::move(*issued);
    return result;
}

std::optional<std::string> AccountCaptcha::answerFor(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    const int64_t now = clock_->nowMs();
    const Entry* found = keys_.find(key, now);
    if (!found || now - found->issuedAtMs > kLifetimeMs)
        return std::nullopt;
    return found->answer;
}

void AccountCaptcha::reset()
{
    std::lock_guard lock(mutex_);
    keys_.clear();
}

} // namespace backend
