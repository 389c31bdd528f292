#pragma once

// The back-end's failure value: what went wrong, in words a log or a control-port reply can show.
//
// The back-end is the network side of the system and shares no code with the simulated phone, so
// it keeps this small value of its own instead of the platform's error object. `BackendResult`
// carries either a value or this error; it has no conversion to bool on purpose, so a result is
// never mistaken for success.

#include <optional>
#include <string>
#include <utility>

namespace backend {

// The value of an operation that has nothing else to answer.
struct Done { };

struct BackendError {
    std::string message;
};

template <typename T>
class BackendResult {
public:
    BackendResult(T value)
        : value_(std::move(value))
    {
    }
    BackendResult(BackendError error)
        : error_(std::move(error))
    {
    }

    bool hasValue() const { return value_.has_value(); }
    const T& value() const { return *value_; }
    T& value() { return *value_; }
    const BackendError& error() const { return error_; }

private:
    std::optional<T> value_;
    BackendError error_;
};

} // namespace backend
