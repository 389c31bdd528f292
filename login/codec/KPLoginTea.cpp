/*
 * Provides TEA with 16 rounds on 8-byte big-endian blocks and the padded chaining mode built on
 * it. teaEncrypt lays out head, padding, salt, message and zero trailer in the caller's buffer,
 * then enciphers that buffer in place block by block. It draws the random bytes while the
 * generator's lock is held. teaDecrypt deciphers the first block to learn the padding count and
 * checks that the message fits the caller's capacity. It then runs the chain again, copying only
 * the message bytes out and checking that the trailer is zero.
 */
#include "login/codec/KPLoginTea.h"

#include <cstdlib>
#include <cstring>

#include "login/codec/KPLoginRandomGenerator.h"

namespace {

// Added to the running sum once per round. Decryption starts from kDelta * kRounds and subtracts
// it, so it undoes the rounds in reverse order.
constexpr uint32_t kDelta = 0x9E3779B9;
constexpr int kRounds = 16;
constexpr size_t kBlock = 8;
constexpr size_t kSaltLength = 2;
constexpr size_t kTrailerLength = 7;

uint32_t loadWord(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void storeWord(uint32_t value, uint8_t* p)
{
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

size_t paddingLength(size_t messageLength)
{
    // Pads head, salt, message and trailer up to a multiple of 8. For example, L = 5 gives (8 - 15
    // % 8) % 8 = 1, L = 6 gives 0 and L = 0 gives 6, each making a 16-byte total.
    return (kBlock - (messageLength + 1 + kSaltLength + kTrailerLength) % kBlock) % kBlock;
}

void xorBlock(const uint8_t* a, const uint8_t* b, uint8_t* out)
{
    for (size_t i = 0; i < kBlock; ++i)
        out[i] = a[i] ^ b[i];
}

uint8_t randomByte() { return static_cast<uint8_t>(std::rand() & 0xFF); }

} // namespace

void teaEncryptBlock(const uint8_t* in, const uint8_t* key, uint8_t* out)
{
    uint32_t y = loadWord(in), z = loadWord(in + 4);
    uint32_t k0 = loadWord(key), k1 = loadWord(key + 4), k2 = loadWord(key + 8), k3 = loadWord(key + 12);
    uint32_t sum = 0;
    for (int round = 0; round < kRounds; ++round) {
        sum += kDelta;
        y += ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
        z += ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
    }
    storeWord(y, out);
    storeWord(z, out + 4);
}

void teaDecryptBlock(const uint8_t* in, const uint8_t* key, uint8_t* out)
{
    uint32_t y = loadWord(in), z = loadWord(in + 4);
    uint32_t k0 = loadWord(key), k1 = loadWord(key + 4), k2 = loadWord(key + 8), k3 = loadWord(key + 12);
    uint32_t sum = kDelta * kRounds;
    for (int round = 0; round < kRounds; ++round) {
        z -= ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
        y -= ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
        sum -= kDelta;
    }
    storeWord(y, out);
    storeWord(z, out + 4);
}

size_t teaEncryptedLength(size_t messageLength)
{
    return messageLength + 1 + kSaltLength + kTrailerLength + paddingLength(messageLength);
}

void teaEncrypt(const uint8_t* message, size_t length, const uint8_t* key, uint8_t* out, size_t* outLength)
{
    const size_t padding = paddingLength(length);
    const size_t total = teaEncryptedLength(length);

    // The padded plaintext is written into out and enciphered there in place, block by block.
    {
        auto generatorLock = KPLoginRandomGenerator::lock();
        // The low three bits carry the padding count, which is always below 8 and so fits. The top
        // five bits are random.
        out[0] = static_cast<uint8_t>((randomByte() & 0xF8) | padding);
        for (size_t i = 0; i < padding + kSaltLength; ++i)
            out[1 + i] = randomByte();
    }
    size_t messageAt = 1 + padding + kSaltLength;
    if (length > 0)
        std::memcpy(out + messageAt, message, length);
    // This zero trailer is what teaDecrypt checks to reject a wrong key or damaged text.
    std::memset(out + messageAt + length, 0, kTrailerLength);

    uint8_t previousCipher[kBlock] = {};
    uint8_t previousInput[kBlock] = {};
    // The first block sees zero chaining state, so its output is just TEA of the plaintext. Each
    // later block is xored with the previous output before enciphering and with the previous
    // enciphering input afterwards.
    for (size_t at = 0; at < total; at += kBlock) {
        uint8_t input[kBlock];
        uint8_t enciphered[kBlock];
        xorBlock(out + at, previousCipher, input);
        teaEncryptBlock(input, key, enciphered);
        xorBlock(enciphered, previousInput, out + at);
        std::memcpy(previousInput, input, kBlock);
        std::memcpy(previousCipher, out + at, kBlock);
    }
    *outLength = total;
}

bool teaDecrypt(const uint8_t* cipher, size_t length, const uint8_t* key, uint8_t* out, size_t* inOutLength)
{
    // 16 is the shortest output teaEncrypt produces: an empty message with six padding bytes.
    if (length % kBlock != 0 || length < 2 * kBlock)
        return false;

    uint8_t input[kBlock];
    teaDecryptBlock(cipher, key, input);
    const size_t padding = input[0] & 7;
    // Signed, so that a head byte promising more padding than the text holds cannot wrap around.
    const int64_t messageLength
        = static_cast<int64_t>(length) - 1 - static_cast<int64_t>(padding + kSaltLength + kTrailerLength);
    // A 16-byte text whose head claims 7 padding bytes leaves 16 - 17 = -1 and is refused. So is a
    // message larger than the capacity given in *inOutLength.
    if (messageLength < 0 || static_cast<uint64_t>(messageLength) > *inOutLength)
        return false;

    // Walk the plain stream: skip head, padding and salt, copy the message, check the trailer.
    const size_t messageAt = 1 + padding + kSaltLength;
    const size_t trailerAt = messageAt + static_cast<size_t>(messageLength);
    bool trailerIsZero = true;
    uint8_t plain[kBlock];
    for (size_t at = 0; at < length; at += kBlock) {
        if (at > 0) {
            uint8_t mixed[kBlock];
            xorBlock(input, cipher + at, mixed);
            teaDecryptBlock(mixed, key, input);
            xorBlock(input, cipher + at - kBlock, plain);
        } else {
            std::memcpy(plain, input, kBlock);
        }
        for (size_t i = 0; i < kBlock; ++i) {
            size_t streamAt = at + i;
            if (streamAt >= messageAt && streamAt < trailerAt)
                out[streamAt - messageAt] = plain[i];
            else if (streamAt >= trailerAt && plain[i] != 0)
                trailerIsZero = false;
        }
    }
    // The message bytes have already been copied to out by this point, even when the trailer check
    // fails.
    if (!trailerIsZero)
        return false;
    *inOutLength = static_cast<size_t>(messageLength);
    return true;
}
