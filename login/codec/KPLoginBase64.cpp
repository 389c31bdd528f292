/*
 * Encodes bytes to Base64 text and decodes it back, taking the alphabet, padding and line breaking
 * from the flag bits. The encoder packs each three bytes into a 24-bit group and emits four 6-bit
 * characters, then splits the finished text into lines if asked. The decoder packs each four
 * alphabet values back into three bytes and skips every other byte. The two flagless forms only
 * pass the default flags.
 */
#include "login/codec/KPLoginBase64.h"

#include <array>

namespace KPLoginBase64 {

namespace {

constexpr char kStandardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kURLSafeAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr size_t kLineLength = 76;

const char* alphabetFor(uint32_t flags) { return (flags & kURLSafe) ? kURLSafeAlphabet : kStandardAlphabet; }

// Alphabet values by byte; -1 for bytes outside the alphabet.
std::array<int8_t, 256> reverseTable(const char* alphabet)
{
    std::array<int8_t, 256> table;
    table.fill(-1);
    // Each character is indexed by its unsigned byte value. Both alphabets are ASCII, so only
    // entries below 128 are filled and the rest stay -1.
    for (int8_t i = 0; i < 64; ++i)
        table[static_cast<uint8_t>(alphabet[i])] = i;
    return table;
}

} // namespace

std::string base64StringFromDataFlags(std::span<const uint8_t> data, uint32_t flags)
{
    const char* alphabet = alphabetFor(flags);
    const bool padded = !(flags & kNoPadding);
    const bool breakLines = !(flags & kOneLine);
    const char* lineBreak = (flags & kCRLF) ? "\r\n" : "\n";

    std::string body;
    // Reserves four characters for each started group of three bytes, which is the padded worst
    // case.
    body.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        uint32_t group = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        body += alphabet[group >> 18 & 63];
        body += alphabet[group >> 12 & 63];
        body += alphabet[group >> 6 & 63];
        body += alphabet[group & 63];
    }
    size_t rest = data.size() - i;
    if (rest > 0) {
        // One leftover byte sets 8 bits and gives two characters; two leftover bytes set 16 bits
        // and give three. For example, "Ma" (0x4D, 0x61) forms 0x4D6100, which gives T, W and E,
        // then one "=" when padded.
        uint32_t group = uint32_t(data[i]) << 16 | (rest == 2 ? uint32_t(data[i + 1]) << 8 : 0);
        body += alphabet[group >> 18 & 63];
        body += alphabet[group >> 12 & 63];
        if (rest == 2)
            body += alphabet[group >> 6 & 63];
        if (padded)
            body.append(rest == 2 ? 1 : 2, '=');
    }
    // A 100-character text becomes 76 characters, one break and then 24 characters, with no break
    // after the last line.
    if (!breakLines || body.size() <= kLineLength)
        return body;

    std::string lines;
    lines.reserve(body.size() + body.size() / kLineLength * 2);
    for (size_t at = 0; at < body.size(); at += kLineLength) {
        if (at > 0)
            lines += lineBreak;
        lines.append(body, at, kLineLength);
    }
    return lines;
}

KPLoginBytes dataFromBase64StringFlags(std::string_view text, uint32_t flags)
{
    // A byte of 0x80 or above rejects the whole text with empty data instead of being skipped.
    for (char c : text) {
        if (static_cast<uint8_t>(c) >= 0x80)
            return {};
    }
    // Built on the first call and shared by every later call.
    static const std::array<int8_t, 256> standard = reverseTable(kStandardAlphabet);
    static const std::array<int8_t, 256> urlSafe = reverseTable(kURLSafeAlphabet);
    const std::array<int8_t, 256>& table = (flags & kURLSafe) ? urlSafe : standard;

    KPLoginBytes data;
    data.reserve(text.size() / 4 * 3 + 2);
    uint32_t group = 0;
    int collected = 0;
    for (char c : text) {
        int8_t value = table[static_cast<uint8_t>(c)];
        // Dropping "=" and line breaks here means padding and wrapping need no special handling.
        if (value < 0)
            continue;
        group = group << 6 | static_cast<uint32_t>(value);
        if (++collected == 4) {
            data.push_back(static_cast<uint8_t>(group >> 16));
            data.push_back(static_cast<uint8_t>(group >> 8));
            data.push_back(static_cast<uint8_t>(group));
            group = 0;
            collected = 0;
        }
    }
    // A final group of three values gives two bytes, of two values one byte, of one nothing.
    if (collected == 3) {
        // Three values hold 18 bits, and shifting by 6 fills a 24-bit group whose top two bytes
        // are complete. "TWE" gives 19, 22 and 4, which become 0x4D6100 and so 0x4D, 0x61.
        group <<= 6;
        data.push_back(static_cast<uint8_t>(group >> 16));
        data.push_back(static_cast<uint8_t>(group >> 8));
    } else if (collected == 2) {
        group <<= 12;
        data.push_back(static_cast<uint8_t>(group >> 16));
    }
    return data;
}

std::string base64StringFromData(std::span<const uint8_t> data)
{
    return base64StringFromDataFlags(data, kDefaultFlags);
}

KPLoginBytes dataFromBase64String(std::string_view text) { return dataFromBase64StringFlags(text, kDefaultFlags); }

} // namespace KPLoginBase64
