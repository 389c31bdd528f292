/*
 * Makes 16-character request keys from the C library generator and wraps messages with the TEA
 * routines. Results are Base64 with flags 2 only: one line, padded, standard alphabet. A request
 * body is the key's 16 bytes followed by the ciphertext; an answer is the ciphertext alone.
 * decryptMsg and decryptRequestMsg reverse these two forms. An allocation failure inside any
 * wrapper becomes an absent result.
 */
#include "login/codec/KPLoginRequestCryptor.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <new>

#include "login/codec/KPLoginBase64.h"
#include "login/codec/KPLoginRandomGenerator.h"
#include "login/codec/KPLoginTea.h"

namespace {

constexpr char kKeyCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int64_t kKeyCharacterCount = 62;

// The first 16 bytes of the key text, zero-filled when it is shorter.
std::array<uint8_t, KPLoginRequestCryptor::kKeyLength> keyBytes(std::string_view key)
{
    std::array<uint8_t, KPLoginRequestCryptor::kKeyLength> bytes {};
    // Longer keys are cut after 16 bytes. A 10-character key gets 6 trailing zero bytes.
    std::copy_n(key.begin(), std::min(key.size(), bytes.size()), bytes.begin());
    return bytes;
}

std::optional<KPLoginBytes> decipher(std::span<const uint8_t> cipher, const uint8_t* key)
{
    // The output starts at the ciphertext's size, and the resize keeps whatever length teaDecrypt
    // reports back.
    KPLoginBytes message(cipher.size());
    size_t length = message.size();
    if (!teaDecrypt(cipher.data(), cipher.size(), key, message.data(), &length))
        return std::nullopt;
    message.resize(length);
    return message;
}

} // namespace

std::string KPLoginRequestCryptor::getRandomKey() { return makeKey(std::time(nullptr)); }

std::string KPLoginRequestCryptor::getRandomKeyForTesting(std::time_t now) { return makeKey(now); }

std::string KPLoginRequestCryptor::makeKey(std::time_t now)
{
    // The lock is held across the seeding and all 16 draws, so no other thread can reseed or draw
    // in between. The key therefore depends only on now.
    auto generatorLock = KPLoginRandomGenerator::lock();
    std::srand(static_cast<unsigned>(now));
    std::string key;
    key.reserve(kKeyLength);
    for (size_t i = 0; i < kKeyLength; ++i) {
        // Scaled in 64 bits: rand() times 62 overflows a 32-bit int.
        int64_t index = static_cast<int64_t>(std::rand()) * kKeyCharacterCount / (static_cast<int64_t>(RAND_MAX) + 1);
        key += kKeyCharacters[index];
    }
    return key;
}

std::optional<std::string> KPLoginRequestCryptor::encryptMsg(std::span<const uint8_t> msg, std::string_view key)
{
    try {
        std::array<uint8_t, kKeyLength> keyData = keyBytes(key);
        // Makes room for the 16 key bytes, with the ciphertext written directly after them.
        KPLoginBytes body(kKeyLength + teaEncryptedLength(msg.size()));
        std::copy(keyData.begin(), keyData.end(), body.begin());
        size_t cipherLength = 0;
        teaEncrypt(msg.data(), msg.size(), keyData.data(), body.data() + kKeyLength, &cipherLength);
        return KPLoginBase64::base64StringFromDataFlags(body, KPLoginBase64::kOneLine);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<std::string> KPLoginRequestCryptor::encryptData(std::span<const uint8_t> data, std::string_view key)
{
    try {
        std::array<uint8_t, kKeyLength> keyData = keyBytes(key);
        KPLoginBytes cipher(teaEncryptedLength(data.size()));
        size_t cipherLength = 0;
        teaEncrypt(data.data(), data.size(), keyData.data(), cipher.data(), &cipherLength);
        return KPLoginBase64::base64StringFromDataFlags(cipher, KPLoginBase64::kOneLine);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<KPLoginBytes> KPLoginRequestCryptor::decryptMsg(std::string_view text, std::string_view key)
{
    try {
        KPLoginBytes cipher = KPLoginBase64::dataFromBase64StringFlags(text, KPLoginBase64::kOneLine);
        std::array<uint8_t, kKeyLength> keyData = keyBytes(key);
        return decipher(cipher, keyData.data());
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<KPLoginDecryptedRequest> KPLoginRequestCryptor::decryptRequestMsg(std::string_view text)
{
    try {
        // The body's first 16 bytes hold the key in clear, and they serve directly as the TEA key
        // for the rest of the body.
        KPLoginBytes body = KPLoginBase64::dataFromBase64StringFlags(text, KPLoginBase64::kOneLine);
        if (body.size() < kKeyLength)
            return std::nullopt;
        std::span<const uint8_t> bytes(body);
        std::optional<KPLoginBytes> message = decipher(bytes.subspan(kKeyLength), bytes.data());
        if (!message)
            return std::nullopt;
        // The key text is built from the same 16 bytes and returned together with the deciphered
        // message.
        return KPLoginDecryptedRequest { std::string(body.begin(), body.begin() + kKeyLength), std::move(*message) };
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}
