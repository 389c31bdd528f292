#pragma once

// Milliseconds since 1970 (the category NSDate(BBExtensions)), the unit of the service's times.

#include <cstdint>

#include "platform/foundation/NSDate.h"

namespace NSDateBBExtensions {

// The clock's whole milliseconds since 1970.
std::int64_t currentTimeMillis();
// The date at the whole seconds of `millis` (divided towards zero; the milliseconds below a
// second are dropped): 1,500 gives 1 s, -1,500 gives -1 s.
platform::NSDate dateFromMillis(std::int64_t millis);

} // namespace NSDateBBExtensions
