#pragma once

// The platform's formatted texts ("%@ V%@ CrashInfo", "%02d", "%0.2f", "%lld") with typed
// arguments instead of C varargs, so a `std::string` can be passed safely.
//
//   NSString::stringWithFormat("%@?tgId=%@", link, defaults->objectForKey("tgid"))
//
// Conversions: %@ (any argument, written as `describe` writes it: texts as themselves, numbers in
// decimal, JSON values and absent values as the platform describes them, objects with a
// `description()` member through it); %d %i %u %x %X %o with the length modifiers hh h l ll q z t
// j; %f %F %e %E %g %G %a %A; %c; %C (a UTF-16 unit); %s; %p; %%. Flags "-+ #0", widths and
// precisions, "*" included, work as in C.
//
// A conversion without a length modifier reads a 32-bit value, as on the phone: %d of 2^32 + 5
// writes 5. "l" reads 64 bits (the width of `long` here). An argument of the wrong kind never
// crashes: numbers convert between integer and real, a JSON number is read as a number, and any
// other argument to a numeric conversion reads 0. Missing arguments read as absent ("(null)", 0);
// extra arguments are ignored.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace platform::detail {

struct FormatArgument {
    enum class Kind { Nil, Signed, Unsigned, Real, Text, Json, Pointer };
    Kind kind = Kind::Nil;
    long long integer = 0;
    unsigned long long uinteger = 0;
    double real = 0;
    std::string text;
    const nlohmann::json* json = nullptr;
    const void* pointer = nullptr;
};

template <class T>
concept HasDescription = requires(const T& value)
{
    {
        value.description()
        } -> std::convertible_to<std::string>;
};

template <class T>
struct IsOptional : std::false_type {
};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
};
template <class T>
struct IsSharedPtr : std::false_type {
};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
};

template <class T>
FormatArgument makeFormatArgument(const T& value)
{
    using U = std::remove_cvref_t<T>;
    FormatArgument argument;
    if constexpr (std::is_same_v<U, bool>) {
        argument.kind = FormatArgument::Kind::Signed;
        argument.integer = value ? 1 : 0;
    } else if constexpr (std::is_enum_v<U>) {
        return makeFormatArgument(static_cast<std::underlying_type_t<U>>(value));
    } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
        argument.kind = FormatArgument::Kind::Signed;
        argument.integer = value;
    } else if constexpr (std::is_integral_v<U>) {
        argument.kind = FormatArgument::Kind::Unsigned;
        argument.uinteger = value;
    } else if constexpr (std::is_floating_point_v<U>) {
        argument.kind = FormatArgument::Kind::Real;
        argument.real = static_cast<double>(value);
    } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) {
        argument.kind = FormatArgument::Kind::Text;
        argument.text = std::string(value);
    } else if constexpr (std::is_array_v<U> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<U>>, char>) {
        argument.kind = FormatArgument::Kind::Text;
        argument.text = std::string(value, std::char_traits<char>::length(value));
    } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
        if (value) {
            argument.kind = FormatArgument::Kind::Text;
            argument.text = value;
        }
    } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
        // Absent.
    } else if constexpr (std::is_same_v<U, nlohmann::json>) {
        argument.kind = FormatArgument::Kind::Json;
        argument.json = &value;
    } else if constexpr (IsOptional<U>::value) {
        if (value)
            return makeFormatArgument(*value);
    } else if constexpr (HasDescription<U>) {
        argument.kind = FormatArgument::Kind::Text;
        argument.text = value.description();
    } else if constexpr (IsSharedPtr<U>::value) {
        if constexpr (HasDescription<typename U::element_type>) {
            if (value)
                return makeFormatArgument(*value);
        } else if (value) {
            argument.kind = FormatArgument::Kind::Pointer;
            argument.pointer = static_cast<const void*>(value.get());
        }
    } else if constexpr (std::is_pointer_v<U>) {
        if (value) {
            argument.kind = FormatArgument::Kind::Pointer;
            argument.pointer = static_cast<const void*>(value);
        }
    } else {
        static_assert(sizeof(U) == 0, "stringWithFormat cannot write an argument of this type");
    }
    return argument;
}

std::string formatWithArguments(std::string_view format, std::span<const FormatArgument> arguments);

} // namespace platform::detail

namespace platform::NSString {

template <class... Args>
std::string stringWithFormat(std::string_view format, const Args&... args)
{
    const detail::FormatArgument list[] = { detail::makeFormatArgument(args)..., detail::FormatArgument {} };
    return detail::formatWithArguments(format, std::span<const detail::FormatArgument>(list, sizeof...(Args)));
}

} // namespace platform::NSString
