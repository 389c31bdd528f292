#pragma once

// The bar code of a cooperation point's code: Code 128 (character set B, printable ASCII) drawn
// as black bars on white with quiet zones, as a grey PNG image.

#include <optional>
#include <string>
#include <vector>

namespace backend::BarCode {

inline constexpr size_t kMaxLength = 48;

// The module pattern (1 bar, 0 space) of the text, start, check and stop symbols included;
// nothing when the text is empty, too long or holds a character outside printable ASCII.
std::optional<std::vector<bool>> modules(const std::string& text);
std::optional<std::string> png(const std::string& text);
// The element widths of every Code 128 symbol value (0..106), for checks.
const std::vector<std::string>& symbolPatterns();

} // namespace backend::BarCode
