/*
 * Runs DES in ECB mode with PKCS#7 padding through the platform's cryptor calls, in two shapes.
 * The four-argument doCipher creates a cryptor, runs one update and a final over the whole input,
 * and keeps whatever bytes came out even after a failed step; the encrypt and decrypt wrappers
 * feed it and do the Base64 on either side. The three-argument doCipher is a single one-shot call
 * that does its own Base64. Both derive the key bytes through madesKeyBytes.
 */
#include "QHMA/MADES.h"

#include <array>
#include <memory>

#include "QHMA/MABase64.h"
#include "QHMA/MAZNLog.h"
#include "platform/foundation/NSStringFormat.h"

namespace {

using platform::CCCryptorStatus;

// The key's first 8 bytes, zero bytes where the key is shorter.
std::array<unsigned char, platform::kCCKeySizeDES> madesKeyBytes(std::string_view key)
{
    // Value-initialised, so "abc" gives a, b, c and five zero bytes; bytes past the eighth are
    // ignored.
    std::array<unsigned char, platform::kCCKeySizeDES> bytes {};
    for (std::size_t i = 0; i < bytes.size() && i < key.size(); ++i)
        bytes[i] = static_cast<unsigned char>(key[i]);
    return bytes;
}

void madesComplain(int line, std::string_view message) { MAZNLog::file(__FILE__, "doCipher", line, message); }

std::string madesStatusText(CCCryptorStatus status)
{
    switch (status) {
    case platform::kCCParamError:
        return "PARAM ERROR";
    case platform::kCCBufferTooSmall:
        return "BUFFER TOO SMALL";
    case platform::kCCMemoryFailure:
        return "MEMORY FAILURE";
    case platform::kCCAlignmentError:
        return "ALIGNMENT";
    case platform::kCCDecodeError:
        return "DECODE ERROR";
    case platform::kCCUnimplemented:
        return "UNIMPLEMENTED";
    default:
        return "";
    }
}

constexpr platform::CCOptions kMADESOptions = platform::kCCOptionPKCS7Padding | platform::kCCOptionECBMode;

} // namespace

std::string MADES::doCipher(std::string_view data, std::string_view key, platform::CCOperation context,
    const platform::CCOptions* padding)
{
    // Only logged: the cipher still runs on an empty input.
    if (data.empty())
        madesComplain(__LINE__, "Empty plaintext passed in.");
    if (!padding) {
        madesComplain(__LINE__, "CCOptions * pkcs7 cannot be NULL.");
        return {};
    }
    const auto keyBytes = madesKeyBytes(key);
    platform::CCCryptorRef cryptor = nullptr;
    // ECB takes no initialisation vector, hence the null IV.
    CCCryptorStatus status = platform::CCCryptorCreate(context, platform::kCCAlgorithmDES, *padding, keyBytes.data(),
        keyBytes.size(), nullptr, &cryptor);
    if (status != platform::kCCSuccess) {
        madesComplain(__LINE__,
            platform::NSString::stringWithFormat("Problem creating the context, ccStatus == %d.", status));
        return {};
    }
    // Releases the cryptor on every return from here on.
    const std::unique_ptr<platform::CCCryptor, decltype(&platform::CCCryptorRelease)> owned(cryptor,
        &platform::CCCryptorRelease);
    // Sized with the final flag set, so it holds the update output and the last padded block
    // together.
    std::string out(platform::CCCryptorGetOutputLength(cryptor, data.size(), true), '\0');
    std::size_t updated = 0;
    status = platform::CCCryptorUpdate(cryptor, data.data(), data.size(), out.data(), out.size(), &updated);
    // Logged but not returned from: Final still runs after a failed update.
    if (status != platform::kCCSuccess)
        madesComplain(__LINE__,
            platform::NSString::stringWithFormat("Problem with CCCryptorUpdate, ccStatus == %d.", status));
    std::size_t finished = 0;
    status = platform::CCCryptorFinal(cryptor, out.data() + updated, out.size() - updated, &finished);
    if (status != platform::kCCSuccess)
        madesComplain(__LINE__,
            platform::NSString::stringWithFormat("Problem with encipherment ccStatus == %d", status));
    // Trims to the bytes both steps wrote, so a failed step answers fewer bytes, possibly none.
    out.resize(updated + finished);
    return out;
}

std::string MADES::doCipher(std::string_view text, std::string_view key, platform::CCOperation action)
{
    std::string input;
    // Decryption reads the text as Base64 first; undecodable text becomes empty input.
    if (action == platform::kCCEncrypt)
        input = std::string(text);
    else
        input = MABase64::decodeString(text).value_or("");
    const auto keyBytes = madesKeyBytes(key);
    // One block more than the input, rounded to the 8-byte DES block: 13 bytes give (13 + 8) & ~7
    // = 16, and 16 give 24, room for the whole pad block.
    std::string out((input.size() + platform::kCCBlockSizeDES) & ~(platform::kCCBlockSizeDES - 1), '\0');
    std::size_t moved = 0;
    const CCCryptorStatus status = platform::CCCrypt(action, platform::kCCAlgorithmDES, kMADESOptions, keyBytes.data(),
        keyBytes.size(), nullptr, input.data(), input.size(), out.data(), out.size(), &moved);
    // A failure answers the status name in place of the result.
    if (status != platform::kCCSuccess)
        return madesStatusText(status);
    out.resize(moved);
    if (action == platform::kCCEncrypt)
        return MABase64::stringByEncodingData(out).value_or("");
    return out;
}

std::optional<std::string> MADES::doEncryptWithData(std::string_view data, std::string_view key)
{
    return MABase64::encodeData(doCipher(data, key, platform::kCCEncrypt, &kMADESOptions));
}

std::optional<std::string> MADES::doEncryptWithString(std::string_view text, std::string_view key)
{
    return doEncryptWithData(text, key);
}

std::optional<std::string> MADES::doEncryptWithStringAndData(std::string_view text, std::string_view key)
{
    return doEncryptWithData(text, key);
}

std::string MADES::doDecryptWithData(std::string_view base64, std::string_view key)
{
    const auto data = MABase64::decodeData(base64);
    // Undecodable Base64 is logged and answers an empty text.
    if (!data) {
        madesComplain(__LINE__, "PlainText object cannot be nil.");
        return {};
    }
    return doCipher(*data, key, platform::kCCDecrypt, &kMADESOptions);
}

std::string MADES::doDecryptWithString(std::string_view base64, std::string_view key)
{
    return doDecryptWithData(base64, key);
}

std::string MADES::doDecryptWithStringAndData(std::string_view base64, std::string_view key)
{
    return doDecryptWithData(base64, key);
}

std::string MADES::doDecryptWithDataKeyStr(std::string_view base64, std::string_view keyStr)
{
    return doDecryptWithData(base64, keyStr);
}
