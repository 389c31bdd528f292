#include "platform/foundation/NSDateFormatter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/foundation/CivilTime.h"
#include "platform/foundation/DeviceFacts.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSDate.h"

namespace platform {

namespace {

struct PatternElement {
    char letter = 0; // 0 for literal text
    int count = 0;
    std::string literal;
};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isPatternDigit(char c) { return c >= '0' && c <= '9'; }

bool isSupportedField(char letter, int count)
{
    switch (letter) {
    case 'y':
    case 'd':
    case 'H':
    case 'h':
    case 'm':
    case 's':
    case 'S':
        return true;
    case 'M':
        return count <= 2;
    case 'a':
        return count <= 3;
    default:
        return false;
    }
}

// Nothing when the pattern has a field this formatter does not know.
std::optional<std::vector<PatternElement>> readPattern(std::string_view format)
{
    std::vector<PatternElement> elements;
    auto appendLiteral = [&](std::string_view text) {
        if (elements.empty() || elements.back().letter != 0)
            elements.push_back({});
        elements.back().literal.append(text);
    };
    for (std::size_t pos = 0; pos < format.size();) {
        const char c = format[pos];
        if (isLetter(c)) {
            int count = 0;
            while (pos < format.size() && format[pos] == c) {
                ++pos;
                ++count;
            }
            if (!isSupportedField(c, count))
                return std::nullopt;
            elements.push_back({ c, count, {} });
        } else if (c == '\'') {
            if (pos + 1 < format.size() && format[pos + 1] == '\'') {
                appendLiteral("'");
                pos += 2;
                continue;
            }
            ++pos;
            std::string quoted;
            while (pos < format.size()) {
                if (format[pos] == '\'') {
                    if (pos + 1 < format.size() && format[pos + 1] == '\'') {
                        quoted.push_back('\'');
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                quoted.push_back(format[pos++]);
            }
            appendLiteral(quoted);
        } else {
            appendLiteral(format.substr(pos, 1));
            ++pos;
        }
    }
    return elements;
}

struct DayPeriodMarkers {
    std::string morning;
    std::string afternoon;
};

DayPeriodMarkers markersFor(const std::string& localeIdentifier)
{
    if (localeIdentifier.rfind("zh", 0) == 0)
        return { "上午", "下午" };
    return { "AM", "PM" };
}

std::string padded(long long value, int width)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, value);
    return buffer;
}

// Reads `minimum` to `maximum` ASCII digits at `pos`.
std::optional<long long> readDigits(std::string_view text, std::size_t& pos, int minimum, int maximum)
{
    long long value = 0;
    int count = 0;
    while (pos < text.size() && count < maximum && isPatternDigit(text[pos])) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++count;
    }
    if (count < minimum)
        return std::nullopt;
    return value;
}

} // namespace

NSDateFormatter::NSDateFormatter()
    : timeZone_(NSTimeZone::systemTimeZone())
    , localeIdentifier_(DeviceFacts::current().localeIdentifier)
{
}

