#pragma once

// The platform's readings of a text as a number. Each skips leading white space (spaces, tabs and
// the other Unicode space separators, not line breaks), takes an optional "+" or "-" and reads the
// leading decimal number, ignoring whatever follows; a text without one reads 0.
//
//   intValue("12abc") == 12      intValue("-5") == -5        intValue("99999999999") == INT32_MAX
//   boolValue(" +0001") == true  boolValue("0.5") == false   boolValue("YES") == true
//
// Integer readings saturate at the bounds of their type instead of wrapping. `integerValue` is
// the platform integer of the phone the system runs on, which is 32 bits wide, so it saturates at
// the 32-bit bounds although it returns a `long`. Real readings take digits, an optional fraction
// and an optional exponent ("1e3", ".5", "5."), never "inf", "nan" or hexadecimal forms; a value
// too large for the type reads as infinity, one too small as 0.

#include <cstdint>
#include <string_view>

namespace platform::NSString {

std::int32_t intValue(std::string_view text);
long integerValue(std::string_view text);
long long longLongValue(std::string_view text);
double doubleValue(std::string_view text);
float floatValue(std::string_view text);
// True when, after white space, an optional sign and any zeros, the next character is one of
// "Y", "y", "T", "t" or a digit 1-9.
bool boolValue(std::string_view text);

} // namespace platform::NSString
