#include "backend/account/AccountRandom.h"

#include "base/Hex.h"

#include <openssl/rand.h>

#include <vector>

namespace backend::AccountRandom {
namespace {

std::optional<std::vector<unsigned char>> drawBytes(size_t count)
{
    std::vector<unsigned char> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<std::string> hex(size_t bytes)
{
    const auto drawn = drawBytes(bytes);
    if (!drawn)
        return std::nullopt;
    return base::hexEncode(*drawn, base::HexCase::Lower);
}

std::optional<std::string> digits(size_t count)
{
    const auto drawn = drawBytes(count);
    if (!drawn)
        return std::nullopt;
    std::string text;
    // 250 is the largest multiple of ten below 256: bytes above it are drawn again, so that every
    // digit is equally likely.
    for (unsigned char byte : *drawn) {
        while (byte >= 250) {
            const auto again = drawBytes(1);
            if (!again)
                return std::nullopt;
            byte = (*again)[0];
        }
        text += static_cast<char>('0' + byte % 10);
    }
    return text;
}

} // namespace backend::AccountRandom
