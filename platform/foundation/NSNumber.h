#pragma once

// The platform's readings of a number object, for the numbers of decoded JSON (integers, unsigned
// integers, reals and booleans, which the platform's decoder gives as numbers reading 1 and 0).
// A value that is not a number reads 0 (NO); callers that accept texts as well read those with
// the NSString readings.
//
// Narrowing follows the phone's processor: an integer keeps its low bits (as a C conversion does),
// a real is truncated toward zero and saturates at the bounds of the type, and NaN reads 0.
// `integerValue` is the 32-bit platform integer, returned in a `long`.

#include <cstdint>

#include <nlohmann/json.hpp>

namespace platform::NSNumber {

bool isNumber(const nlohmann::json& value);

std::int32_t intValue(const nlohmann::json& value);
std::uint32_t unsignedIntValue(const nlohmann::json& value);
long integerValue(const nlohmann::json& value);
long long longLongValue(const nlohmann::json& value);
unsigned long long unsignedLongLongValue(const nlohmann::json& value);
double doubleValue(const nlohmann::json& value);
float floatValue(const nlohmann::json& value);
bool boolValue(const nlohmann::json& value);

} // namespace platform::NSNumber
