/*
 * Computes lower-case hex digests and AES-128-CBC ciphertext carried as Base64 text, through
 * OpenSSL's one-shot digest and EVP cipher calls. Both AES directions share runAES, which cuts or
 * zero-fills key and IV to 16 bytes and runs update, then final. Encryption Base64-encodes the
 * result with the default flags. Decryption decodes the Base64 first and demands UTF-8 of the
 * plain bytes. The two-argument forms take their IV from the MD5 of a fixed text.
 */
#include "login/codec/KPLoginCryptHelper.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include <openssl/evp.h>

#include "base/Hex.h"
#include "login/codec/KPLoginBase64.h"
#include "login/codec/KPLoginByteBuffer.h"

namespace {

// The text whose MD5 hex digest is the IV of the two-argument AES forms.
constexpr std::string_view kDefaultIVSource = "nR#kz7Qw2+mvxp";
constexpr size_t kAESBlock = 16;

std::string hexDigest(const EVP_MD* algorithm, std::string_view text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest yields an empty text, not an error.
    if (!EVP_Digest(text.data(), text.size(), digest, &length, algorithm, nullptr))
        return {};
    // MD5 gives 16 bytes and so 32 hex characters; SHA-256 gives 64.
    return base::hexEncode(std::span<const uint8_t>(digest, length), base::HexCase::Lower);
}

std::array<unsigned char, kAESBlock> firstSixteenBytes(std::string_view text)
{
    std::array<unsigned char, kAESBlock> bytes {};
    // Longer texts are cut after 16 bytes. A 5-byte text becomes those 5 bytes followed by 11
    // zeros.
    std::copy_n(text.begin(), std::min(text.size(), bytes.size()), bytes.begin());
    return bytes;
}

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

enum class Direction { Encrypt, Decrypt };

std::optional<KPLoginBytes> runAES(Direction direction, std::span<const uint8_t> input, std::string_view key,
    std::string_view iv)
{
    // The deleter frees the context on every return path, including the early failures.
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
    if (!context)
        return std::nullopt;
    std::array<unsigned char, kAESBlock> keyBytes = firstSixteenBytes(key);
    std::array<unsigned char, kAESBlock> ivBytes = firstSixteenBytes(iv);
    int encrypt = direction == Direction::Encrypt ? 1 : 0;
    if (!EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, keyBytes.data(), ivBytes.data(), encrypt))
        return std::nullopt;
    // OpenSSL takes the length as an int and the output adds one block, so an input that would not
    // fit is refused.
    if (input.size() > static_cast<size_t>(INT32_MAX) - kAESBlock)
        return std::nullopt;

    // One spare block covers the padding that final adds when encrypting: 16 plaintext bytes give
    // 32 ciphertext bytes.
    KPLoginBytes output(input.size() + kAESBlock);
    int written = 0;
    int finalWritten = 0;
    if (!EVP_CipherUpdate(context.get(), output.data(), &written, input.data(), static_cast<int>(input.size())))
        return std::nullopt;
    if (!EVP_CipherFinal_ex(context.get(), output.data() + written, &finalWritten))
        return std::nullopt;
    // Keeps only what update and final wrote. When decrypting, this drops the padding, so 32
    // cipher bytes holding 16 plain bytes shrink to 16.
    output.resize(static_cast<size_t>(written + finalWritten));
    return output;
}

} // namespace

std::string KPLoginCryptHelper::md5(std::string_view text) { return hexDigest(EVP_md5(), text); }
std::string KPLoginCryptHelper::sha1(std::string_view text) { return hexDigest(EVP_sha1(), text); }
std::string KPLoginCryptHelper::sha224(std::string_view text) { return hexDigest(EVP_sha224(), text); }
std::string KPLoginCryptHelper::sha256(std::string_view text) { return hexDigest(EVP_sha256(), text); }
std::string KPLoginCryptHelper::sha384(std::string_view text) { return hexDigest(EVP_sha384(), text); }
std::string KPLoginCryptHelper::sha512(std::string_view text) { return hexDigest(EVP_sha512(), text); }

std::optional<std::string> KPLoginCryptHelper::AESEncryptKeyIv(std::string_view text, std::string_view key,
    std::string_view iv)
{
    auto plain = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::optional<KPLoginBytes> cipher = runAES(Direction::Encrypt, plain, key, iv);
    if (!cipher)
        return std::nullopt;
    return KPLoginBase64::base64StringFromData(*cipher);
}

std::optional<std::string> KPLoginCryptHelper::AESDecryptKeyIv(std::string_view text, std::string_view key,
    std::string_view iv)
{
    KPLoginBytes cipher = KPLoginBase64::dataFromBase64String(text);
    std::optional<KPLoginBytes> plain = runAES(Direction::Decrypt, cipher, key, iv);
    if (!plain)
        return std::nullopt;
    // Reads the whole plaintext as text, which yields nothing when it is not valid UTF-8.
    return KPLoginByteBuffer(*plain).popStringAtLoc(0);
}

std::optional<std::string> KPLoginCryptHelper::AESEncrypt(std::string_view text, std::string_view key)
{
    // The IV text is a 32-character hex digest, and runAES keeps only its first 16 characters.
    return AESEncryptKeyIv(text, key, md5(kDefaultIVSource));
}

std::optional<std::string> KPLoginCryptHelper::AESDecrypt(std::string_view text, std::string_view key)
{
    return AESDecryptKeyIv(text, key, md5(kDefaultIVSource));
}
