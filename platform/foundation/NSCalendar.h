#pragma once

// The Gregorian calendar in a time zone: a date's year, month, day and time of day as the
// platform's calendar gives them, and the date of given components.

#include <optional>

#include "platform/foundation/NSTimeZone.h"

namespace platform {

class NSDate;

struct NSDateComponents {
    long year = 1970;
    long month = 1;
    long day = 1;
    long hour = 0;
    long minute = 0;
    long second = 0;
    long nanosecond = 0;
    long weekday = 5; // 1 Sunday ... 7 Saturday; read only, ignored by dateFromComponents

    friend bool operator==(const NSDateComponents&, const NSDateComponents&) = default;
};

class NSCalendar {
public:
    // Gregorian, in the system time zone of the moment it is asked for.
    static NSCalendar currentCalendar();
    explicit NSCalendar(NSTimeZone timeZone);

    const NSTimeZone& timeZone() const { return timeZone_; }
    void setTimeZone(NSTimeZone timeZone) { timeZone_ = std::move(timeZone); }

    NSDateComponents components(const NSDate& date) const;
    // Months, days, hours, minutes and seconds out of range carry over as the platform's calendar
    // carries them (month 13 is January of the next year). Nothing for a year too large to count.
    std::optional<NSDate> dateFromComponents(const NSDateComponents& components) const;

private:
    NSTimeZone timeZone_;
};

} // namespace platform
