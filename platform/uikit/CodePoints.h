#pragma once

// Text as code points for layout and editing, over foundation's UTF-8 decoding: lengths and
// offsets count UTF-16 code units as the platform does (a character outside the basic plane
// counts 2). Malformed bytes read as U+FFFD each, so text from outside never stops a layout.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::detail {

std::u32string codePointsOfUtf8(std::string_view text);
std::string utf8OfCodePoints(std::u32string_view codePoints);
std::size_t utf16LengthOfCodePoints(std::u32string_view codePoints);
// The code point index at which a UTF-16 offset falls; an offset inside a surrogate pair, or past
// the end, gives the next code point boundary (at most the length).
std::size_t codePointIndexAtUtf16Offset(std::u32string_view codePoints, std::size_t utf16Offset);

} // namespace platform::detail
