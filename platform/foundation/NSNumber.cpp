#include "platform/foundation/NSNumber.h"

#include <cmath>
#include <limits>

namespace platform::NSNumber {

namespace {

template <class Integer>
Integer saturate(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<Integer>::min()))
        return std::numeric_limits<Integer>::min();
    if (value >= static_cast<double>(std::numeric_limits<Integer>::max()))
        return std::numeric_limits<Integer>::max();
    return static_cast<Integer>(value);
}

// The low bits of an integer reading, as a C conversion keeps them.
template <class Integer>
Integer narrow(const nlohmann::json& value)
{
    if (value.is_number_float())
        return saturate<Integer>(value.get<double>());
    if (value.is_number_unsigned())
        return static_cast<Integer>(value.get<std::uint64_t>());
    if (value.is_number_integer())
        return static_cast<Integer>(value.get<std::int64_t>());
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    return 0;
}

} // namespace

bool isNumber(const nlohmann::json& value) { return value.is_number() || value.is_boolean(); }

std::int32_t intValue(const nlohmann::json& value) { return narrow<std::int32_t>(value); }
std::uint32_t unsignedIntValue(const nlohmann::json& value) { return narrow<std::uint32_t>(value); }
long integerValue(const nlohmann::json& value) { return narrow<std::int32_t>(value); }
long long longLongValue(const nlohmann::json& value) { return narrow<long long>(value); }
unsigned long long unsignedLongLongValue(const nlohmann::json& value) { return narrow<unsigned long long>(value); }

double doubleValue(const nlohmann::json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_boolean())
        return value.get<bool>() ? 1.0 : 0.0;
    return 0.0;
}

float floatValue(const nlohmann::json& value) { return static_cast<float>(doubleValue(value)); }

bool boolValue(const nlohmann::json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_float())
        return value.get<double>() != 0.0;
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() != 0;
    if (value.is_number_integer())
        return value.get<std::int64_t>() != 0;
    return false;
}

} // namespace platform::NSNumber
