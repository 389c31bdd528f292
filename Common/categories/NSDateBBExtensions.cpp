/*
 * Converts between the platform's date, in seconds as a double, and whole milliseconds since 1970.
 */
#include "Common/categories/NSDateBBExtensions.h"

#include <cmath>

namespace NSDateBBExtensions {

std::int64_t currentTimeMillis()
{
    const double now = platform::NSDate::date().timeIntervalSince1970();
    const double seconds = std::floor(now);
    // 12.3456789 s gives 345,678 µs, so 12,000 + 345 = 12,345 ms.
    const auto microseconds = static_cast<std::int64_t>((now - seconds) * 1e6);
    return static_cast<std::int64_t>(seconds) * 1000 + microseconds / 1000;
}

platform::NSDate dateFromMillis(std::int64_t millis)
{
    return platform::NSDate::dateWithTimeIntervalSince1970(static_cast<double>(millis / 1000));
}

} // namespace NSDateBBExtensions
