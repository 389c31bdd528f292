#include "login/codec/KPLoginCryptHelper.h"

#include <gtest/gtest.h>

#include <functional>

TEST(KPLoginCryptHelperTest, DigestsAreLowerCaseHexadecimal)
{
    static const struct {
        const char* name;
        std::function<std::string(std::string_view)> digest;
        std::string_view text;
        size_t length;
        const char* expected;
    } cases[] = {
        { "md5 of the empty text", KPLoginCryptHelper::md5, "", 32, "d41d8cd98f00b204e9800998ecf8427e" },
        { "md5 of UTF-8", KPLoginCryptHelper::md5, "密码", 32, nullptr },
        { "sha1", KPLoginCryptHelper::sha1, "abc", 40, "a9993e364706816aba3e25717850c26c9cd0d89d" },
        { "sha1 of the empty text", KPLoginCryptHelper::sha1, "", 40, nullptr },
        { "sha224", KPLoginCryptHelper::sha224, "abc", 56, nullptr },
        { "sha256", KPLoginCryptHelper::sha256, "abc", 64,
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "sha384", KPLoginCryptHelper::sha384, "abc", 96, nullptr },
        { "sha512", KPLoginCryptHelper::sha512, "abc", 128, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string digest = c.digest(c.text);
        EXPECT_EQ(digest.size(), c.length);
        EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
        if (c.expected) {
            EXPECT_EQ(digest, c.expected);
        }
    }
}

TEST(KPLoginCryptHelperTest, AESMatchesAnIndependentImplementation)
{
    // Reference texts from the openssl command line: AES-128-CBC, PKCS#7, URL-safe unpadded Base64.
    static const struct {
        const char* name;
        std::function<std::optional<std::string>(std::string_view)> encrypt;
        std::function<std::optional<std::string>(std::string_view)> decrypt;
        const char* cipher;
    } cases[] = {
        { "short key zero-filled, IV cut to 16 bytes",
            [](auto text) { return KPLoginCryptHelper::AESEncryptKeyIv(text, "key", "iv12345678901234extra"); },
            [](auto text) { return KPLoginCryptHelper::AESDecryptKeyIv(text, "key", "iv12345678901234extra"); },
            "s8a-WWq2rI_wPtOWAzQCJg" },
        { "the IV of the two-argument form is the MD5 of a fixed text",
            [](auto text) { return KPLoginCryptHelper::AESEncrypt(text, "0123456789abcdef"); },
            [](auto text) { return KPLoginCryptHelper::AESDecrypt(text, "0123456789abcdef"); },
            "8dA1g6TCaKmK1ZcHkEjD8g" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.encrypt("hello 登录"), c.cipher);
        EXPECT_EQ(c.decrypt(c.cipher), "hello 登录");
    }
}

TEST(KPLoginCryptHelperTest, AESDecryptRefusesWhatTheCipherRejects)
{
    const std::string cipher
        = *KPLoginCryptHelper::AESEncrypt("a longer secret text of several blocks", "0123456789abcdef");
    static const struct {
        const char* name;
        std::string text;
        std::string key;
    } cases[] = {
        { "a wrong key", cipher, "0123456789abcdeX" },
        { "a length that is not whole blocks", cipher.substr(0, cipher.size() - 3), "0123456789abcdef" },
        { "no text", "", "0123456789abcdef" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(KPLoginCryptHelper::AESDecrypt(c.text, c.key));
    }
    EXPECT_EQ(KPLoginCryptHelper::AESDecrypt(cipher, "0123456789abcdef"), "a longer secret text of several blocks");
}
