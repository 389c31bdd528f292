#pragma once

// Reading the demo pictures as a test does: which picture a PNG is (the "Artwork" text chunk the
// generator writes into it), how large it is, and what the generator's record says was drawn in it.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace fieldlark::test {

inline uint32_t pngBigEndian32(const std::string& bytes, size_t at)
{
    return uint32_t(static_cast<unsigned char>(bytes[at])) << 24
        | uint32_t(static_cast<unsigned char>(bytes[at + 1])) << 16
        | uint32_t(static_cast<unsigned char>(bytes[at + 2])) << 8
        | uint32_t(static_cast<unsigned char>(bytes[at + 3]));
}

// The text of the PNG's tEXt chunk with that keyword; nothing when there is none or the file is
// not a PNG.
inline std::optional<std::string> pngText(const std::string& png, const std::string& keyword = "Artwork")
{
    if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return std::nullopt;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = pngBigEndian32(png, at);
        if (at + 12 + length > png.size())
            return std::nullopt;
        if (png.compare(at + 4, 4, "tEXt") == 0) {
            const std::string body = png.substr(at + 8, length);
            if (body.starts_with(keyword + std::string(1, '\0')))
                return body.substr(keyword.size() + 1);
        }
        at += 12 + length;
    }
    return std::nullopt;
}

// Width and height from the PNG's header.
inline std::pair<uint32_t, uint32_t> pngSize(const std::string& png)
{
    if (png.size() < 24)
        return { 0, 0 };
    return { pngBigEndian32(png, 16), pngBigEndian32(png, 20) };
}

inline std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The generator's record: picture name -> the texts drawn in it.
inline nlohmann::json artworkRecord(const std::string& path)
{
    return nlohmann::json::parse(readWholeFile(path), nullptr, false);
}

} // namespace fieldlark::test
