#pragma once

// What a real reader makes of a picture: zbarimg's raw output for an image file (the QR code's
// text, without the line break it adds), or nothing when it finds no code.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

inline std::optional<std::string> readCodeWithZbar(const std::filesystem::path& imageFile)
{
    const std::string command = "zbarimg --raw -q '" + imageFile.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string output;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    if (::pclose(pipe) != 0)
        return std::nullopt;
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}
