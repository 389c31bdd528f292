#pragma once

// Small helpers the share side's files have in common: byte buffers as the binary values of the
// property-list codec, and text lengths as the platform counts them (UTF-16 units).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/NSStringUTF16.h"

namespace KWApiDetail {

inline nlohmann::json binary(const std::string& bytes)
{
    return nlohmann::json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

inline std::optional<std::string> bytesOf(const nlohmann::json& value)
{
    if (!value.is_binary())
        return std::nullopt;
    return std::string(value.get_binary().begin(), value.get_binary().end());
}

inline unsigned long length(const std::optional<std::string>& text)
{
    return text ? platform::NSString::length(*text) : 0;
}

} // namespace KWApiDetail
