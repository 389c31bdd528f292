/*
 * Converts bytes to Base64 text and back with any 64-character alphabet. Each public variant only
 * picks the alphabet, or its decode table built here at compile time, and the padding rule before
 * calling baseEncode or baseDecode. The string forms size a buffer with calcEncodedLength or
 * guessDecodedLength and let the buffer forms fill it. They then trim it to the count written and
 * turn a count of 0 into no result. No state survives between calls.
 */
#include "QHMA/MABase64.h"

#include <array>

namespace {

constexpr char kMABase64Pad = '=';
constexpr unsigned char kMABase64Invalid = 99;

// The decode table of an alphabet: each of its characters maps to its index, every other byte to
// 99. Made from the alphabet itself, so the two are exact inverses.
constexpr std::array<char, 256> maBase64DecodeTable(const char* alphabet)
{
    std::array<char, 256> table {};
    for (auto& entry : table)
        entry = static_cast<char>(kMABase64Invalid);
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<char>(i);
    return table;
}

constexpr auto kMABase64DecodeTable = maBase64DecodeTable(kMABase64Alphabet);
constexpr auto kMABase64WebSafeDecodeTable = maBase64DecodeTable(kMABase64WebSafeAlphabet);

// Marks a byte that decoding passes over wherever it stands. The zero byte is not among them,
// because it ends the text.
bool maBase64IsSkipped(unsigned char c) { return (c >= 9 && c <= 13) || c == 32 || c == 160 || c == 255; }

} // namespace

std::size_t MABase64::calcEncodedLength(std::size_t length, bool padded)
{
    if (padded)
        return (length + 2) / 3 * 4;
    return (length * 8 + 5) / 6;
}

// This is an upper bound: 8 characters give 11 / 4 * 3 = 6 bytes, though padding may mean fewer.
std::size_t MABase64::guessDecodedLength(std::size_t length) { return (length + 3) / 4 * 3; }

std::size_t MABase64::baseEncode(const unsigned char* srcBytes, std::size_t srcLen, char* destBytes,
    std::size_t destLen, const char* charset, bool padded)
{
    if (!srcBytes || srcLen == 0 || !destBytes || destLen == 0 || !charset)
        return 0;
    // The whole output length is checked once here, so the loops below write without further
    // bounds checks.
    if (destLen < calcEncodedLength(srcLen, padded))
        return 0;
    std::size_t out = 0;
    std::size_t i = 0;
    for (; i + 3 <= srcLen; i += 3) {
        // Three bytes make 24 bits, cut into four 6-bit indexes from the top.
        const unsigned value = (srcBytes[i] << 16) | (srcBytes[i + 1] << 8) | srcBytes[i + 2];
        destBytes[out++] = charset[(value >> 18) & 0x3f];
        destBytes[out++] = charset[(value >> 12) & 0x3f];
        destBytes[out++] = charset[(value >> 6) & 0x3f];
        destBytes[out++] = charset[value & 0x3f];
    }
    const std::size_t left = srcLen - i;
    if (left == 1) {
        const unsigned value = srcBytes[i] << 16;
        destBytes[out++] = charset[(value >> 18) & 0x3f];
        destBytes[out++] = charset[(value >> 12) & 0x3f];
        if (padded) {
            destBytes[out++] = kMABase64Pad;
            destBytes[out++] = kMABase64Pad;
        }
    } else if (left == 2) {
        // Bytes 0x4D 0x61 give 0x4D6100, which yields indexes 19, 22 and 4, plus one "=" when
        // padded.
        const unsigned value = (srcBytes[i] << 16) | (srcBytes[i + 1] << 8);
        destBytes[out++] = charset[(value >> 18) & 0x3f];
        destBytes[out++] = charset[(value >> 12) & 0x3f];
        destBytes[out++] = charset[(value >> 6) & 0x3f];
        if (padded)
            destBytes[out++] = kMABase64Pad;
    }
    return out;
}

