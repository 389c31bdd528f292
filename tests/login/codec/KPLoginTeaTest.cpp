/*
 * Exercises the login codec's TEA cipher at two levels: the single 8-byte block functions against
 * fixed reference values, and the padded, chained message functions teaEncrypt and teaDecrypt
 * through the local encipher and decipher helpers. The message functions draw their head, padding
 * and salt bytes from std::rand, so each test seeds it with std::srand to make its ciphertexts
 * repeatable. A refused decryption comes back from teaDecrypt as false, which decipher turns into
 * std::nullopt. The refusal tests build damaged ciphertexts, one of them with encipherPadded so
 * that its head byte can be chosen freely.
 */
#include "login/codec/KPLoginTea.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "login/codec/Forward.h"
#include "tests/login/LoginTestSupport.h"

using LoginTestSupport::bytesFromHex;
using LoginTestSupport::bytesFromText;
using LoginTestSupport::hexFromBytes;

namespace {

// Every key in this file is 16 bytes, and it is handed over as a bare pointer without its length.
const KPLoginBytes kKey = bytesFromText("0123456789abcdef");

KPLoginBytes encipher(const KPLoginBytes& message, const KPLoginBytes& key = kKey)
{
    // teaEncrypt writes through a bare pointer, so the output is sized from teaEncryptedLength
    // beforehand, and the check below makes sure the length it reports agrees with that
    // prediction.
    KPLoginBytes cipher(teaEncryptedLength(message.size()));
    size_t length = 0;
    teaEncrypt(message.data(), message.size(), key.data(), cipher.data(), &length);
    EXPECT_EQ(length, cipher.size());
    return cipher;
}

std::optional<KPLoginBytes> decipher(const KPLoginBytes& cipher, const KPLoginBytes& key = kKey, size_t capacity = 4096)
{
    KPLoginBytes message(capacity);
    // length goes in as the buffer's capacity and comes back as the plaintext length. A plaintext
    // longer than the capacity makes teaDecrypt fail, as DecipherRefuses shows with a capacity one
    // byte short.
    size_t length = capacity;
    if (!teaDecrypt(cipher.data(), cipher.size(), key.data(), message.data(), &length))
        return std::nullopt;
    message.resize(length);
    return message;
}

// Enciphers a padded plaintext given block by block, bypassing the random head: the chaining
// mode's steps written out, so that tests can build ciphertexts whose head byte lies.
KPLoginBytes encipherPadded(const KPLoginBytes& plain)
{
    KPLoginBytes out(plain.size());
    // Both chaining registers start at zero, so the first block is enciphered without a mask.
    // After that, each input is the plaintext XORed with the previous output, and each output is
    // the enciphered input XORed with the previous input.
    uint8_t previousCipher[8] = {}, previousInput[8] = {};
    for (size_t at = 0; at < plain.size(); at += 8) {
        uint8_t input[8], enciphered[8];
        for (int i = 0; i < 8; ++i)
            input[i] = plain[at + i] ^ previousCipher[i];
        teaEncryptBlock(input, kKey.data(), enciphered);
        for (int i = 0; i < 8; ++i) {
            out[at + i] = enciphered[i] ^ previousInput[i];
            previousInput[i] = input[i];
            previousCipher[i] = out[at + i];
        }
    }
    return out;
}

} // namespace

