/*
 * Converts milliseconds since 1970 to and from civil dates in China time by adding a fixed
 * eight-hour offset and then doing day-count arithmetic as if in UTC. localParts turns a time into
 * its date, clock and weekday, and daysFromCivil goes the other way for midnightOf. The
 * start-of-day, week and month functions and the text formatters are built on these two. Every
 * division that can meet a negative time goes through floorDiv.
 */
#include "backend/core/ChinaTime.h"

#include <cstdio>
#include <ctime>

namespace backend::ChinaTime {
namespace {

constexpr int64_t kZoneOffsetMs = 8LL * 3600 * 1000;

// Floor division, so times before 1970 land on the right day.
int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    // C++ division truncates toward zero, so it is stepped down one when there is a remainder and
    // the signs differ: floorDiv(-1, kDayMs) is -1 where -1 / kDayMs is 0, putting one millisecond
    // before 1970 on 1969-12-31.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, int m, int d)
{
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the end of a counted year.
    y -= m <= 2;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct LocalParts {
    CivilDate date;
    int hour = 0, minute = 0, second = 0;
    int weekday = 0; // 0 = Monday
};

LocalParts localParts(int64_t ms)
{
    const int64_t local = ms + kZoneOffsetMs;
    const int64_t days = floorDiv(local, kDayMs);
    // Because days was floored, inDay always lies in [0, kDayMs), even for times before 1970.
    const int64_t inDay = local - days * kDayMs;
    // civil from days (Howard Hinnant's algorithm)
    const int64_t z = days + 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int64_t y = yoe + era * 400 + (m <= 2);
    LocalParts parts;
    parts.date = { static_cast<int>(y), m, d };
    parts.hour = static_cast<int>(inDay / 3600000);
    parts.minute = static_cast<int>(inDay / 60000 % 60);
    parts.second = static_cast<int>(inDay / 1000 % 60);
    // 1970-01-01 was a Thursday (index 3 counting from Monday).
    parts.weekday = static_cast<int>(((days % 7) + 7 + 3) % 7);
    return parts;
}

} // namespace

CivilDate civilDate(int64_t ms) { return localParts(ms).date; }

int64_t midnightOf(int year, int month, int day)
{
    // Carries an out-of-range month into the year. For example, month 13 gives floorDiv(12, 12) =
    // 1, so the date becomes January of the next year. Month 0 gives floorDiv(-1, 12) = -1, so it
    // becomes December of the year before.
    int64_t y = year + floorDiv(month - 1, 12);
    int m = static_cast<int>((month - 1) - floorDiv(month - 1, 12) * 12) + 1;
    // The day is added as whole days, so it may run past the month's end. The offset is subtracted
    // because China midnight comes eight hours before UTC midnight.
    return daysFromCivil(y, m, 1) * kDayMs + (day - 1) * kDayMs - kZoneOffsetMs;
}

// Shifts into local time, floors to a whole day, then shifts back.
int64_t startOfDay(int64_t ms) { return floorDiv(ms + kZoneOffsetMs, kDayMs) * kDayMs - kZoneOffsetMs; }

// Weekday 0 is Monday, so going back weekday days from the day's start lands on Monday 00:00.
int64_t startOfWeek(int64_t ms) { return startOfDay(ms) - localParts(ms).weekday * kDayMs; }

int64_t startOfMonth(int64_t ms)
{
    const CivilDate d = civilDate(ms);
    return midnightOf(d.year, d.month, 1);
}

int64_t startOfNextMonth(int64_t ms)
{
    const CivilDate d = civilDate(ms);
    // For December, month + 1 is 13, which midnightOf carries into January of the next year.
    return midnightOf(d.year, d.month + 1, 1);
}

std::string dateTimeText(int64_t ms)
{
    const LocalParts p = localParts(ms);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.date.year, p.date.month, p.date.day, p.hour,
        p.minute, p.second);
    return buf;
}

// Each text is a prefix of the fixed-width "yyyy-MM-dd HH:mm:ss" text.
std::string minuteText(int64_t ms) { return dateTimeText(ms).substr(0, 16); }
std::string dateText(int64_t ms) { return dateTimeText(ms).substr(0, 10); }
std::string monthText(int64_t ms) { return dateTimeText(ms).substr(0, 7); }

bool monthRange(const std::string& text, int64_t& begin, int64_t& end)
{
    if (text.size() != 7 || text[4] != '-')
        return false;
    // Every digit is checked before std::stoi runs, so stoi never meets a text it cannot read.
    for (size_t i : { 0, 1, 2, 3, 5, 6 })
        if (text[i] < '0' || text[i] > '9')
            return false;
    const int year = std::stoi(text.substr(0, 4));
    const int month = std::stoi(text.substr(5, 2));
    if (month < 1 || month > 12)
        return false;
    begin = midnightOf(year, month, 1);
    end = midnightOf(year, month + 1, 1);
    return true;
}

} // namespace backend::ChinaTime
