#pragma once

// Positions and lengths of texts as the platform counts them: in UTF-16 code units. A character
// outside the Basic Multilingual Plane (most emoji) counts 2; a Chinese character counts 1.
//
// Where the platform raises a range exception (an index or range past the end), these answer
// nothing. A cut that falls between the two halves of a surrogate pair leaves a lone half, which
// becomes U+FFFD in the UTF-8 result (still one unit long, so lengths add up). Bytes that are not
// valid UTF-8 read as U+FFFD, one unit per byte.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSRange.h"

namespace platform::NSString {

std::u16string utf16(std::string_view text);
std::string stringWithCharacters(std::u16string_view units);
// Bytes read as UTF-8 text, lossily: each byte that is not part of a valid sequence becomes
// U+FFFD, so the result is always valid UTF-8.
std::string stringWithUTF8BytesLossy(std::string_view bytes);

unsigned long length(std::string_view text);
std::optional<char16_t> characterAtIndex(std::string_view text, unsigned long index);

// `index` up to the length.
std::optional<std::string> substringToIndex(std::string_view text, unsigned long index);
std::optional<std::string> substringFromIndex(std::string_view text, unsigned long index);
// The whole range inside the text (a range whose end overflows counts as outside).
std::optional<std::string> substringWithRange(std::string_view text, NSRange range);
std::optional<std::string> stringByReplacingCharactersInRange(std::string_view text, NSRange range,
    std::string_view replacement);

// The first occurrence, literal comparison; {NSNotFound, 0} when absent or when `search` is empty.
NSRange rangeOfString(std::string_view text, std::string_view search);

} // namespace platform::NSString
