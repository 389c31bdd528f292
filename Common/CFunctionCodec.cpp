// CFunction's digests, DES cipher and Base64 texts.

#include "Common/CFunction.h"

#include <array>
#include <cstdint>
#include <span>

#include "login/KPLoginBase64.h"
#include "login/KPLoginCryptHelper.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Utf8.h"
#include "platform/security/CommonCrypto.h"

namespace {

// DES, ECB mode, PKCS#7 padding through the platform's cipher call, under the first 8 bytes of
// the key (zero bytes where the key is shorter). A failed cipher answers nothing.
std::optional<std::string> CFunctionCodecDES(platform::CCOperation operation, std::string_view data, std::string_view key)
{
    std::array<unsigned char, platform::kCCKeySizeDES> keyBytes {};
    for (std::size_t i = 0; i < keyBytes.size() && i < key.size(); ++i)
        keyBytes[i] = static_cast<unsigned char>(key[i]);
    std::string out(data.size() + platform::kCCBlockSizeDES, '\0');
    std::size_t moved = 0;
    if (platform::CCCrypt(operation, platform::kCCAlgorithmDES, platform::kCCOptionPKCS7Padding | platform::kCCOptionECBMode,
            keyBytes.data(), keyBytes.size(), nullptr, data.data(), data.size(), out.data(), out.size(), &moved)
        != platform::kCCSuccess)
        return std::nullopt;
    out.resize(moved);
    return out;
}

std::string bundleKey() { return platform::NSBundle::mainBundle()->bundleIdentifier().value_or(""); }

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool isBase64Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

} // namespace

std::string CFunction::md5Hash(std::string_view text) { return KPLoginCryptHelper::md5(text); }

std::string CFunction::base64StringFromText(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return "";
    const auto enciphered = DESEncrypt(*text, bundleKey());
    return enciphered ? base64EncodedStringFrom(*enciphered) : "";
}

std::optional<std::string> CFunction::textFromBase64String(const std::optional<std::string>& base64)
{
    if (!base64 || base64->empty())
        return "";
    const auto data = dataWithBase64EncodedString(*base64);
    if (!data)
        return std::nullopt;
    auto text = DESDecrypt(*data, bundleKey());
    if (!text || !platform::detail::isValidUtf8(*text))
        return std::nullopt;
    return text;
}

std::optional<std::string> CFunction::DESEncrypt(std::string_view data, std::string_view key)
{
    return CFunctionCodecDES(platform::kCCEncrypt, data, key);
}

std::optional<std::string> CFunction::DESDecrypt(std::string_view data, std::string_view key)
{
    return CFunctionCodecDES(platform::kCCDecrypt, data, key);
}

std::string CFunction::base64EncodedStringFrom(std::string_view data)
{
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    return KPLoginBase64::base64StringFromDataFlags(bytes, KPLoginBase64::kOneLine);
}

// Stricter than the login library's decoder, which skips every character outside its alphabet:
// here only white space and "=" are skipped, so a damaged text is refused instead of read short.
std::optional<std::string> CFunction::dataWithBase64EncodedString(std::string_view text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t group = 0;
    int count = 0;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::nullopt;
        if (c == '=' || isBase64Space(c))
            continue;
        const int value = base64Value(c);
        if (value < 0)
            return std::nullopt;
        group = group << 6 | static_cast<uint32_t>(value);
        if (++count == 4) {
            out.push_back(static_cast<char>(group >> 16 & 0xFF));
            out.push_back(static_cast<char>(group >> 8 & 0xFF));
            out.push_back(static_cast<char>(group & 0xFF));
            group = 0;
            count = 0;
        }
    }
    if (count == 1)
        return std::nullopt;
    if (count == 2)
        out.push_back(static_cast<char>(group >> 4 & 0xFF));
    if (count == 3) {
        out.push_back(static_cast<char>(group >> 10 & 0xFF));
        out.push_back(static_cast<char>(group >> 2 & 0xFF));
    }
    return out;
}
