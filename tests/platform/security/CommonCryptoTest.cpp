#include "platform/security/CommonCrypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace platform;

constexpr unsigned char kCommonCryptoTestKey[] = { '1', '2', '3', '4', '5', '6', '7', '8' };
constexpr CCOptions kCommonCryptoTestOptions = kCCOptionPKCS7Padding | kCCOptionECBMode;

std::string commonCryptoHex(const unsigned char* bytes, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < size; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

} // namespace

TEST(CommonCryptoTest, OneCallAndStepsGiveTheSameCiphertext)
{
    const std::string text = "12345678";
    std::vector<unsigned char> out(text.size() + kCCBlockSizeDES);
    std::size_t moved = 0;
    ASSERT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmDES, kCommonCryptoTestOptions, kCommonCryptoTestKey, kCCKeySizeDES,
                  nullptr, text.data(), text.size(), out.data(), out.size(), &moved),
        kCCSuccess);
    // One block of text and one of padding.
    EXPECT_EQ(commonCryptoHex(out.data(), moved), "96d0028878d58c89feb959b7d4642fcb");

    // The same text fed in three pieces through one cryptor.
    CCCryptorRef cryptor = nullptr;
    ASSERT_EQ(CCCryptorCreate(kCCEncrypt, kCCAlgorithmDES, kCommonCryptoTestOptions, kCommonCryptoTestKey,
                  kCCKeySizeDES, nullptr, &cryptor),
        kCCSuccess);
    std::vector<unsigned char> stepped(CCCryptorGetOutputLength(cryptor, text.size(), true));
    std::size_t total = 0;
    for (const auto& piece : { text.substr(0, 3), text.substr(3, 4), text.substr(7) }) {
        std::size_t written = 0;
        ASSERT_EQ(CCCryptorUpdate(cryptor, piece.data(), piece.size(), stepped.data() + total, stepped.size() - total,
                      &written),
            kCCSuccess);
        total += written;
    }
    std::size_t finished = 0;
    ASSERT_EQ(CCCryptorFinal(cryptor, stepped.data() + total, stepped.size() - total, &finished), kCCSuccess);
    total += finished;
    EXPECT_EQ(CCCryptorRelease(cryptor), kCCSuccess);
    EXPECT_EQ(commonCryptoHex(stepped.data(), total), "96d0028878d58c89feb959b7d4642fcb");

    std::vector<unsigned char> back(moved);
    std::size_t backMoved = 0;
    ASSERT_EQ(CCCrypt(kCCDecrypt, kCCAlgorithmDES, kCommonCryptoTestOptions, kCommonCryptoTestKey, kCCKeySizeDES,
                  nullptr, out.data(), moved, back.data(), back.size(), &backMoved),
        kCCSuccess);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.data()), backMoved), text);
}

TEST(CommonCryptoTest, FailuresAnswerTheirStatus)
{
    struct Case {
        const char* name;
        CCOperation op;
        CCAlgorithm alg;
        CCOptions options;
        std::size_t keyLength;
        std::string input;
        std::size_t room;
        CCCryptorStatus status;
    };
    const std::string block(8, 'x');
    const Case cases[] = {
        { "short key", kCCEncrypt, kCCAlgorithmDES, kCommonCryptoTestOptions, 7, "abc", 16, kCCParamError },
        { "other algorithm", kCCEncrypt, kCCAlgorithmAES128, kCommonCryptoTestOptions, 8, "abc", 16, kCCUnimplemented },
        { "no room", kCCEncrypt, kCCAlgorithmDES, kCommonCryptoTestOptions, 8, "abc", 4, kCCBufferTooSmall },
        { "partial block without padding", kCCEncrypt, kCCAlgorithmDES, kCCOptionECBMode, 8, "abc", 16,
            kCCAlignmentError },
        { "ciphertext not whole blocks", kCCDecrypt, kCCAlgorithmDES, kCommonCryptoTestOptions, 8, "abcdefghij", 16,
            kCCAlignmentError },
        { "padding that is not padding", kCCDecrypt, kCCAlgorithmDES, kCommonCryptoTestOptions, 8, block, 16,
            kCCDecodeError },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> out(c.room);
        std::size_t moved = 99;
        EXPECT_EQ(CCCrypt(c.op, c.alg, c.options, kCommonCryptoTestKey, c.keyLength, nullptr, c.input.data(),
                      c.input.size(), out.data(), out.size(), &moved),
            c.status);
        EXPECT_EQ(moved, 0u);
    }
}

TEST(CommonCryptoTest, MD5DigestsAreTheKnownOnes)
{
    unsigned char digest[CC_MD5_DIGEST_LENGTH] = {};
    ASSERT_EQ(CC_MD5("", 0, digest), digest);
    EXPECT_EQ(commonCryptoHex(digest, sizeof digest), "d41d8cd98f00b204e9800998ecf8427e");
    ASSERT_TRUE(CC_MD5("abc", 3, digest));
    EXPECT_EQ(commonCryptoHex(digest, sizeof digest), "900150983cd24fb0d6963f7d28e17f72");
}
