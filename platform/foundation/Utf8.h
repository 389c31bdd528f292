#pragma once

// UTF-8 reading and writing shared by the text helpers of this library. Texts are UTF-8
// `std::string`s; bytes that do not form a valid sequence are read one at a time as U+FFFD, so a
// damaged text never stops a walk over it.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::detail {

inline constexpr char32_t replacementCharacter = 0xFFFD;

struct DecodedCodePoint {
    char32_t codePoint = 0;
    std::size_t byteCount = 1;
    bool valid = true;
};

// Decodes the code point starting at `pos` (which must be inside `text`). Overlong forms,
// surrogates and values past U+10FFFF are invalid and consume one byte.
DecodedCodePoint decodeUtf8At(std::string_view text, std::size_t pos);
bool isValidUtf8(std::string_view text);
void appendUtf8(std::string& out, char32_t codePoint);
// The text with every byte that is not part of a valid sequence replaced by U+FFFD.
std::string repairedUtf8(std::string_view text);

} // namespace platform::detail
