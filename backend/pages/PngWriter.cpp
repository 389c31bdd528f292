/*
 * Writes PNG files through libpng's simplified API. gray and rgb fix the pixel format and channel
 * count for one shared encoder, and withTextChunk splices a tEXt chunk into a finished file just
 * before its IEND chunk.
 */
#include "backend/pages/PngWriter.h"

#include <png.h>
#include <zlib.h>

#include <cstring>

namespace backend::PngWriter {
namespace {

std::optional<std::string> encode(uint32_t width, uint32_t height, uint32_t format, size_t channels,
    const std::vector<uint8_t>& pixels)
{
    // The pixel buffer must match the image exactly; a zero dimension or any size mismatch returns
    // nothing before libpng is called.
    if (width == 0 || height == 0 || pixels.size() != size_t(width) * height * channels)
        return std::nullopt;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only reports the size needed; the second writes into a
    // string of that size, and resize trims it to what was written.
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

std::string withTextChunk(const std::string& png, const std::string& keyword, const std::string& text)
{
    // IEND is the last 12 bytes: length 0, type, CRC.
    constexpr size_t kEndChunk = 12;
    if (png.size() < 8 + kEndChunk || png.compare(png.size() - kEndChunk + 4, 4, "IEND") != 0)
        return png;
    // The chunk's CRC covers type and data, but its length field counts only the data; keyword "K"
    // with text "ab" gives an 8-byte body and a length of 4.
    const std::string body = "tEXt" + keyword + std::string(1, '\0') + text;
    const auto be32 = [](uint32_t value) {
        return std::string { static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value) };
    };
    const auto crc = static_cast<uint32_t>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return png.substr(0, png.size() - kEndChunk) + be32(static_cast<uint32_t>(body.size() - 4)) + body + be32(crc)
        + png.substr(png.size() - kEndChunk);
}

} // namespace backend::PngWriter
