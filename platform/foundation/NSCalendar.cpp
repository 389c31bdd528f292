#include "platform/foundation/NSCalendar.h"

#include <cmath>

#include "platform/foundation/CivilTime.h"
#include "platform/foundation/NSDate.h"

namespace platform {

NSCalendar NSCalendar::currentCalendar() { return NSCalendar(NSTimeZone::systemTimeZone()); }

NSCalendar::NSCalendar(NSTimeZone timeZone)
    : timeZone_(std::move(timeZone))
{
}

NSDateComponents NSCalendar::components(const NSDate& date) const
{
    double seconds = date.timeIntervalSince1970();
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e13)
        seconds = 0;
    const double whole = std::floor(seconds);
    const std::int64_t local = timeZone_.localSecondsFromUTC(static_cast<std::int64_t>(whole));
    const std::int64_t days = detail::floorDiv(local, 86400);
    const std::int64_t secondOfDay = local - days * 86400;
    const detail::CivilDate civil = detail::civilFromDays(days);
    NSDateComponents components;
    components.year = static_cast<long>(civil.year);
    components.month = civil.month;
    components.day = civil.day;
    components.hour = static_cast<long>(secondOfDay / 3600);
    components.minute = static_cast<long>(secondOfDay / 60 % 60);
    components.second = static_cast<long>(secondOfDay % 60);
    components.nanosecond = static_cast<long>(std::llround((seconds - whole) * 1e9));
    components.weekday = detail::weekdayFromDays(days);
    return components;
}

std::optional<NSDate> NSCalendar::dateFromComponents(const NSDateComponents& c) const
{
    constexpr long limit = 1000000;
    if (std::labs(c.year) > limit || std::labs(c.month) > limit || std::labs(c.day) > limit * 400
        || std::labs(c.hour) > limit * 24 || std::labs(c.minute) > limit * 1440 || std::labs(c.second) > limit * 86400)
        return std::nullopt;
    const std::int64_t monthIndex = static_cast<std::int64_t>(c.year) * 12 + (c.month - 1);
    const std::int64_t year = detail::floorDiv(monthIndex, 12);
    const int month = static_cast<int>(monthIndex - year * 12) + 1;
    const std::int64_t days = detail::daysFromCivil(year, month, 1) + (c.day - 1);
    const std::int64_t local
        = days * 86400 + static_cast<std::int64_t>(c.hour) * 3600 + static_cast<std::int64_t>(c.minute) * 60 + c.second;
    const std::int64_t utc = timeZone_.utcSecondsFromLocal(local);
    return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(utc) + static_cast<double>(c.nanosecond) / 1e9);
}

} // namespace platform