std::size_t MABase64::baseDecode(const char* srcBytes, std::size_t srcLen, unsigned char* destBytes,
    std::size_t destLen, const char* charset, bool requirePadding)
{
    if (!srcBytes || srcLen == 0 || !destBytes || destLen == 0 || !charset)
        return 0;
    std::size_t out = 0;
    unsigned group = 0; // bits gathered in the current group
    int inGroup = 0; // characters of the current group
    std::size_t i = 0;
    for (; i < srcLen; ++i) {
        const auto c = static_cast<unsigned char>(srcBytes[i]);
        if (c == 0)
            break;
        if (maBase64IsSkipped(c))
            continue;
        if (c == kMABase64Pad)
            break;
        // charset is the 256-entry decode table here, so any byte can index it. Bytes from 128 up
        // fail even if the table were to map them.
        const auto value = static_cast<unsigned char>(charset[c]);
        if (c >= 128 || value == kMABase64Invalid)
            return 0;
        group = (group << 6) | value;
        // Each full group of four characters yields three bytes, after checking the room left.
        if (++inGroup == 4) {
            if (out + 3 > destLen)
                return 0;
            destBytes[out++] = static_cast<unsigned char>(group >> 16);
            destBytes[out++] = static_cast<unsigned char>(group >> 8);
            destBytes[out++] = static_cast<unsigned char>(group);
            group = 0;
            inGroup = 0;
        }
    }

    // The loop stopped on "=", on a zero byte or at the end of the text, and only the first case
    // goes through the padding rules.
    const bool sawPad = i < srcLen && srcBytes[i] == kMABase64Pad;
    if (sawPad) {
        // "=" only after the second or third character of a group; after the second, a second
        // "=" must follow.
        if (inGroup != 2 && inGroup != 3)
            return 0;
        ++i;
        if (inGroup == 2) {
            // White space may stand between the two "=" signs.
            while (i < srcLen && srcBytes[i] != 0 && maBase64IsSkipped(static_cast<unsigned char>(srcBytes[i])))
                ++i;
            if (i >= srcLen || srcBytes[i] != kMABase64Pad)
                return 0;
            ++i;
        }
        // After the padding only skipped bytes may follow, up to a zero byte or the end.
        for (; i < srcLen && srcBytes[i] != 0; ++i)
            if (!maBase64IsSkipped(static_cast<unsigned char>(srcBytes[i])))
                return 0;
    } else if (inGroup != 0 && (requirePadding || inGroup == 1)) {
        // Without padding, a last group of two or three characters is accepted only when padding
        // is not required.
        return 0;
    }

    // A lone character holds 6 bits, which is less than one byte.
    if (inGroup == 1)
        return 0;
    if (inGroup == 2) {
        // Two characters hold 12 bits: 8 for one byte and 4 that must be zero. Indexes 19 and 16
        // give 19 << 6 | 16 = 0x4D0, whose low 4 bits are zero, so the byte is 0x4D.
        if (group & 0xf)
            return 0;
        if (out + 1 > destLen)
            return 0;
        destBytes[out++] = static_cast<unsigned char>(group >> 4);
    } else if (inGroup == 3) {
        // Three characters hold 18 bits: 16 for two bytes and 2 low bits that must be zero.
        if (group & 0x3)
            return 0;
        if (out + 2 > destLen)
            return 0;
        destBytes[out++] = static_cast<unsigned char>(group >> 10);
        destBytes[out++] = static_cast<unsigned char>(group >> 2);
    }
    return out;
}

std::optional<std::string> MABase64::baseEncode(const void* bytes, std::size_t length, const char* charset, bool padded)
{
    std::string out(calcEncodedLength(length, padded), '\0');
    const std::size_t written
        = baseEncode(static_cast<const unsigned char*>(bytes), length, out.data(), out.size(), charset, padded);
    if (written == 0)
        return std::nullopt;
    out.resize(written);
    return out;
}

std::optional<std::string> MABase64::baseDecode(const void* bytes, std::size_t length, const char* charset,
    bool requirePadding)
{
    // The size counts every character, skipped ones and padding included, so it may be too large
    // until the resize below.
    std::string out(guessDecodedLength(length), '\0');
    const std::size_t written = baseDecode(static_cast<const char*>(bytes), length,
        reinterpret_cast<unsigned char*>(out.data()), out.size(), charset, requirePadding);
    if (written == 0)
        return std::nullopt;
    out.resize(written);
    return out;
}

// The stringBy... and ...String names take these same paths.
std::optional<std::string> MABase64::encodeData(std::string_view data) { return encodeBytes(data.data(), data.size()); }

std::optional<std::string> MABase64::encodeBytes(const void* bytes, std::size_t length)
{
    return baseEncode(bytes, length, kMABase64Alphabet, true);
}

std::optional<std::string> MABase64::stringByEncodingData(std::string_view data) { return encodeData(data); }

std::optional<std::string> MABase64::stringByEncodingBytes(const void* bytes, std::size_t length)
{
    return encodeBytes(bytes, length);
}

std::optional<std::string> MABase64::decodeData(std::string_view data) { return decodeBytes(data.data(), data.size()); }

std::optional<std::string> MABase64::decodeBytes(const void* bytes, std::size_t length)
{
    // The standard variant requires padding when decoding, unlike webSafeDecodeBytes.
    return baseDecode(bytes, length, kMABase64DecodeTable.data(), true);
}

std::optional<std::string> MABase64::decodeString(std::string_view text) { return decodeData(text); }

std::optional<std::string> MABase64::webSafeEncodeData(std::string_view data, bool padded)
{
    return webSafeEncodeBytes(data.data(), data.size(), padded);
}

std::optional<std::string> MABase64::webSafeEncodeBytes(const void* bytes, std::size_t length, bool padded)
{
    return baseEncode(bytes, length, kMABase64WebSafeAlphabet, padded);
}

std::optional<std::string> MABase64::stringByWebSafeEncodingData(std::string_view data, bool padded)
{
    return webSafeEncodeData(data, padded);
}

std::optional<std::string> MABase64::stringByWebSafeEncodingBytes(const void* bytes, std::size_t length, bool padded)
{
    return webSafeEncodeBytes(bytes, length, padded);
}

std::optional<std::string> MABase64::webSafeDecodeData(std::string_view data)
{
    return webSafeDecodeBytes(data.data(), data.size());
}

std::optional<std::string> MABase64::webSafeDecodeBytes(const void* bytes, std::size_t length)
{
    return baseDecode(bytes, length, kMABase64WebSafeDecodeTable.data(), false);
}

std::optional<std::string> MABase64::webSafeDecodeString(std::string_view text) { return webSafeDecodeData(text); }
