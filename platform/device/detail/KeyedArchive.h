#pragma once

// The pieces of the platform's keyed-archive layout that both NSKeyedArchiver and
// NSKeyedUnarchiver use.

#include <cstdint>

namespace platform::detail {

inline constexpr char archiveNullMarker[] = "$null";
inline constexpr char keyedArchiverName[] = "NSKeyedArchiver";
inline constexpr std::int64_t keyedArchiveVersion = 100000;

} // namespace platform::detail
