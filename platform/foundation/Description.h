#pragma once

// How the platform writes an object with "%@" (its description), for the values this system
// holds: decoded JSON, texts and absent values.
//
//   integer        decimal, 64-bit included               1436112000000 -> "1436112000000"
//   real           "%.16g": at most 16 significant digits,  12.5 -> "12.5", 3.0 -> "3",
//                  no trailing zeros, an exponent only      1436112000000.0 -> "1436112000000"
//                  from 1e16 up or below 1e-4
//   boolean        as the number it is                    true -> "1", false -> "0"
//   text           itself                                 "abc" -> "abc"
//   JSON null      the null object's description          "<null>"
//   absent (nil)   "(null)"
//   array          "(\n    1,\n    abc\n)"                one element a line, indented by four
//   dictionary     "{\n    key = value;\n}"                one entry a line, keys in key order
//
// Inside arrays and dictionaries a text is written in double quotes (with \" and \\ escaped) when
// it is empty or holds anything other than ASCII letters, digits, "_", "." and "/"; texts outside
// ASCII are kept as UTF-8 rather than written as \U escapes.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

std::string describe(const nlohmann::json& value);
std::string describe(const std::optional<nlohmann::json>& value);
std::string describe(double value);
// "(null)", the description of an absent object.
inline constexpr char NSNilDescription[] = "(null)";
inline constexpr char NSNullDescription[] = "<null>";

} // namespace platform
