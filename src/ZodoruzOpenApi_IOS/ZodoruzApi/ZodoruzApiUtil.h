#pragma once

// The channel's fixed texts and its small class operations: the MD5 text that names the
// pasteboard item, the schemes the application declares for the channel, and the parameter
// address. Any thread; they read only the current application's bundle.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zodoruzapi {

// Platform numbers of a request: 0 KW, 1 Orchard.
inline constexpr int kPlatformKW = 0;
inline constexpr int kPlatformOrchard = 1;
inline constexpr char kKWProbeScheme[] = "mkw";
inline constexpr char kOrchardProbeScheme[] = "morchard";
inline constexpr char kKWChannelScheme[] = "zodoruzapi.kw.reqContent";
inline constexpr char kOrchardChannelScheme[] = "zodoruzapi.orchard.reqContent";
// Spelled so: the peers match it letter for letter.
inline constexpr char kChannelHost[] = "kTecentReqContent";
inline constexpr char kRequestPath[] = "kZodoruzReqContent";
inline constexpr char kResponsePath[] = "kZodoruzRespContent";
inline constexpr char kPasteboardNameKey[] = "kPastboardName";
inline constexpr char kPasteboardTypeKey[] = "kPastboardType";
inline constexpr char kChannelURLTypeName[] = "zodoruzApiIdentifier";
inline constexpr char kFallbackItemType[] = "kZodoruzApiPastBoard";
inline constexpr char kArchiveRootKey[] = "object";
// Channel archives from other applications are refused past this size.
inline constexpr std::size_t kMaxChannelArchiveBytes = 16u << 20;

} // namespace zodoruzapi

class ZodoruzApiUtil {
public:
    // 32 lower-case hexadecimal digits of the text's UTF-8 bytes; nothing for an absent text.
    static std::optional<std::string> md5(const std::optional<std::string>& text);
    // The "CFBundleURLSchemes" texts of the first URL type named `name` in the application's
    // bundle; nothing when there is no such type.
    static std::optional<std::vector<std::string>> scheme(const std::string& name);
    static std::optional<std::string> GetURLWithParam(const std::optional<std::string>& base,
        const nlohmann::json& params);

    // The pasteboard item type of this application: the MD5 text of its bundle identifier, or of
    // "kZodoruzApiPastBoard" (with `missingIdentifierLog` in the log) when it has none.
    static std::string pasteboardItemType(const char* missingIdentifierLog);

    ZodoruzApiUtil() = delete;
};
