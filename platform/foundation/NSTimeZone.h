#pragma once

// A time zone as the platform names it, with its offset from UTC at any date.
//
// Names that read: "GMT" and "UTC"; fixed offsets written "GMT+8", "GMT+08", "GMT+0800",
// "GMT+08:00" (also with "UTC" or with no prefix, "+0800", "-05:00"); and every IANA name of the
// system's time-zone database (/usr/share/zoneinfo), daylight saving included. "Asia/Shanghai"
// reads as a fixed UTC+8 when the database is not installed. Other names answer nothing.
// The system time zone is the one the current `DeviceFacts` names (GMT if that does not read).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class NSDate;

namespace detail {
class TimeZoneRules;
}

class NSTimeZone {
public:
    static std::optional<NSTimeZone> timeZoneWithName(std::string_view name);
    // Named "GMT+0800" (sign, hours and minutes), as the platform names such zones.
    static NSTimeZone timeZoneForSecondsFromGMT(int seconds);
    static NSTimeZone systemTimeZone();
    static NSTimeZone localTimeZone() { return systemTimeZone(); }
    static NSTimeZone defaultTimeZone() { return systemTimeZone(); }

    const std::string& name() const { return name_; }
    int secondsFromGMTForDate(const NSDate& date) const;
    int secondsFromGMT() const;

    // Whole seconds: UTC instant to local wall-clock seconds and back (see TimeZoneRules for how
    // skipped and repeated wall times are read).
    std::int64_t localSecondsFromUTC(std::int64_t utcSeconds) const;
    std::int64_t utcSecondsFromLocal(std::int64_t localSeconds) const;

    friend bool operator==(const NSTimeZone& a, const NSTimeZone& b) { return a.name_ == b.name_; }

private:
    NSTimeZone(std::string name, std::shared_ptr<const detail::TimeZoneRules> rules);

    std::string name_;
    std::shared_ptr<const detail::TimeZoneRules> rules_;
};

} // namespace platform
