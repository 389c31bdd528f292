#include "platform/security/CommonCrypto.h"

#include <array>
#include <cstring>
#include <memory>

#include <openssl/evp.h>
#include <openssl/provider.h>

namespace platform {

namespace {

// OpenSSL 3 keeps DES in its legacy provider. The providers and the two DES ciphers are loaded
// once for the whole program, like OpenSSL's own default context: they hold no application's
// data, only the cipher tables.
class CommonCryptoDESProviders {
public:
    static const CommonCryptoDESProviders& shared()
    {
        static const CommonCryptoDESProviders providers;
        return providers;
    }

    CommonCryptoDESProviders(const CommonCryptoDESProviders&) = delete;
    CommonCryptoDESProviders& operator=(const CommonCryptoDESProviders&) = delete;

    const EVP_CIPHER* cipher(bool ecb) const { return ecb ? ecb_ : cbc_; }

private:
    CommonCryptoDESProviders()
    {
        library_ = OSSL_LIB_CTX_new();
        if (!library_)
            return;
        legacy_ = OSSL_PROVIDER_load(library_, "legacy");
        default_ = OSSL_PROVIDER_load(library_, "default");
        if (legacy_ && default_) {
            ecb_ = EVP_CIPHER_fetch(library_, "DES-ECB", nullptr);
            cbc_ = EVP_CIPHER_fetch(library_, "DES-CBC", nullptr);
        }
    }

    ~CommonCryptoDESProviders()
    {
        EVP_CIPHER_free(ecb_);
        EVP_CIPHER_free(cbc_);
        if (legacy_)
            OSSL_PROVIDER_unload(legacy_);
        if (default_)
            OSSL_PROVIDER_unload(default_);
        OSSL_LIB_CTX_free(library_);
    }

