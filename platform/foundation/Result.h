#pragma once

// A value or the error that kept it from being made. There is deliberately no conversion to
// bool, so a result cannot be mistaken for success: ask `hasValue()`, then take `value()` or
// `error()`. Taking the side that is not there is a programming fault and ends the process with a
// message, like a failed assertion.
//
//   Result<nlohmann::json> decoded = NSJSONSerialization::JSONObjectWithData(body);
//   if (!decoded.hasValue())
//       return completion(std::nullopt, decoded.error());
//   use(decoded.value());

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <variant>

#include "platform/foundation/NSError.h"

namespace platform {

namespace detail {
[[noreturn]] inline void resultAccessFault(const char* what)
{
    std::fprintf(stderr, "*** Result: %s\n", what);
    std::abort();
}
} // namespace detail

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : storage_(std::in_place_index<0>, std::move(value))
    {
    }
    Result(NSError error)
        : storage_(std::in_place_index<1>, std::move(error))
    {
    }

    bool hasValue() const { return storage_.index() == 0; }
    bool hasError() const { return storage_.index() == 1; }

    const T& value() const&
    {
        if (!hasValue())
            detail::resultAccessFault("value() taken from an error");
        return std::get<0>(storage_);
    }
    T& value() &
    {
        if (!hasValue())
            detail::resultAccessFault("value() taken from an error");
        return std::get<0>(storage_);
    }
    T&& value() &&
    {
        if (!hasValue())
            detail::resultAccessFault("value() taken from an error");
        return std::get<0>(std::move(storage_));
    }
    T valueOr(T fallback) const { return hasValue() ? std::get<0>(storage_) : std::move(fallback); }
    const NSError& error() const
    {
        if (!hasError())
            detail::resultAccessFault("error() taken from a value");
        return std::get<1>(storage_);
    }

private:
    std::variant<T, NSError> storage_;
};

// The outcome of an operation that yields nothing but may fail.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(NSError error)
        : error_(std::move(error))
        , failed_(true)
    {
    }
    static Result success() { return Result(); }

    bool hasValue() const { return !failed_; }
    bool hasError() const { return failed_; }
    const NSError& error() const
    {
        if (!failed_)
            detail::resultAccessFault("error() taken from a success");
        return error_;
    }

private:
    NSError error_ { "", 0 };
    bool failed_ = false;
};

} // namespace platform
