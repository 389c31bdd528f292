#pragma once

// The result of every open-API call of the KW library: the library's error code, whether the
// call produced a non-empty JSON dictionary, the call number, the error text, the decoded
// dictionary and the body as text, and the caller's own value. It travels between
// applications as a keyed archive (the KW application answers a command with one), so it is
// archivable under fixed keys; the caller's value stays behind.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/device/NSKeyedArchiver.h"

namespace platform {
class NSKeyedUnarchiver;
} // namespace platform

class APIResponse : public platform::NSCoding {
public:
    // Archives from another application are refused past this size.
    static constexpr std::size_t kMaxArchiveBytes = 10 * 1024 * 1024;

    static std::shared_ptr<APIResponse> create() { return std::make_shared<APIResponse>(); }
    // The response archived in `data` (under "root"), or nothing for any other archive.
    static std::shared_ptr<APIResponse> unarchivedResponse(const std::string& data);
    // The response's archive; nothing when a text in it is not UTF-8.
    std::optional<std::string> archivedData() const;

    std::int32_t detailRetCode = 0;
    std::int32_t retCode = 0;
    std::int32_t seq = 0;
    std::optional<std::string> errorMsg;
    // The decoded dictionary; null when there is none.
    nlohmann::json jsonResponse;
    std::optional<std::string> message;
    // The caller's own value, not archived; null when there is none.
    nlohmann::json userData;

    // NSCoding
    std::string classNameForKeyedArchiver() const override { return "APIResponse"; }
    void encodeWithCoder(platform::NSKeyedArchiver& coder) const override;
    static std::shared_ptr<platform::NSCoding> initWithCoder(platform::NSKeyedUnarchiver& coder);
    // Makes the class known to unarchivers (once per program; later calls do nothing).
    static void registerForArchiving();
};