    OSSL_LIB_CTX* library_ = nullptr;
    OSSL_PROVIDER* legacy_ = nullptr;
    OSSL_PROVIDER* default_ = nullptr;
    EVP_CIPHER* ecb_ = nullptr;
    EVP_CIPHER* cbc_ = nullptr;
};

} // namespace

struct CCCryptor {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context { EVP_CIPHER_CTX_new(),
        &EVP_CIPHER_CTX_free };
    CCOperation op = kCCEncrypt;
    bool padding = false;
    // Bytes taken in and not yet written out (OpenSSL holds back a partial block, and with padding
    // a whole last block when deciphering).
    std::size_t held = 0;
};

CCCryptorStatus CCCryptorCreate(CCOperation op, CCAlgorithm alg, CCOptions options, const void* key,
    std::size_t keyLength, const void* iv, CCCryptorRef* cryptorRef)
{
    if (!cryptorRef)
        return kCCParamError;
    *cryptorRef = nullptr;
    if (alg != kCCAlgorithmDES)
        return kCCUnimplemented;
    if (!key || keyLength != kCCKeySizeDES || (op != kCCEncrypt && op != kCCDecrypt))
        return kCCParamError;
    const bool ecb = options & kCCOptionECBMode;
    const EVP_CIPHER* cipher = CommonCryptoDESProviders::shared().cipher(ecb);
    auto cryptor = std::make_unique<CCCryptor>();
    if (!cipher || !cryptor->context)
        return kCCMemoryFailure;
    std::array<unsigned char, kCCBlockSizeDES> vector {};
    if (iv && !ecb)
        std::memcpy(vector.data(), iv, vector.size());
    if (EVP_CipherInit_ex2(cryptor->context.get(), cipher, static_cast<const unsigned char*>(key),
            ecb ? nullptr : vector.data(), op == kCCEncrypt ? 1 : 0, nullptr)
        != 1)
        return kCCMemoryFailure;
    cryptor->op = op;
    cryptor->padding = options & kCCOptionPKCS7Padding;
    EVP_CIPHER_CTX_set_padding(cryptor->context.get(), cryptor->padding ? 1 : 0);
    *cryptorRef = cryptor.release();
    return kCCSuccess;
}

std::size_t CCCryptorGetOutputLength(CCCryptorRef cryptorRef, std::size_t inputLength, bool final)
{
    const std::size_t total = (cryptorRef ? cryptorRef->held : 0) + inputLength;
    if (!final)
        return total / kCCBlockSizeDES * kCCBlockSizeDES;
    if (cryptorRef && cryptorRef->padding && cryptorRef->op == kCCEncrypt)
        return (total / kCCBlockSizeDES + 1) * kCCBlockSizeDES;
    return total;
}

CCCryptorStatus CCCryptorUpdate(CCCryptorRef cryptorRef, const void* dataIn, std::size_t dataInLength, void* dataOut,
    std::size_t dataOutAvailable, std::size_t* dataOutMoved)
{
    if (!cryptorRef || (!dataIn && dataInLength > 0) || !dataOutMoved)
        return kCCParamError;
    *dataOutMoved = 0;
    if (dataInLength > static_cast<std::size_t>(INT32_MAX - kCCBlockSizeDES))
        return kCCParamError;
    // OpenSSL may write up to a block more than the whole blocks it was given while it holds one
    // back; ask for that room so it never writes past the caller's buffer.
    const std::size_t mayWrite = cryptorRef->held + dataInLength;
    if (dataOutAvailable < mayWrite / kCCBlockSizeDES * kCCBlockSizeDES)
        return kCCBufferTooSmall;
    std::array<unsigned char, 64> scratch {};
    const bool useScratch = dataOutAvailable < mayWrite;
    std::unique_ptr<unsigned char[]> large;
    unsigned char* out = static_cast<unsigned char*>(dataOut);
    if (useScratch) {
        if (mayWrite > scratch.size()) {
            large.reset(new (std::nothrow) unsigned char[mayWrite]);
            if (!large)
                return kCCMemoryFailure;
            out = large.get();
        } else {
            out = scratch.data();
        }
    }
    int written = 0;
    if (EVP_CipherUpdate(cryptorRef->context.get(), out, &written, static_cast<const unsigned char*>(dataIn),
            static_cast<int>(dataInLength))
        != 1)
        return kCCDecodeError;
    if (static_cast<std::size_t>(written) > dataOutAvailable)
        return kCCBufferTooSmall;
    if (useScratch && written > 0)
        std::memcpy(dataOut, out, static_cast<std::size_t>(written));
    cryptorRef->held = mayWrite - static_cast<std::size_t>(written);
    *dataOutMoved = static_cast<std::size_t>(written);
    return kCCSuccess;
}

CCCryptorStatus CCCryptorFinal(CCCryptorRef cryptorRef, void* dataOut, std::size_t dataOutAvailable,
    std::size_t* dataOutMoved)
{
    if (!cryptorRef || !dataOutMoved)
        return kCCParamError;
    *dataOutMoved = 0;
    if (!cryptorRef->padding && cryptorRef->held % kCCBlockSizeDES != 0)
        return kCCAlignmentError;
    if (cryptorRef->padding && cryptorRef->op == kCCDecrypt && cryptorRef->held != kCCBlockSizeDES)
        return cryptorRef->held == 0 ? kCCDecodeError : kCCAlignmentError;
    std::array<unsigned char, kCCBlockSizeDES> block {};
    int written = 0;
    if (EVP_CipherFinal_ex(cryptorRef->context.get(), block.data(), &written) != 1)
        return kCCDecodeError;
    if (static_cast<std::size_t>(written) > dataOutAvailable)
        return kCCBufferTooSmall;
    if (written > 0)
        std::memcpy(dataOut, block.data(), static_cast<std::size_t>(written));
    cryptorRef->held = 0;
    *dataOutMoved = static_cast<std::size_t>(written);
    return kCCSuccess;
}

CCCryptorStatus CCCryptorRelease(CCCryptorRef cryptorRef)
{
    delete cryptorRef;
    return kCCSuccess;
}

CCCryptorStatus CCCrypt(CCOperation op, CCAlgorithm alg, CCOptions options, const void* key, std::size_t keyLength,
    const void* iv, const void* dataIn, std::size_t dataInLength, void* dataOut, std::size_t dataOutAvailable,
    std::size_t* dataOutMoved)
{
    if (!dataOutMoved)
        return kCCParamError;
    *dataOutMoved = 0;
    CCCryptorRef cryptor = nullptr;
    CCCryptorStatus status = CCCryptorCreate(op, alg, options, key, keyLength, iv, &cryptor);
    if (status != kCCSuccess)
        return status;
    const std::unique_ptr<CCCryptor, decltype(&CCCryptorRelease)> owned(cryptor, &CCCryptorRelease);
    // One call answers for the whole output, as the platform does: too small a buffer is refused
    // before anything is written.
    if (dataOutAvailable < CCCryptorGetOutputLength(cryptor, dataInLength, true))
        return kCCBufferTooSmall;
    std::size_t updated = 0;
    status = CCCryptorUpdate(cryptor, dataIn, dataInLength, dataOut, dataOutAvailable, &updated);
    if (status != kCCSuccess)
        return status;
    std::size_t finished = 0;
    status = CCCryptorFinal(cryptor, static_cast<unsigned char*>(dataOut) + updated, dataOutAvailable - updated,
        &finished);
    if (status != kCCSuccess)
        return status;
    *dataOutMoved = updated + finished;
    return kCCSuccess;
}

unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md)
{
    unsigned int size = 0;
    if (!md || EVP_Digest(data, len, md, &size, EVP_md5(), nullptr) != 1)
        return nullptr;
    return md;
}

} // namespace platform