std::string NSDateFormatter::stringFromDate(const NSDate& date) const
{
    const std::optional<std::vector<PatternElement>> pattern = readPattern(dateFormat_);
    if (!pattern)
        return {};
    // Fractions are taken to the microsecond first, so that a date read from "…:45.678" does not
    // come back as "…:45.677" through binary rounding.
    double seconds = date.timeIntervalSince1970();
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e13)
        seconds = 0;
    double whole = std::floor(seconds);
    long long micros = std::llround((seconds - whole) * 1e6);
    if (micros >= 1000000) {
        whole += 1;
        micros -= 1000000;
    }
    const NSDateComponents c = NSCalendar(timeZone_).components(NSDate::dateWithTimeIntervalSince1970(whole));
    const DayPeriodMarkers markers = markersFor(localeIdentifier_);

    std::string out;
    for (const PatternElement& element : *pattern) {
        switch (element.letter) {
        case 0:
            out += element.literal;
            break;
        case 'y':
            out += element.count == 2 ? padded(((c.year % 100) + 100) % 100, 2) : padded(c.year, element.count);
            break;
        case 'M':
            out += padded(c.month, element.count);
            break;
        case 'd':
            out += padded(c.day, element.count);
            break;
        case 'H':
            out += padded(c.hour, element.count);
            break;
        case 'h':
            out += padded(c.hour % 12 == 0 ? 12 : c.hour % 12, element.count);
            break;
        case 'm':
            out += padded(c.minute, element.count);
            break;
        case 's':
            out += padded(c.second, element.count);
            break;
        case 'S': {
            const std::string digits = padded(micros, 6);
            out += element.count <= 6 ? digits.substr(0, static_cast<std::size_t>(element.count))
                                      : digits + std::string(static_cast<std::size_t>(element.count - 6), '0');
            break;
        }
        case 'a':
            out += c.hour < 12 ? markers.morning : markers.afternoon;
            break;
        }
    }
    return out;
}

std::optional<NSDate> NSDateFormatter::dateFromString(std::string_view text) const
{
    const std::optional<std::vector<PatternElement>> pattern = readPattern(dateFormat_);
    if (!pattern)
        return std::nullopt;
    const DayPeriodMarkers markers = markersFor(localeIdentifier_);

    long long year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    double fraction = 0;
    bool twelveHour = false;
    std::optional<bool> afternoon;
    std::size_t pos = 0;
    for (const PatternElement& element : *pattern) {
        if (element.letter == 0) {
            if (text.substr(pos, element.literal.size()) != element.literal)
                return std::nullopt;
            pos += element.literal.size();
            continue;
        }
        if (element.letter == 'a') {
            if (text.substr(pos, markers.morning.size()) == markers.morning) {
                afternoon = false;
                pos += markers.morning.size();
            } else if (text.substr(pos, markers.afternoon.size()) == markers.afternoon) {
                afternoon = true;
                pos += markers.afternoon.size();
            } else {
                return std::nullopt;
            }
            continue;
        }
        const int exact = element.count >= 2 || element.letter == 'S' ? element.count : 0;
        const int minimum = exact ? exact : 1;
        const int maximum = exact ? exact : (element.letter == 'y' ? 4 : 2);
        const std::optional<long long> value = readDigits(text, pos, minimum, std::min(maximum, 18));
        if (!value)
            return std::nullopt;
        switch (element.letter) {
        case 'y':
            if (element.count == 2) {
                const long long base = NSCalendar(timeZone_).components(NSDate::date()).year - 80;
                long long candidate = base - ((base % 100) + 100) % 100 + *value;
                if (candidate < base)
                    candidate += 100;
                year = candidate;
            } else {
                year = *value;
            }
            break;
        case 'M':
            month = *value;
            break;
        case 'd':
            day = *value;
            break;
        case 'H':
            hour = *value;
            twelveHour = false;
            break;
        case 'h':
            hour = *value;
            twelveHour = true;
            break;
        case 'm':
            minute = *value;
            break;
        case 's':
            second = *value;
            break;
        case 'S':
            fraction = static_cast<double>(*value) / std::pow(10.0, element.count);
            break;
        }
    }
    if (pos != text.size())
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > detail::daysInMonth(year, static_cast<int>(month)))
        return std::nullopt;
    if (twelveHour) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + (afternoon.value_or(false) ? 12 : 0);
    } else if (hour > 23) {
        return std::nullopt;
    }
    if (minute > 59 || second > 59)
        return std::nullopt;

    const std::int64_t days = detail::daysFromCivil(year, static_cast<int>(month), static_cast<int>(day));
    const std::int64_t local = days * 86400 + hour * 3600 + minute * 60 + second;
    const std::int64_t utc = timeZone_.utcSecondsFromLocal(local);
    return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(utc) + fraction);
}

} // namespace platform
