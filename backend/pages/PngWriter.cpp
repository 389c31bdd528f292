#include "backend/pages/PngWriter.h"

#include <png.h>

#include <cstring>

namespace backend::PngWriter {
namespace {

std::optional<std::string> encode(uint32_t width, uint32_t height, uint32_t format, size_t channels,
    const std::vector<uint8_t>& pixels)
{
    if (width == 0 || height == 0 || pixels.size() != size_t(width) * height * channels)
        return std::nullopt;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

} // namespace

std::optional<std::string> gray(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels)
{
    return encode(width, height, PNG_FORMAT_GRAY, 1, pixels);
}

std::optional<std::string> rgb(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels)
{
    return encode(width, height, PNG_FORMAT_RGB, 3, pixels);
}

} // namespace backend::PngWriter
