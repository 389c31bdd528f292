#pragma once

// How the library's archivable values (AppSettingItem, AppRegisterInfo) write and read their
// fields: an absent text as nil, an unsigned 32-bit word as an integer that must fit it.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/device/NSKeyedUnarchiver.h"

namespace AppArchiveFields {

inline void encodeText(platform::NSKeyedArchiver& coder, const std::optional<std::string>& text, const std::string& key)
{
    coder.encodeObject(text ? nlohmann::json(*text) : nlohmann::json(nullptr), key);
}

// A value outside 0 .. 2^32 - 1 refuses the archive.
inline uint32_t decodeUInt32(platform::NSKeyedUnarchiver& coder, const std::string& key)
{
    const auto value = coder.decodeInt64ForKey(key);
    if (value < 0 || value > static_cast<int64_t>(UINT32_MAX)) {
        coder.failWithError();
        return 0;
    }
    return static_cast<uint32_t>(value);
}

} // namespace AppArchiveFields
