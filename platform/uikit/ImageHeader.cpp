#include "platform/uikit/ImageHeader.h"

#include <fstream>
#include <vector>

namespace platform::detail {

namespace {

std::uint32_t bigEndian(std::string_view bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::optional<PixelSize> pngSize(std::string_view bytes)
{
    static constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.size() < 24 || bytes.substr(0, 8) != signature || bytes.substr(12, 4) != "IHDR")
        return std::nullopt;
    const std::uint32_t width = bigEndian(bytes, 16, 4);
    const std::uint32_t height = bigEndian(bytes, 20, 4);
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff)
        return std::nullopt;
    return PixelSize { static_cast<int>(width), static_cast<int>(height) };
}

std::optional<PixelSize> jpegSize(std::string_view bytes)
{
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF
        || static_cast<unsigned char>(bytes[1]) != 0xD8)
        return std::nullopt;
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xFF)
            return std::nullopt;
        const unsigned marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const std::uint32_t length = bigEndian(bytes, at + 2, 2);
        if (length < 2)
            return std::nullopt;
        const bool startOfFrame
            = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (at + 9 > bytes.size())
                return std::nullopt;
            const std::uint32_t height = bigEndian(bytes, at + 5, 2);
            const std::uint32_t width = bigEndian(bytes, at + 7, 2);
            if (width == 0 || height == 0)
                return std::nullopt;
            return PixelSize { static_cast<int>(width), static_cast<int>(height) };
        }
        at += 2 + length;
    }
    return std::nullopt;
}

} // namespace

std::optional<PixelSize> pixelSizeOfImageData(std::string_view bytes)
{
    if (auto size = pngSize(bytes))
        return size;
    return jpegSize(bytes);
}

std::optional<PixelSize> pixelSizeOfImageFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::vector<char> buffer(256 * 1024);
    file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    return pixelSizeOfImageData(std::string_view(buffer.data(), static_cast<std::size_t>(file.gcount())));
}

} // namespace platform::detail
