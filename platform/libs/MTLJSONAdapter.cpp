#include "platform/libs/MTLJSONAdapter.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace platform::detail {

namespace {

std::string_view trimmedBlanks(std::string_view text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A text that is wholly one decimal number, as an integer when it has neither fraction nor
// exponent (so 64-bit values keep every digit), otherwise as a real.
struct NumericText {
    bool isInteger = false;
    long long integer = 0;
    double real = 0;
};

std::optional<NumericText> numericText(std::string_view text)
{
    text = trimmedBlanks(text);
    // from_chars takes a minus sign but no plus sign.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    const std::string_view digits = !text.empty() && text.front() == '-' ? text.substr(1) : text;
    // from_chars would also take "inf" and "nan".
    if (digits.empty() || !(std::isdigit(static_cast<unsigned char>(digits.front())) || digits.front() == '.'))
        return std::nullopt;
    const char* end = text.data() + text.size();
    NumericText number;
    if (const auto [next, error] = std::from_chars(text.data(), end, number.integer);
        error == std::errc() && next == end) {
        number.isInteger = true;
        return number;
    }
    if (const auto [next, error] = std::from_chars(text.data(), end, number.real);
        error == std::errc() && next == end && std::isfinite(number.real))
        return number;
    return std::nullopt;
}

// A number of the reply as a real, with the integer kept exactly where there is one.
std::optional<NumericText> numericValue(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::boolean:
        return NumericText { true, value.get<bool>() ? 1 : 0, 0 };
    case nlohmann::json::value_t::number_integer:
        return NumericText { true, value.get<long long>(), 0 };
    case nlohmann::json::value_t::number_unsigned: {
        const auto number = value.get<unsigned long long>();
        if (number > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
            return NumericText { false, 0, static_cast<double>(number) };
        return NumericText { true, static_cast<long long>(number), 0 };
    }
    case nlohmann::json::value_t::number_float:
        if (!std::isfinite(value.get<double>()))
            return std::nullopt;
        return NumericText { false, 0, value.get<double>() };
    case nlohmann::json::value_t::string:
        return numericText(value.get_ref<const std::string&>());
    default:
        return std::nullopt;
    }
}

double realOf(const NumericText& number)
{
    return number.isInteger ? static_cast<double>(number.integer) : number.real;
}

} // namespace

std::optional<std::string> mtlText(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::string:
        return value.get_ref<const std::string&>();
    case nlohmann::json::value_t::boolean:
        return std::string(value.get<bool>() ? "1" : "0");
    case nlohmann::json::value_t::number_integer:
        return std::to_string(value.get<long long>());
    case nlohmann::json::value_t::number_unsigned:
        return std::to_string(value.get<unsigned long long>());
    case nlohmann::json::value_t::number_float: {
        // The shortest text that reads back as the same number: 0.1 is "0.1", 3.0 is "3".
        char buffer[64];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>());
        if (error != std::errc())
            return std::nullopt;
        return std::string(buffer, end);
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::string> mtlText(nlohmann::json&& value)
{
    if (value.is_string())
        return std::move(value.get_ref<std::string&>());
    return mtlText(static_cast<const nlohmann::json&>(value));
}

std::optional<std::int32_t> mtlInt(const nlohmann::json& value)
{
    const auto number = numericValue(value);
    if (!number)
        return std::nullopt;
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();
    if (number->isInteger) {
        if (number->integer < lowest || number->integer > highest)
            return std::nullopt;
        return static_cast<std::int32_t>(number->integer);
    }
    const double cut = std::trunc(number->real);
    if (cut < lowest || cut > highest)
        return std::nullopt;
    return static_cast<std::int32_t>(cut);
}

std::optional<float> mtlFloat(const nlohmann::json& value)
{
    const auto number = numericValue(value);
    if (!number)
        return std::nullopt;
    const double real = realOf(*number);
    if (std::fabs(real) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(real);
}

std::optional<double> mtlDouble(const nlohmann::json& value)
{
    const auto number = numericValue(value);
    if (!number)
        return std::nullopt;
    return realOf(*number);
}

std::optional<bool> mtlBool(const nlohmann::json& value)
{
    const auto number = numericValue(value);
    if (!number)
        return std::nullopt;
    return realOf(*number) != 0;
}

} // namespace platform::detail
