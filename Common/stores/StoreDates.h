#pragma once

// Reading the time texts that the local stores judge rows by, in the device's time zone: the
// service's "yyyy-MM-dd HH:mm" and the "yyyy-MM-dd HH:mm:ss" that the sign step writes.

#include <optional>
#include <string>

namespace StoreDates {

// Seconds since 1970, or nothing for a text in neither form.
std::optional<double> secondsFromTimeText(const std::optional<std::string>& text);

// -[… dateFromString:]: the date of a "yyyy-MM-dd HH:mm" text, 1970 for a text that does not read.
double secondsFromMinuteText(const std::optional<std::string>& text);

} // namespace StoreDates
