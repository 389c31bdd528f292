#pragma once

// What the analytics collector needs to read an upload: the analytics library's Base64 (its own
// permuted alphabet, padded), gunzip with an output cap, and the DES decipherment of a pin
// identifier. Deliberately written apart from the library's encoders, so that a fault on either
// side shows up as a refused or mis-read upload instead of cancelling out.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace backend {

namespace AnalyticsDecoding {

// The standard alphabet rotated: the capitals and the small letters each start at "P"/"p", the
// digits at "5".
inline constexpr char kLibraryAlphabet[] = "PQRSTUVWXYZABCDEFGHIJKLMNOpqrstuvwxyzabcdefghijklmno5678901234+/";
inline constexpr size_t kMaxInflatedBytes = 16 * 1024 * 1024;

// Bytes of a padded text in the library's alphabet (line breaks and blanks skipped); nothing for
// any other character, misplaced padding, an incomplete group or unused bits that are not zero.
std::optional<std::string> decodeLibraryBase64(std::string_view text);

enum class InflateError { NotGzip, Truncated, OverCap };
struct Inflated {
    std::optional<std::string> bytes;
    InflateError error = InflateError::NotGzip;
};
// A single gzip member (zlib framing is refused), at most `cap` bytes out.
Inflated gunzip(std::string_view data, size_t cap = kMaxInflatedBytes);

} // namespace AnalyticsDecoding

// DES in ECB mode with PKCS7 padding, deciphering only. OpenSSL keeps DES in its legacy
// provider, loaded into a library context of this object's own.
class AnalyticsPinCipher {
public:
    AnalyticsPinCipher();
    ~AnalyticsPinCipher();
    AnalyticsPinCipher(const AnalyticsPinCipher&) = delete;
    AnalyticsPinCipher& operator=(const AnalyticsPinCipher&) = delete;

    // The plaintext of library-Base64 ciphertext under the first 8 bytes of `key`; nothing when
    // it is not Base64, not whole blocks or badly padded.
    std::optional<std::string> decipher(std::string_view base64, std::string_view key) const;

private:
    struct Providers;
    std::unique_ptr<Providers> providers_;
};

} // namespace backend
