#pragma once

// Dates to texts and back with a fixed pattern, in the Gregorian calendar and a time zone (the
// system time zone unless set), always with ASCII digits.
//
//   NSDateFormatter formatter;
//   formatter.setDateFormat("yyyy-MM-dd HH:mm:ss");
//   std::string text = formatter.stringFromDate(NSDate::date());
//   std::optional<NSDate> date = formatter.dateFromString("2015-07-01 08:30:00");
//
// Pattern letters: y (yyyy four digits at least, yy the last two, y as many as needed), M and MM
// (month number), d and dd, H and HH (0-23), h and hh (1-12), m and mm, s and ss, S... (fraction
// of a second, as many digits as letters, truncated), a (the locale's morning or afternoon
// marker: "上午"/"下午" for Chinese locales, "AM"/"PM" otherwise). Text in single quotes is
// literal ('' is a quote); other characters stand for themselves. A pattern with any other letter
// (month names, weekdays, zones) formats to the empty text and parses nothing.
//
// Parsing is strict: every literal must match exactly; a field of two or more letters takes
// exactly that many digits and a one-letter field one or two (one to four for y); values must lie
// in range ("2015-13-01" and "2015-02-30" read nothing); nothing may follow the last field. Fields
// the pattern lacks take their values from 1970-01-01 00:00:00. A two-digit year is placed in the
// hundred years that begin eighty years before today.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSTimeZone.h"

namespace platform {

class NSDate;

class NSDateFormatter {
public:
    NSDateFormatter();

    const std::string& dateFormat() const { return dateFormat_; }
    void setDateFormat(std::string format) { dateFormat_ = std::move(format); }
    const NSTimeZone& timeZone() const { return timeZone_; }
    void setTimeZone(NSTimeZone timeZone) { timeZone_ = std::move(timeZone); }
    const std::string& localeIdentifier() const { return localeIdentifier_; }
    void setLocaleIdentifier(std::string identifier) { localeIdentifier_ = std::move(identifier); }

    std::string stringFromDate(const NSDate& date) const;
    std::optional<NSDate> dateFromString(std::string_view text) const;

private:
    std::string dateFormat_;
    NSTimeZone timeZone_;
    std::string localeIdentifier_;
};

} // namespace platform
