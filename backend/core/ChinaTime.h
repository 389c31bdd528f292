#pragma once

// Calendar arithmetic in the retailer's time zone, China Standard Time (UTC+8, no daylight
// saving), which decides what "yesterday", "this week" and "this month" mean in every reply and
// how times are written as text. Pure functions over milliseconds since 1970.

#include <cstdint>
#include <string>

namespace backend::ChinaTime {

inline constexpr int64_t kDayMs = 24LL * 3600 * 1000; // no daylight saving: every day is as long

struct CivilDate {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1; // 1..31
};

CivilDate civilDate(int64_t ms);
// Midnight (China time) of the given civil date, in ms since 1970. Month may run past 12 or
// below 1; it is carried into the year.
int64_t midnightOf(int year, int month, int day);

int64_t startOfDay(int64_t ms);
int64_t startOfWeek(int64_t ms); // Monday 00:00
int64_t startOfMonth(int64_t ms);
int64_t startOfNextMonth(int64_t ms);

// "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "yyyy-MM".
std::string dateTimeText(int64_t ms);
std::string minuteText(int64_t ms);
std::string dateText(int64_t ms);
std::string monthText(int64_t ms);

// Reads "yyyy-MM" into the start and end (exclusive) of that month; false when it does not read.
bool monthRange(const std::string& text, int64_t& begin, int64_t& end);

} // namespace backend::ChinaTime
