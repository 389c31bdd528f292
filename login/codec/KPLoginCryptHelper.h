#pragma once

// Digests and AES helpers of the login library, over OpenSSL's EVP interface.
//
// The digests answer the lower-case hexadecimal digest of the text's UTF-8 bytes. The AES helpers
// use AES-128 in CBC mode with PKCS#7 padding; the key and the IV are the first 16 bytes of their
// texts' UTF-8 form, zero-filled when shorter; the ciphertext travels as Base64 with flags 11
// (URL-safe, one line, unpadded). The two-argument forms use as IV the MD5 hex digest of a fixed
// text. Every AES operation answers nothing when the cipher reports an error (a wrong key or
// damaged input when deciphering) or when the deciphered bytes are not UTF-8.

#include <optional>
#include <string>
#include <string_view>

class KPLoginCryptHelper {
public:
    KPLoginCryptHelper() = delete;

    static std::string md5(std::string_view text);
    static std::string sha1(std::string_view text);
    static std::string sha224(std::string_view text);
    static std::string sha256(std::string_view text);
    static std::string sha384(std::string_view text);
    static std::string sha512(std::string_view text);

    static std::optional<std::string> AESEncryptKeyIv(std::string_view text, std::string_view key, std::string_view iv);
    static std::optional<std::string> AESDecryptKeyIv(std::string_view text, std::string_view key, std::string_view iv);
    static std::optional<std::string> AESEncrypt(std::string_view text, std::string_view key);
    static std::optional<std::string> AESDecrypt(std::string_view text, std::string_view key);
};
