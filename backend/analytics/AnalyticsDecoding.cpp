/*
 * Decodes analytics uploads. It has a strict Base64 reader for the library's alphabet, a gzip
 * inflater on zlib with an output cap, and a DES-ECB decipherer that loads OpenSSL's legacy and
 * default providers into a library context of its own. The decipherer runs its input through the
 * same Base64 reader before decrypting. Each step answers nothing, or an error kind, rather than
 * partial output, so a caller never gets half-decoded bytes.
 */
#include "backend/analytics/AnalyticsDecoding.h"

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <zlib.h>

#include <array>

namespace backend {

namespace {

// The 64 alphabet symbols take the values 0 to 63, so 0xff cannot be mistaken for one.
constexpr unsigned char kAnalyticsBase64Invalid = 0xff;

// Maps each alphabet character to its index and every other byte, '=' included, to the invalid
// mark. The table is rebuilt on each decode call.
std::array<unsigned char, 256> analyticsBase64Table()
{
    std::array<unsigned char, 256> table {};
    table.fill(kAnalyticsBase64Invalid);
    for (unsigned char i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(AnalyticsDecoding::kLibraryAlphabet[i])] = i;
    return table;
}

// Blanks and line breaks are dropped wherever they appear, so wrapped text decodes the same as one
// long line.
bool analyticsBase64Skipped(unsigned char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

} // namespace

std::optional<std::string> AnalyticsDecoding::decodeLibraryBase64(std::string_view text)
{
    const auto table = analyticsBase64Table();
    std::string symbols;
    symbols.reserve(text.size());
    for (const char ch : text)
        if (!analyticsBase64Skipped(static_cast<unsigned char>(ch)))
            symbols += ch;
    // After blanks are dropped, the text must be whole groups of four. Empty input is refused
    // rather than decoded to an empty string.
    if (symbols.empty() || symbols.size() % 4 != 0)
        return std::nullopt;
    size_t padding = 0;
    // Only the last one or two symbols can be padding. A '=' anywhere else reaches the table
    // lookup below and fails there, because '=' has no entry.
    if (symbols.back() == '=')
        padding = symbols[symbols.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(symbols.size() / 4 * 3);
    for (size_t group = 0; group < symbols.size(); group += 4) {
        const bool last = group + 4 == symbols.size();
        uint32_t bits = 0;
        for (size_t i = 0; i < 4; ++i) {
            const auto c = static_cast<unsigned char>(symbols[group + i]);
            // Padding slots are the last `padding` positions of the final group. They must hold
            // '=' and are shifted in as six zero bits, so the 24-bit group keeps its alignment.
            const bool padSlot = last && i >= 4 - padding;
            if (padSlot) {
                if (c != '=')
                    return std::nullopt;
                bits <<= 6;
                continue;
            }
            if (table[c] == kAnalyticsBase64Invalid)
                return std::nullopt;
            bits = (bits << 6) | table[c];
        }
        // A final group with one '=' gives 2 bytes and with two gives 1. With 1 byte, the mask is
        // (1<<16)-1, so the 16 bits below the first byte must all be zero.
        const size_t bytes = last ? 3 - padding : 3;
        // The bits a padded group leaves unused must be zero.
        if (bytes < 3 && (bits & ((1u << (8 * (3 - bytes))) - 1)) != 0)
            return std::nullopt;
        for (size_t i = 0; i < bytes; ++i)
            out += static_cast<char>((bits >> (16 - 8 * i)) & 0xff);
    }
    return out;
}

// Inflates in 64 KiB chunks and checks the cap before each append, so the output never passes
// `cap`. The result is OverCap when the next chunk would pass the cap, Truncated when the input
// ends before the gzip trailer, and NotGzip for corrupt data or bytes after the member.
AnalyticsDecoding::Inflated AnalyticsDecoding::gunzip(std::string_view data, size_t cap)
{
    Inflated result;
    z_stream stream {};
    // 16 + 15: a gzip header and trailer only; a zlib stream is not what the library sends.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return result;
    // zlib declares `next_in` non-const but only reads through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    std::string out;
    std::array<char, 64 * 1024> chunk {};
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = chunk.size() - stream.avail_out;
        // With a 1 MiB cap (1,048,576) and 1,000,000 bytes already out, a full chunk brings the
        // total to 1,065,536, so inflating stops before that chunk is appended.
        if (out.size() + produced > cap) {
            inflateEnd(&stream);
            result.error = InflateError::OverCap;
            return result;
        }
        out.append(chunk.data(), produced);
        // No input left and no progress possible means the member ended early.
        if (status == Z_BUF_ERROR && stream.avail_in == 0) {
            result.error = InflateError::Truncated;
            inflateEnd(&stream);
            return result;
        }
    }
    // Whole only when the member ended and every input byte was consumed. A second member or
    // trailing bytes leave `avail_in` above zero.
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole) {
        // Bytes after the member, or a stream the inflater calls broken.
        result.error
            = status == Z_STREAM_END || status == Z_DATA_ERROR ? InflateError::NotGzip : InflateError::Truncated;
        return result;
    }
    result.bytes = std::move(out);
    return result;
}

// Keeps the OpenSSL types out of the header; the cipher owns it through its unique_ptr.
struct AnalyticsPinCipher::Providers {
    OSSL_LIB_CTX* library = nullptr;
    OSSL_PROVIDER* legacy = nullptr;
    OSSL_PROVIDER* base = nullptr;
    EVP_CIPHER* ecb = nullptr;
};

// Any failed step leaves `ecb` null. The object is still built and destructible, and `decipher`
// answers nothing.
AnalyticsPinCipher::AnalyticsPinCipher()
    : providers_(std::make_unique<Providers>())
{
    providers_->library = OSSL_LIB_CTX_new();
    if (!providers_->library)
        return;
    // Loading into the private context leaves the process's default OpenSSL context unchanged.
    providers_->legacy = OSSL_PROVIDER_load(providers_->library, "legacy");
    providers_->base = OSSL_PROVIDER_load(providers_->library, "default");
    if (providers_->legacy && providers_->base)
        providers_->ecb = EVP_CIPHER_fetch(providers_->library, "DES-ECB", nullptr);
}

// Frees in reverse order of creation: the fetched cipher, the providers, then the context.
AnalyticsPinCipher::~AnalyticsPinCipher()
{
    EVP_CIPHER_free(providers_->ecb);
    if (providers_->legacy)
        OSSL_PROVIDER_unload(providers_->legacy);
    if (providers_->base)
        OSSL_PROVIDER_unload(providers_->base);
    OSSL_LIB_CTX_free(providers_->library);
}

std::optional<std::string> AnalyticsPinCipher::decipher(std::string_view base64, std::string_view key) const
{
    // DES reads 8 key bytes, so a shorter key is refused rather than read past its end.
    if (!providers_->ecb || key.size() < 8)
        return std::nullopt;
    const auto cipherText = AnalyticsDecoding::decodeLibraryBase64(base64);
    // DES blocks are 8 bytes, so the ciphertext must be a non-empty multiple of 8.
    if (!cipherText || cipherText->empty() || cipherText->size() % 8 != 0)
        return std::nullopt;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (!context)
        return std::nullopt;
    // One block of slack past the input, as OpenSSL asks for when decrypting.
    std::string plain(cipherText->size() + 8, '\0');
    int written = 0;
    int tail = 0;
    // ECB takes no IV. Padding stays on, so the final call checks and strips PKCS7 padding and
    // fails on bad padding. For 16 ciphertext bytes whose plaintext ends in three 0x03 bytes,
    // `written + tail` comes to 13.
    const bool ok = EVP_DecryptInit_ex(context, providers_->ecb, nullptr,
                        reinterpret_cast<const unsigned char*>(key.data()), nullptr)
            == 1
        && EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(plain.data()), &written,
               reinterpret_cast<const unsigned char*>(cipherText->data()), static_cast<int>(cipherText->size()))
            == 1
        && EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char*>(plain.data()) + written, &tail) == 1;
    // The context is freed before `ok` is checked, so neither path keeps it.
    EVP_CIPHER_CTX_free(context);
    if (!ok)
        return std::nullopt;
    plain.resize(static_cast<size_t>(written + tail));
    return plain;
}

} // namespace backend
