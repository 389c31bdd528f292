#pragma once

// Encodes 8-bit pixels as a PNG file in memory through libpng's simplified writing interface.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace backend::PngWriter {

// `pixels` holds `width * height` grey values, row by row.
std::optional<std::string> gray(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels);
// `pixels` holds `width * height * 3` red, green, blue values, row by row.
std::optional<std::string> rgb(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels);

// The PNG file `png` with a text chunk (keyword, Latin-1 text) added before its end; `png` as it
// is when it does not end in an IEND chunk.
std::string withTextChunk(const std::string& png, const std::string& keyword, const std::string& text);

} // namespace backend::PngWriter
