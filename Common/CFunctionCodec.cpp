// CFunction's digests, DES cipher and Base64 texts.

#include "Common/CFunction.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <span>

#include <openssl/evp.h>
#include <openssl/provider.h>

#include "login/KPLoginBase64.h"
#include "login/KPLoginCryptHelper.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Utf8.h"

namespace {

// DES lives in OpenSSL 3's legacy provider. It is loaded into a library context of our own so the
// rest of the process keeps the default provider set; without the module the cipher fails and the
// operations answer nothing, as a failed cipher does.
class DESCipher {
public:
    static const DESCipher& shared()
    {
        static const DESCipher cipher;
        return cipher;
    }

    DESCipher(const DESCipher&) = delete;
    DESCipher& operator=(const DESCipher&) = delete;

    std::optional<std::string> run(std::string_view data, std::string_view key, bool encrypt) const
    {
        if (!cipher_)
            return std::nullopt;
        std::array<unsigned char, 8> keyBytes {};
        for (std::size_t i = 0; i < keyBytes.size() && i < key.size(); ++i)
            keyBytes[i] = static_cast<unsigned char>(key[i]);

        std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
            &EVP_CIPHER_CTX_free);
        if (!context || EVP_CipherInit_ex2(context.get(), cipher_, keyBytes.data(), nullptr, encrypt ? 1 : 0, nullptr) != 1)
            return std::nullopt;
        std::string out(data.size() + 8, '\0');
        int written = 0;
        int finalWritten = 0;
        auto* output = reinterpret_cast<unsigned char*>(out.data());
        if (EVP_CipherUpdate(context.get(), output, &written, reinterpret_cast<const unsigned char*>(data.data()),
                static_cast<int>(data.size()))
                != 1
            || EVP_CipherFinal_ex(context.get(), output + written, &finalWritten) != 1)
            return std::nullopt;
        out.resize(static_cast<std::size_t>(written + finalWritten));
        return out;
    }

private:
    DESCipher()
    {
        library_ = OSSL_LIB_CTX_new();
        if (!library_)
            return;
        legacy_ = OSSL_PROVIDER_load(library_, "legacy");
        default_ = OSSL_PROVIDER_load(library_, "default");
        if (legacy_ && default_)
            cipher_ = EVP_CIPHER_fetch(library_, "DES-ECB", nullptr);
    }

    ~DESCipher()
    {
        EVP_CIPHER_free(cipher_);
        if (legacy_)
            OSSL_PROVIDER_unload(legacy_);
        if (default_)
            OSSL_PROVIDER_unload(default_);
        OSSL_LIB_CTX_free(library_);
    }

    OSSL_LIB_CTX* library_ = nullptr;
    OSSL_PROVIDER* legacy_ = nullptr;
    OSSL_PROVIDER* default_ = nullptr;
    EVP_CIPHER* cipher_ = nullptr;
};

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
    return DESCipher::shared().run(data, key, true);
}

std::optional<std::string> CFunction::DESDecrypt(std::string_view data, std::string_view key)
{
    return DESCipher::shared().run(data, key, false);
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
