#pragma once

// The pieces of the platform's keyed-archive layout that both NSKeyedArchiver and
// NSKeyedUnarchiver use.

#include <cstddef>
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace platform::detail {

inline constexpr char archiveUidKey[] = "CF$UID";
inline constexpr char archiveNullMarker[] = "$null";
inline constexpr char keyedArchiverName[] = "NSKeyedArchiver";
inline constexpr std::int64_t keyedArchiveVersion = 100000;

// The index a UID value {"CF$UID": n} refers to; nothing for any other value.
inline std::optional<std::size_t> archiveUidIndex(const nlohmann::json& value)
{
    if (!value.is_object() || value.size() != 1)
        return std::nullopt;
    auto it = value.find(archiveUidKey);
    if (it == value.end())
        return std::nullopt;
    if (it->is_number_unsigned())
        return static_cast<std::size_t>(it->get<std::uint64_t>());
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0)
        return static_cast<std::size_t>(it->get<std::int64_t>());
    return std::nullopt;
}

} // namespace platform::detail
