#pragma once

// Decoding and writing JSON with the platform's rules, on nlohmann-json values. Nothing throws:
// failures come back as an error of the domain NSCocoaErrorDomain, code 3840.
//
// Decoding refuses: empty data, bytes that are not valid UTF-8 (a UTF-8 byte-order mark at the
// start is allowed), anything after the top-level value other than white space, nesting deeper
// than 512 levels, and a top-level value that is neither an object nor an array unless
// `NSJSONReadingAllowFragments` is given. The mutable-container options change nothing here:
// decoded values are always mutable.
//
// Writing refuses a top-level value that is neither an object nor an array (unless
// `NSJSONWritingFragmentsAllowed`), reals that are NaN or infinite, and texts that are not valid
// UTF-8 — where the platform raises an exception, this answers the error. Like the platform it
// writes "/" as "\/" unless `NSJSONWritingWithoutEscapingSlashes` is given, and it writes
// non-ASCII characters as UTF-8. Keys come out in key order, since the value type keeps its
// objects sorted. Pretty printing indents by two spaces and writes " : " between key and value.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/Result.h"

namespace platform {

enum NSJSONReadingOptions : unsigned {
    NSJSONReadingNone = 0,
    NSJSONReadingMutableContainers = 1 << 0,
    NSJSONReadingMutableLeaves = 1 << 1,
    NSJSONReadingAllowFragments = 1 << 2,
};

enum NSJSONWritingOptions : unsigned {
    NSJSONWritingNone = 0,
    NSJSONWritingPrettyPrinted = 1 << 0,
    NSJSONWritingSortedKeys = 1 << 1,
    NSJSONWritingFragmentsAllowed = 1 << 2,
    NSJSONWritingWithoutEscapingSlashes = 1 << 3,
};

inline constexpr long NSPropertyListReadCorruptError = 3840;

class NSJSONSerialization {
public:
    static Result<nlohmann::json> JSONObjectWithData(std::string_view data, unsigned options = NSJSONReadingNone);
    static Result<nlohmann::json> JSONObjectWithData(std::span<const std::uint8_t> data,
        unsigned options = NSJSONReadingNone);
    static Result<std::string> dataWithJSONObject(const nlohmann::json& object, unsigned options = NSJSONWritingNone);
    // Whether `dataWithJSONObject` would write the value (as a top-level object or array).
    static bool isValidJSONObject(const nlohmann::json& object);
};

} // namespace platform
