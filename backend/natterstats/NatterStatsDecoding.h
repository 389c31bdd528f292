#pragma once

// What the Natter statistics collector needs to read an upload: RC4 under the module's key and
// the body's two forms ("rc4": the JSON text; "rc4,gzip": a 4-byte big-endian length and one gzip
// member that inflates to exactly that length). Written apart from the Natter library's own
// cipher and compressor, so that a fault on either side shows as a refused or mis-read upload
// instead of cancelling out.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace backend::NatterStatsDecoding {

// The module's key: the 32 ASCII bytes of this text.
inline constexpr char kRC4Key[] = "5d1e8f03a2c74b96e0f1d2c3b4a59687";
inline constexpr size_t kMaxInflatedBytes = 64 * 1024 * 1024;

// RC4 of `data` under `key` (the same call deciphers).
std::string rc4(std::string_view data, std::string_view key = kRC4Key);

struct Decoded {
    std::optional<std::string> text;
    std::string why; // when there is no text
};
// The upload's JSON text from its body and its "Content-Encoding".
Decoded decodeBody(std::string_view body, std::string_view contentEncoding, size_t inflateCap = kMaxInflatedBytes);

} // namespace backend::NatterStatsDecoding
