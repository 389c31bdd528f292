#include "platform/foundation/NSUUID.h"

#include "base/Hex.h"

#include <algorithm>
#include <mutex>
#include <random>
#include <vector>

namespace platform {

namespace {

void fillRandom(std::array<std::uint8_t, 16>& bytes)
{
    // One system-seeded generator for the process; the lock keeps concurrent callers apart.
    static std::mutex mutex;
    static std::mt19937_64 generator([] {
        std::random_device device;
        std::seed_seq seed { device(), device(), device(), device(), device(), device(), device(), device() };
        return std::mt19937_64(seed);
    }());
    std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        std::uint64_t value = generator();
        for (std::size_t j = 0; j < 8; ++j, value >>= 8)
            bytes[i + j] = static_cast<std::uint8_t>(value);
    }
}

} // namespace

NSUUID::NSUUID()
{
    fillRandom(bytes_);
    bytes_[6] = static_cast<std::uint8_t>((bytes_[6] & 0x0F) | 0x40);
    bytes_[8] = static_cast<std::uint8_t>((bytes_[8] & 0x3F) | 0x80);
}

std::optional<NSUUID> NSUUID::UUIDWithString(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    std::string digits;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
        } else {
            digits += text[i];
        }
    }
    const std::optional<std::vector<std::uint8_t>> decoded = base::hexDecode(digits);
    if (!decoded)
        return std::nullopt;
    std::array<std::uint8_t, 16> bytes {};
    std::copy(decoded->begin(), decoded->end(), bytes.begin());
    return NSUUID(bytes);
}

std::string NSUUID::UUIDString() const
{
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        base::appendHexByte(text, bytes_[i], base::HexCase::Upper);
    }
    return text;
}

std::string NSUUID::UUIDStringWithoutDashes() const
{
    std::string text = UUIDString();
    std::erase(text, '-');
    return text;
}

} // namespace platform
