#pragma once

// Small helpers shared by the login library's tests: hexadecimal forms of byte runs and the
// frames that the decoder tables are written in.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace LoginTestSupport {

// Bytes from hexadecimal text; spaces are ignored so that layouts can be written field by field.
inline std::vector<uint8_t> bytesFromHex(std::string_view hex)
{
    std::vector<uint8_t> bytes;
    int high = -1;
    for (char c : hex) {
        int value;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | value));
            high = -1;
        }
    }
    return bytes;
}

inline std::string hexFromBytes(std::span<const uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

inline std::vector<uint8_t> bytesFromText(std::string_view text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A 31-byte answer header with the given sequence number and status; the other fields are 0.
inline std::vector<uint8_t> answerHeader(uint32_t seq, uint8_t status)
{
    std::vector<uint8_t> header(31, 0);
    header[14] = static_cast<uint8_t>(seq >> 24);
    header[15] = static_cast<uint8_t>(seq >> 16);
    header[16] = static_cast<uint8_t>(seq >> 8);
    header[17] = static_cast<uint8_t>(seq);
    header[30] = status;
    return header;
}

// An answer frame: a header followed by TLV bytes written in hexadecimal.
inline std::vector<uint8_t> answerFrame(uint32_t seq, uint8_t status, std::string_view tlvHex)
{
    std::vector<uint8_t> frame = answerHeader(seq, status);
    std::vector<uint8_t> tlvs = bytesFromHex(tlvHex);
    frame.insert(frame.end(), tlvs.begin(), tlvs.end());
    return frame;
}

} // namespace LoginTestSupport
