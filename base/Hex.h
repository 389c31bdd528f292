#pragma once

// Hexadecimal digits: bytes written as two digits each (digests, random keys, identifiers, percent
// escapes) and texts of such pairs read back. Every layer writes and reads these, so they live
// once here, below the platform and the login codec.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

enum class HexCase { Lower, Upper };

// The digit of a value 0-15.
char hexDigit(unsigned value, HexCase letterCase);
// Appends the two digits of `byte`, the high one first.
void appendHexByte(std::string& out, std::uint8_t byte, HexCase letterCase);
// Two digits per byte, in order, nothing between them.
std::string hexEncode(std::span<const std::uint8_t> bytes, HexCase letterCase);
std::string hexEncode(std::string_view bytes, HexCase letterCase);

// The value of a digit (either case), or -1 for anything else.
int hexDigitValue(char c);
// The bytes of a text of digit pairs (either case); nothing for an odd length or a character
// that is not a digit.
std::optional<std::vector<std::uint8_t>> hexDecode(std::string_view text);

} // namespace base
