#pragma once

// A run of UTF-16 code units in a text, as the platform's text operations count positions.

#include <climits>

namespace platform {

inline constexpr unsigned long NSNotFound = LONG_MAX;

struct NSRange {
    unsigned long location = 0;
    unsigned long length = 0;

    friend bool operator==(const NSRange&, const NSRange&) = default;
};

inline constexpr NSRange NSMakeRange(unsigned long location, unsigned long length)
{
    return NSRange { location, length };
}

} // namespace platform
