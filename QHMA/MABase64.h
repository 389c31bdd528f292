#pragma once

// The analytics library's Base64 codec, in two variants: the standard one over the library's own
// alphabet (always padded, padding required when decoding), which upload bodies and pin
// identifiers use, and the web-safe one of RFC 4648 ("-" and "_"), padded as the caller asks and
// decoded with or without padding.
//
// Decoding skips white space (bytes 9 to 13 and 32) and the bytes 160 and 255 wherever they
// stand, ends at a zero byte, and fails as a whole on any other byte outside the alphabet, on
// "=" anywhere but after the second or third character of a group, on text after the padding, on
// a lone character in the last group and on non-zero bits left in the last group.
//
// Bytes are carried in std::string; every operation answers nothing where it would produce no
// bytes (empty input included).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class MABase64 {
public:
    MABase64() = delete;

    // Standard variant.
    static std::optional<std::string> encodeData(std::string_view data);
    static std::optional<std::string> encodeBytes(const void* bytes, std::size_t length);
    static std::optional<std::string> stringByEncodingData(std::string_view data);
    static std::optional<std::string> stringByEncodingBytes(const void* bytes, std::size_t length);
    static std::optional<std::string> decodeData(std::string_view data);
    static std::optional<std::string> decodeBytes(const void* bytes, std::size_t length);
    static std::optional<std::string> decodeString(std::string_view text);

    // Web-safe variant.
    static std::optional<std::string> webSafeEncodeData(std::string_view data, bool padded);
    static std::optional<std::string> webSafeEncodeBytes(const void* bytes, std::size_t length, bool padded);
    static std::optional<std::string> stringByWebSafeEncodingData(std::string_view data, bool padded);
    static std::optional<std::string> stringByWebSafeEncodingBytes(const void* bytes, std::size_t length, bool padded);
    static std::optional<std::string> webSafeDecodeData(std::string_view data);
    static std::optional<std::string> webSafeDecodeBytes(const void* bytes, std::size_t length);
    static std::optional<std::string> webSafeDecodeString(std::string_view text);

    // Either variant: `charset` is the 64-character alphabet (encoding) or its 256-entry decode
    // table, 99 marking bytes outside the alphabet (decoding).
    static std::optional<std::string> baseEncode(const void* bytes, std::size_t length, const char* charset,
        bool padded);
    static std::optional<std::string> baseDecode(const void* bytes, std::size_t length, const char* charset,
        bool requirePadding);
    // Into a caller's buffer; the number of bytes written, 0 on failure or when there is no room.
    static std::size_t baseEncode(const unsigned char* srcBytes, std::size_t srcLen, char* destBytes,
        std::size_t destLen, const char* charset, bool padded);
    static std::size_t baseDecode(const char* srcBytes, std::size_t srcLen, unsigned char* destBytes,
        std::size_t destLen, const char* charset, bool requirePadding);

    // The encoded length of `length` bytes, and room enough for the bytes decoded from `length`
    // characters.
    static std::size_t calcEncodedLength(std::size_t length, bool padded);
    static std::size_t guessDecodedLength(std::size_t length);
};

// The library's own permutation of the standard Base64 alphabet.
inline constexpr char kMABase64Alphabet[] = "PQRSTUVWXYZABCDEFGHIJKLMNOpqrstuvwxyzabcdefghijklmno5678901234+/";
inline constexpr char kMABase64WebSafeAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
