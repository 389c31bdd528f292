// CFunction's digests, DES cipher and Base64 texts.

#include "Common/CFunction.h"

#include <array>
#include <cstdint>
#include <span>

#include "login/codec/KPLoginBase64.h"
#include "login/codec/KPLoginCryptHelper.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/Utf8.h"
#include "platform/security/CommonCrypto.h"

namespace {

// DES, ECB mode, PKCS#7 padding through the platform's cipher call, under the first 8 bytes of
// the key (zero bytes where the key is shorter). A failed cipher answers nothing.
std::optional<std::string> CFunctionCodecDES(platform::CCOperation operation, std::string_view data,
    std::string_view key)
{
    std::array<unsigned char, platform::kCCKeySizeDES> keyBytes {};
    for (std::size_t i = 0; i < keyBytes.size() && i < key.size(); ++i)
        keyBytes[i] = static_cast<unsigned char>(key[i]);
    std::string out(data.size() + platform::kCCBlockSizeDES, '\0');
    std::size_t moved = 0;
    if (platform::CCCrypt(operation, platform::kCCAlgorithmDES,
            platform::kCCOptionPKCS7Padding | platform::kCCOptionECBMode, keyBytes.data(), keyBytes.size(), nullptr,
            data.data(), data.size(), out.data(), out.size(), &moved)
        != platform::kCCSuccess)
        return std::nullopt;
    out.resize(moved);
    return out;
}

std::string bundleKey() { return platform::NSBundle::mainBundle()->bundleIdentifier().value_or(""); }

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
// the platform's decoder refuses a damaged text instead of reading it short.
std::optional<std::string> CFunction::dataWithBase64EncodedString(std::string_view text)
{
    return platform::NSData::dataWithBase64EncodedString(text);
}
