#pragma once

// Pixel size of an encoded PNG or JPEG image, read from its header only (the phone's layout
// needs sizes; the pixels are drawn by the simulator from the same file or bytes).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::detail {

struct PixelSize {
    int width = 0;
    int height = 0;
};

// Null for anything that is not a well-formed PNG or JPEG header with a positive size.
std::optional<PixelSize> pixelSizeOfImageData(std::string_view bytes);
// Reads at most the first 256 KiB of the file.
std::optional<PixelSize> pixelSizeOfImageFile(const std::string& path);

} // namespace platform::detail
