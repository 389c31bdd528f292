#pragma once

// The offset from UTC of one time zone at any instant: either fixed, or read from the system's
// time-zone database (TZif files, versions 1 to 4) with the POSIX rule at the end of the file
// for instants after its last listed transition. Immutable once made, so one instance is shared
// between threads and between every NSTimeZone of that name.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

class TimeZoneRules {
public:
    static std::shared_ptr<const TimeZoneRules> fixed(int offsetSeconds);
    // Null when the bytes are not a well-formed TZif file.
    static std::shared_ptr<const TimeZoneRules> fromTZif(std::string_view bytes);
    // A POSIX TZ text such as "CST-8" or "EST5EDT,M3.2.0,M11.1.0"; null when it does not read.
    static std::shared_ptr<const TimeZoneRules> fromPosixTZ(std::string_view text);

    // Seconds to add to UTC to get local time at `utcSeconds`.
    int offsetAt(std::int64_t utcSeconds) const;
    // The UTC instant of a local wall-clock time. A wall time skipped by a forward change is read
    // with the offset before the change (so it lands after the change); a repeated wall time
    // gives its first occurrence.
    std::int64_t utcFromLocal(std::int64_t localSeconds) const;

    struct PosixRule;

private:
    TimeZoneRules() = default;

    std::vector<std::int64_t> transitions_;
    std::vector<int> offsetsAfter_;
    int initialOffset_ = 0;
    std::shared_ptr<const PosixRule> footer_;
};

} // namespace platform::detail
