#include "platform/foundation/NSDate.h"

#include <cmath>
#include <cstdio>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/CivilTime.h"

namespace platform {

NSDate NSDate::date() { return NSDate(RunLoop::main().now()); }

NSDate NSDate::dateWithTimeIntervalSinceNow(double seconds) { return NSDate(RunLoop::main().now() + seconds); }

double NSDate::timeIntervalSinceNow() const { return seconds_ - RunLoop::main().now(); }

std::string NSDate::description() const
{
    // Beyond some hundred thousand years the calendar arithmetic would overflow.
    if (!std::isfinite(seconds_) || std::fabs(seconds_) > 1e13)
        return "(invalid date)";
    const auto whole = static_cast<std::int64_t>(std::floor(seconds_));
    const std::int64_t days = detail::floorDiv(whole, 86400);
    const std::int64_t secondOfDay = whole - days * 86400;
    const detail::CivilDate civil = detail::civilFromDays(days);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02d %02d:%02d:%02d +0000", static_cast<long long>(civil.year),
        civil.month, civil.day, static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
        static_cast<int>(secondOfDay % 60));
    return buffer;
}

} // namespace platform
