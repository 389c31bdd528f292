/*
 * Defines the value getters declared with the safe category. Text-and-number getters go through
 * readEither, which picks a text parser or a number reader by the JSON kind and gives a zero value
 * for anything else. Number-only getters go through numberOnly and narrowNumber. The optional and
 * text overloads come from two macros that forward to these and read an absent value as 0.
 */
#include "Common/categories/YRSafeCategory.h"

#include <cmath>
#include <limits>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringNumbers.h"

// The getters of the text and number families. The phone's `long` and platform integer are 32
// bits wide, so every `long` result here is a 32-bit reading.

namespace YRSafeCategory {

namespace {

// A number narrowed as the phone converts it: an integer keeps its low bits, a real is truncated
// toward zero and saturates at the type's bounds.
template <class Integer>
Integer narrowNumber(const nlohmann::json& value)
{
    // Example for int8: 300.7 saturates to 127, −2.9 truncates to −2, and NaN reads 0.
    if (value.is_number_float()) {
        const double real = value.get<double>();
        if (std::isnan(real))
            return 0;
        // The bounds are compared as doubles. For 64-bit types the maximum rounds up to 2^63 or
        // 2^64, so >= catches every real whose cast would overflow.
        if (real <= static_cast<double>(std::numeric_limits<Integer>::min()))
            return std::numeric_limits<Integer>::min();
        if (real >= static_cast<double>(std::numeric_limits<Integer>::max()))
            return std::numeric_limits<Integer>::max();
        return static_cast<Integer>(real);
    }
    // Non-real numbers are read as unsigned 64-bit and cast, keeping the low bits. For example,
    // 300 read as uint8 gives 44.
    return static_cast<Integer>(platform::NSNumber::unsignedLongLongValue(value));
}

template <class Integer>
Integer numberOnly(const nlohmann::json& value)
{
    // A text, null, array or object reads 0, which is the number-only rule.
    return platform::NSNumber::isNumber(value) ? narrowNumber<Integer>(value) : 0;
}

template <class Result, class TextReading, class NumberReading>
Result readEither(const nlohmann::json& value, TextReading text, NumberReading number)
{
    // A text is checked first and read by reference, without a copy.
    if (value.is_string())
        return static_cast<Result>(text(value.get_ref<const std::string&>()));
    if (platform::NSNumber::isNumber(value))
        return static_cast<Result>(number(value));
    // Result{} is 0 for the numeric types and false for bool.
    return Result {};
}

std::int32_t textInteger(std::string_view text)
{
    // Narrows the platform's integerValue to 32 bits. Both the JSON and the text forms of
    // integerValueSafe use it, so they agree.
    return static_cast<std::int32_t>(platform::NSString::integerValue(text));
}

} // namespace

// Each Object overload forwards a present value to the JSON form. An absent value is cast 0, or
// false for bool.
#define YR_SAFE_OPTIONAL_FORMS(Type, name)                                                                             \
    Type name(const Object& value) { return value ? name(*value) : static_cast<Type>(0); }
#define YR_SAFE_TEXT_FORMS(Type, name, textReading)                                                                    \
    Type name(const std::string& text) { return static_cast<Type>(textReading(text)); }                                \
    Type name(const std::optional<std::string>& text) { return text ? name(*text) : static_cast<Type>(0); }

double doubleValueSafe(const nlohmann::json& value)
{
    return readEither<double>(value, platform::NSString::doubleValue, platform::NSNumber::doubleValue);
}
float floatValueSafe(const nlohmann::json& value)
{
    return readEither<float>(value, platform::NSString::floatValue, platform::NSNumber::floatValue);
}
std::int32_t intValueSafe(const nlohmann::json& value)
{
    return readEither<std::int32_t>(value, platform::NSString::intValue, platform::NSNumber::intValue);
}
long integerValueSafe(const nlohmann::json& value)
{
    return readEither<long>(value, textInteger, platform::NSNumber::integerValue);
}
long long longLongValueSafe(const nlohmann::json& value)
{
    return readEither<long long>(value, platform::NSString::longLongValue, platform::NSNumber::longLongValue);
}
bool boolValueSafe(const nlohmann::json& value)
{
    return readEither<bool>(value, platform::NSString::boolValue, platform::NSNumber::boolValue);
}

YR_SAFE_OPTIONAL_FORMS(double, doubleValueSafe)
YR_SAFE_OPTIONAL_FORMS(float, floatValueSafe)
YR_SAFE_OPTIONAL_FORMS(std::int32_t, intValueSafe)
YR_SAFE_OPTIONAL_FORMS(long, integerValueSafe)
YR_SAFE_OPTIONAL_FORMS(long long, longLongValueSafe)
YR_SAFE_OPTIONAL_FORMS(bool, boolValueSafe)
YR_SAFE_TEXT_FORMS(double, doubleValueSafe, platform::NSString::doubleValue)
YR_SAFE_TEXT_FORMS(float, floatValueSafe, platform::NSString::floatValue)
YR_SAFE_TEXT_FORMS(std::int32_t, intValueSafe, platform::NSString::intValue)
YR_SAFE_TEXT_FORMS(long, integerValueSafe, textInteger)
YR_SAFE_TEXT_FORMS(long long, longLongValueSafe, platform::NSString::longLongValue)
YR_SAFE_TEXT_FORMS(bool, boolValueSafe, platform::NSString::boolValue)

std::int8_t charValueSafe(const nlohmann::json& value) { return numberOnly<std::int8_t>(value); }
std::uint8_t unsignedCharValueSafe(const nlohmann::json& value) { return numberOnly<std::uint8_t>(value); }
std::int16_t shortValueSafe(const nlohmann::json& value) { return numberOnly<std::int16_t>(value); }
std::uint16_t unsignedShortValueSafe(const nlohmann::json& value) { return numberOnly<std::uint16_t>(value); }
std::uint32_t unsignedIntValueSafe(const nlohmann::json& value) { return numberOnly<std::uint32_t>(value); }
// Reads through int32 and then widens, so the result stays within 32 bits even where the host's
// long is wider. The unsigned long forms read through uint32 the same way.
long longValueSafe(const nlohmann::json& value) { return numberOnly<std::int32_t>(value); }
unsigned long unsignedLongValueSafe(const nlohmann::json& value) { return numberOnly<std::uint32_t>(value); }
unsigned long long unsignedLongLongValueSafe(const nlohmann::json& value)
{
    // Reals saturate at 0 and 2^64−1, so −5.0 reads 0 and 0.5 truncates to 0.
    return numberOnly<unsigned long long>(value);
}
unsigned long unsignedIntegerValueSafe(const nlohmann::json& value) { return numberOnly<std::uint32_t>(value); }

YR_SAFE_OPTIONAL_FORMS(std::int8_t, charValueSafe)
YR_SAFE_OPTIONAL_FORMS(std::uint8_t, unsignedCharValueSafe)
YR_SAFE_OPTIONAL_FORMS(std::int16_t, shortValueSafe)
YR_SAFE_OPTIONAL_FORMS(std::uint16_t, unsignedShortValueSafe)
YR_SAFE_OPTIONAL_FORMS(std::uint32_t, unsignedIntValueSafe)
YR_SAFE_OPTIONAL_FORMS(long, longValueSafe)
YR_SAFE_OPTIONAL_FORMS(unsigned long, unsignedLongValueSafe)
YR_SAFE_OPTIONAL_FORMS(unsigned long long, unsignedLongLongValueSafe)
YR_SAFE_OPTIONAL_FORMS(unsigned long, unsignedIntegerValueSafe)

#undef YR_SAFE_TEXT_FORMS
#undef YR_SAFE_OPTIONAL_FORMS

} // namespace YRSafeCategory
