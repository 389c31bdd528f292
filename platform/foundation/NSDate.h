#pragma once

// A moment in time: seconds since 1970-01-01 00:00:00 UTC, with fraction. "Now" is the main run
// loop's wall clock, so tests that drive a virtual clock see dates move with it.

#include <compare>
#include <string>

namespace platform {

class NSDate {
public:
    constexpr NSDate() = default;
    static NSDate date();
    static constexpr NSDate dateWithTimeIntervalSince1970(double seconds) { return NSDate(seconds); }
    static NSDate dateWithTimeIntervalSinceNow(double seconds);
    static constexpr NSDate distantPast() { return NSDate(-62135769600.0); } // 0001-01-01
    static constexpr NSDate distantFuture() { return NSDate(64092211200.0); } // 4001-01-01

    constexpr double timeIntervalSince1970() const { return seconds_; }
    double timeIntervalSinceNow() const;
    constexpr double timeIntervalSinceDate(const NSDate& other) const { return seconds_ - other.seconds_; }
    constexpr NSDate dateByAddingTimeInterval(double seconds) const { return NSDate(seconds_ + seconds); }

    // "yyyy-MM-dd HH:mm:ss +0000", in UTC, as the platform describes a date.
    std::string description() const;

    friend constexpr auto operator<=>(const NSDate&, const NSDate&) = default;

private:
    constexpr explicit NSDate(double seconds)
        : seconds_(seconds)
    {
    }
    double seconds_ = 0;
};

} // namespace platform
