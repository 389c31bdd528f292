/*
 * Converts between bytes and hexadecimal text. Encoding appends two digits per byte, the high
 * nibble first. Decoding reads digit pairs back and fails on an odd length or on any non-digit.
 */
#include "base/Hex.h"

namespace base {

char hexDigit(unsigned value, HexCase letterCase)
{
    static constexpr char kLowerHexDigits[] = "0123456789abcdef";
    static constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
    // Only the low four bits pick the digit, so appendHexByte can pass byte >> 4 and then the
    // whole byte: 0xA7 gives 'a', then '7'.
    return (letterCase == HexCase::Upper ? kUpperHexDigits : kLowerHexDigits)[value & 0x0F];
}

void appendHexByte(std::string& out, std::uint8_t byte, HexCase letterCase)
{
    out += hexDigit(byte >> 4, letterCase);
    out += hexDigit(byte, letterCase);
}

std::string hexEncode(std::span<const std::uint8_t> bytes, HexCase letterCase)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes)
        appendHexByte(out, byte, letterCase);
    return out;
}

std::string hexEncode(std::string_view bytes, HexCase letterCase)
{
    // The characters are read as unsigned bytes, so a char above 0x7F encodes as its byte value.
    return hexEncode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), letterCase);
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::vector<std::uint8_t>> hexDecode(std::string_view text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For "3f", high is 3 and low is 15, which gives 0x3F.
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

} // namespace base