TEST(KPLoginTeaTest, BlockCipherRunsSixteenRounds)
{
    // Reference values computed outside this code base from the round function.
    static const struct {
        const char* name;
        const char* keyText;
        const char* blockHex;
        const char* cipherHex;
    } cases[] = {
        { "ASCII key, counting block", "0123456789abcdef", "0001020304050607", "f783ddbec83c64f9" },
        { "zero key, zero block", "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", "0000000000000000", "a889f798182d8083" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The key is built from exactly 16 chars rather than read as a C string, so the all-NUL
        // key keeps its full length.
        KPLoginBytes key(c.keyText, c.keyText + 16);
        KPLoginBytes block = bytesFromHex(c.blockHex);
        uint8_t out[8], back[8];
        teaEncryptBlock(block.data(), key.data(), out);
        EXPECT_EQ(hexFromBytes(out), c.cipherHex);
        teaDecryptBlock(out, key.data(), back);
        EXPECT_EQ(hexFromBytes(back), c.blockHex);
    }
}

TEST(KPLoginTeaTest, PaddedLengths)
{
    // Every row satisfies cipherLength = messageLength + P + 10, for example 7 + 7 + 10 = 24 and
    // 200 + 6 + 10 = 216. P is therefore the value in 0..7 that brings the total to a multiple of
    // 8.
    static const struct {
        const char* name;
        size_t messageLength;
        size_t cipherLength;
        int padding;
    } cases[] = {
        { "empty message: P = 6", 0, 16, 6 },
        { "one byte: P = 5", 1, 16, 5 },
        { "six bytes: P = 0", 6, 16, 0 },
        { "seven bytes: P = 7", 7, 24, 7 },
        { "31 bytes: P = 7", 31, 48, 7 },
        { "a 200-byte frame", 200, 216, 6 },
    };
    std::srand(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(teaEncryptedLength(c.messageLength), c.cipherLength);
        KPLoginBytes message(c.messageLength, 'm');
        KPLoginBytes cipher = encipher(message);
        ASSERT_EQ(cipher.size(), c.cipherLength);
        // The low three bits of the first deciphered byte give P.
        uint8_t head[8];
        // Only the first block has to be deciphered to read P, because the head byte sits at the
        // very start and that block has no predecessor to unmask.
        teaDecryptBlock(cipher.data(), kKey.data(), head);
        EXPECT_EQ(head[0] & 7, c.padding);
        EXPECT_EQ(decipher(cipher), message);
    }
}

TEST(KPLoginTeaTest, RoundTripsEveryLengthUpToSomeBlocks)
{
    std::srand(11);
    // Lengths 0 to 69 cross several block boundaries and, with P following the length modulo 8,
    // reach every P from 0 to 7.
    for (size_t length = 0; length < 70; ++length) {
        SCOPED_TRACE(length);
        KPLoginBytes message(length);
        for (size_t i = 0; i < length; ++i)
            message[i] = static_cast<uint8_t>(i * 37 + 1);
        EXPECT_EQ(decipher(encipher(message)), message);
    }
}

TEST(KPLoginTeaTest, SameMessageTwiceGivesDifferentCiphertexts)
{
    std::srand(3);
    KPLoginBytes message = bytesFromText("the same message");
    EXPECT_NE(encipher(message), encipher(message)) << "head, padding and salt continue the generator's sequence";
    std::srand(3);
    KPLoginBytes first = encipher(message);
    std::srand(3);
    EXPECT_EQ(encipher(message), first) << "the same seed repeats the random bytes";
}

TEST(KPLoginTeaTest, DecipherRefuses)
{
    std::srand(5);
    const KPLoginBytes message = bytesFromText("a message of some length");
    const KPLoginBytes good = encipher(message);
    // By the length rule in PaddedLengths, 24 message bytes give 24 + 6 + 10 = 40.
    ASSERT_EQ(good.size(), 40u);

    // By the same rule, 16 bytes with P = 7 leave room for 16 - 7 - 10 = -1 message bytes, so this
    // head byte cannot be true.
    KPLoginBytes headPromisesSeven(16, 0);
    headPromisesSeven[0] = 0x07;
    KPLoginBytes lastBlockFlipped = good;
    lastBlockFlipped.back() ^= 0x01;
    KPLoginBytes firstBlockFlipped = good;
    firstBlockFlipped.front() ^= 0x80;

    static const KPLoginBytes wrongKey = bytesFromText("0123456789abcdeF");
    const struct {
        const char* name;
        KPLoginBytes cipher;
        KPLoginBytes key;
        // The capacity case uses message.size() - 1, which is 23, one byte below the 24 the
        // plaintext needs. The final check shows that 24 itself succeeds.
        size_t capacity;
    } cases[] = {
        { "no bytes", {}, kKey, 4096 },
        { "a length not a multiple of 8", KPLoginBytes(good.begin(), good.end() - 1), kKey, 4096 },
        { "a length of 17", KPLoginBytes(good.begin(), good.begin() + 17), kKey, 4096 },
        { "fewer than 16 bytes", KPLoginBytes(good.begin(), good.begin() + 8), kKey, 4096 },
        { "a head byte promising more padding than there is", encipherPadded(headPromisesSeven), kKey, 4096 },
        { "a flipped bit in the last block", lastBlockFlipped, kKey, 4096 },
        { "a flipped bit in the first block", firstBlockFlipped, kKey, 4096 },
        { "a wrong key", good, wrongKey, 4096 },
        { "a message longer than the capacity", good, kKey, message.size() - 1 },
        { "the blocks in the wrong order",
            [&] {
                KPLoginBytes swapped = good;
                // Exchanges the first and second 8-byte blocks and keeps the length valid, so only
                // the chaining can expose the change.
                std::swap_ranges(swapped.begin(), swapped.begin() + 8, swapped.begin() + 8);
                return swapped;
            }(),
            kKey, 4096 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decipher(c.cipher, c.key, c.capacity));
    }
    EXPECT_EQ(decipher(good, kKey, message.size()), message) << "an exact capacity is enough";
}

TEST(KPLoginTeaTest, EveryBitOfTheLastBlockIsGuardedByTheTrailer)
{
    std::srand(9);
    const KPLoginBytes good = encipher(bytesFromText("ticket refresh"));
    // Walks all 64 single-bit changes in the last 8 bytes, and each one must make decryption fail.
    for (size_t byte = good.size() - 8; byte < good.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            SCOPED_TRACE(testing::Message() << "byte " << byte << " bit " << bit);
            KPLoginBytes damaged = good;
            damaged[byte] ^= static_cast<uint8_t>(1 << bit);
            EXPECT_FALSE(decipher(damaged));
        }
    }
}
