#pragma once

// Proleptic Gregorian calendar arithmetic shared by the date classes of this library: days since
// 1970-01-01 to and from year, month and day, with no range limit beyond 64-bit integers.

#include <cstdint>

namespace platform::detail {

struct CivilDate {
    std::int64_t year = 1970;
    int month = 1; // 1-12
    int day = 1; // 1-31
};

std::int64_t daysFromCivil(std::int64_t year, int month, int day);
CivilDate civilFromDays(std::int64_t days);
bool isLeapYear(std::int64_t year);
int daysInMonth(std::int64_t year, int month);
// 1 for Sunday through 7 for Saturday, as the platform numbers weekdays.
int weekdayFromDays(std::int64_t days);
// Floor division of seconds into days, so times before 1970 land on the right day.
std::int64_t floorDiv(std::int64_t value, std::int64_t divisor);

} // namespace platform::detail
