/*
 * Turns the stores' time texts into seconds since 1970 with a date formatter set to one fixed form
 * per attempt. A text that reads in no form gives nothing from secondsFromTimeText and 0 from
 * secondsFromMinuteText.
 */
#include "Common/stores/StoreDates.h"

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDateFormatter.h"

namespace StoreDates {

namespace {

std::optional<double> read(const std::string& text, const char* format)
{
    platform::NSDateFormatter formatter;
    formatter.setDateFormat(format);
    const std::optional<platform::NSDate> date = formatter.dateFromString(text);
    if (!date)
        return std::nullopt;
    return date->timeIntervalSince1970();
}

} // namespace

std::optional<double> secondsFromTimeText(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    // The minute form is tried first; the seconds form is tried only when it fails to read.
    if (auto minutes = read(*text, "yyyy-MM-dd HH:mm"))
        return minutes;
    return read(*text, "yyyy-MM-dd HH:mm:ss");
}

double secondsFromMinuteText(const std::optional<std::string>& text)
{
    if (!text)
        return 0;
    // Only the minute form is tried here; a missing or unreadable text gives 0, the 1970 date.
    return read(*text, "yyyy-MM-dd HH:mm").value_or(0);
}

} // namespace StoreDates
