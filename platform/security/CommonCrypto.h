#pragma once

// The platform's symmetric cipher and digest calls, as the libraries on the phone make them: a
// cryptor made for one direction, algorithm, option set and key, fed with updates and ended with
// a final step, or all of it in one `CCCrypt` call; and the MD5 digest. Answers are status codes,
// never exceptions.
//
// DES (ECB, or CBC under an initialisation vector, with or without PKCS#7 padding) is the one
// cipher this platform offers; other algorithms answer kCCUnimplemented. On OpenSSL 3 DES lives in
// the legacy provider, which is loaded into a library context of the platform's own so that the
// rest of the program keeps OpenSSL's default provider set.
//
//   std::size_t moved = 0;
//   std::vector<std::uint8_t> out(text.size() + kCCBlockSizeDES);
//   CCCryptorStatus status = CCCrypt(kCCEncrypt, kCCAlgorithmDES, kCCOptionPKCS7Padding | kCCOptionECBMode,
//       key, kCCKeySizeDES, nullptr, text.data(), text.size(), out.data(), out.size(), &moved);

#include <cstddef>
#include <cstdint>

namespace platform {

using CCCryptorStatus = std::int32_t;
enum : CCCryptorStatus {
    kCCSuccess = 0,
    kCCParamError = -4300,
    kCCBufferTooSmall = -4301,
    kCCMemoryFailure = -4302,
    kCCAlignmentError = -4303,
    kCCDecodeError = -4304,
    kCCUnimplemented = -4305,
};

using CCOperation = std::uint32_t;
enum : CCOperation {
    kCCEncrypt = 0,
    kCCDecrypt = 1,
};

using CCAlgorithm = std::uint32_t;
enum : CCAlgorithm {
    kCCAlgorithmAES128 = 0,
    kCCAlgorithmDES = 1,
    kCCAlgorithm3DES = 2,
    kCCAlgorithmCAST = 3,
    kCCAlgorithmRC4 = 4,
};

using CCOptions = std::uint32_t;
enum : CCOptions {
    kCCOptionPKCS7Padding = 0x0001,
    kCCOptionECBMode = 0x0002,
};

inline constexpr std::size_t kCCKeySizeDES = 8;
inline constexpr std::size_t kCCBlockSizeDES = 8;

struct CCCryptor;
using CCCryptorRef = CCCryptor*;

// kCCParamError for a null key or result pointer or a key that is not kCCKeySizeDES bytes long;
// kCCUnimplemented for another algorithm; kCCMemoryFailure when the cipher cannot be had.
CCCryptorStatus CCCryptorCreate(CCOperation op, CCAlgorithm alg, CCOptions options, const void* key,
    std::size_t keyLength, const void* iv, CCCryptorRef* cryptorRef);
// Room enough for the output of an update (`final` false) or of an update and the final step.
std::size_t CCCryptorGetOutputLength(CCCryptorRef cryptorRef, std::size_t inputLength, bool final);
// kCCBufferTooSmall when `dataOutAvailable` cannot take what the step writes.
CCCryptorStatus CCCryptorUpdate(CCCryptorRef cryptorRef, const void* dataIn, std::size_t dataInLength, void* dataOut,
    std::size_t dataOutAvailable, std::size_t* dataOutMoved);
// Without padding, input left that is not a whole block gives kCCAlignmentError; deciphering with
// padding whose last block does not hold valid padding gives kCCDecodeError.
CCCryptorStatus CCCryptorFinal(CCCryptorRef cryptorRef, void* dataOut, std::size_t dataOutAvailable,
    std::size_t* dataOutMoved);
CCCryptorStatus CCCryptorRelease(CCCryptorRef cryptorRef);

// Create, update, final and release in one call.
CCCryptorStatus CCCrypt(CCOperation op, CCAlgorithm alg, CCOptions options, const void* key, std::size_t keyLength,
    const void* iv, const void* dataIn, std::size_t dataInLength, void* dataOut, std::size_t dataOutAvailable,
    std::size_t* dataOutMoved);

using CC_LONG = std::uint32_t;
inline constexpr std::size_t CC_MD5_DIGEST_LENGTH = 16;
// Writes the 16 digest bytes into `md` and answers it.
unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md);

} // namespace platform
