#pragma once

// The login library's Base64 (the category NSData(KPLoginBase64) of its design), with flag bits:
//
//   kNoPadding  1  no "=" padding
//   kOneLine    2  one line; otherwise a line break after every 76 characters (57 input bytes),
//                  none after the last line
//   kCRLF       4  line breaks are "\r\n" instead of "\n" (only without kOneLine)
//   kURLSafe    8  "-" and "_" in place of "+" and "/" (RFC 4648 section 5)
//
// Message bodies use kOneLine (2); the forms without flags use 11 (no padding, one line,
// URL-safe), as do the stored ticket and the AES helpers. Decoding looks only at the alphabet
// bit: it skips every byte outside the chosen alphabet ("=", spaces, line breaks and the other
// alphabet's two characters included) and yields empty data for a text with any non-ASCII byte.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "login/codec/Forward.h"

namespace KPLoginBase64 {

enum Flag : uint32_t {
    kNoPadding = 1,
    kOneLine = 2,
    kCRLF = 4,
    kURLSafe = 8,
};

inline constexpr uint32_t kDefaultFlags = kNoPadding | kOneLine | kURLSafe;

std::string base64StringFromDataFlags(std::span<const uint8_t> data, uint32_t flags);
KPLoginBytes dataFromBase64StringFlags(std::string_view text, uint32_t flags);
std::string base64StringFromData(std::span<const uint8_t> data);
KPLoginBytes dataFromBase64String(std::string_view text);

} // namespace KPLoginBase64
