#pragma once

// Reading the dates of HTTP header fields (a cookie's Expires): the preferred form
// "Wed, 21 Oct 2015 07:28:00 GMT", the older "Wednesday, 21-Oct-15 07:28:00 GMT" and the C
// library's "Wed Oct 21 07:28:00 2015". Every date is taken as UTC.

#include <optional>
#include <string_view>

namespace platform::detail {

// Seconds since 1970, or nothing when the text is not such a date.
std::optional<double> parseHTTPDate(std::string_view text);

} // namespace platform::detail
