#pragma once

// DES in ECB mode with PKCS#7 padding over the platform's cipher calls, for the pin identifier of
// every analytics record and the pin kept enciphered in the user defaults. The key is its first 8
// bytes, zero bytes filling a shorter one. Enciphered bytes travel as the library's standard
// Base64 (MABase64).
//
// Failures are handed to MAZNLog, which discards them, and the operations answer whatever bytes
// were produced, possibly none. Bytes are carried in std::string.

#include <optional>
#include <string>
#include <string_view>

#include "platform/security/CommonCrypto.h"

class MADES {
public:
    MADES() = delete;

    // Base64 of the ciphertext; nothing when no bytes came out.
    static std::optional<std::string> doEncryptWithData(std::string_view data, std::string_view key);
    static std::optional<std::string> doEncryptWithString(std::string_view text, std::string_view key);
    static std::optional<std::string> doEncryptWithStringAndData(std::string_view text, std::string_view key);

    // The plaintext bytes of a Base64 ciphertext.
    static std::string doDecryptWithData(std::string_view base64, std::string_view key);
    static std::string doDecryptWithString(std::string_view base64, std::string_view key);
    static std::string doDecryptWithStringAndData(std::string_view base64, std::string_view key);
    static std::string doDecryptWithDataKeyStr(std::string_view base64, std::string_view keyStr);

    // The raw output of one pass through a cryptor: `context` kCCEncrypt or kCCDecrypt, `padding`
    // the options word (kCCOptionPKCS7Padding | kCCOptionECBMode from every caller).
    static std::string doCipher(std::string_view data, std::string_view key, platform::CCOperation context,
        const platform::CCOptions* padding);
    // One call: a text in, a text out (the plaintext, or the Base64 of the ciphertext); a failing
    // call answers the name of its status ("PARAM ERROR", "DECODE ERROR" ...).
    static std::string doCipher(std::string_view text, std::string_view key, platform::CCOperation action);
};
