/*
 * Small helpers that read the bundle for the channel. They hash text to lower-case MD5 hex, find
 * the URL schemes declared under a given URL type name, pass URL parameter assembly to TcApiTool,
 * and derive the pasteboard item type from the bundle identifier through md5.
 */
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiUtil.h"

#include "base/Hex.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/security/CommonCrypto.h"
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"

std::optional<std::string> ZodoruzApiUtil::md5(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    unsigned char digest[platform::CC_MD5_DIGEST_LENGTH];
    platform::CC_MD5(text->data(), static_cast<platform::CC_LONG>(text->size()), digest);
    return base::hexEncode(std::span<const std::uint8_t>(digest, sizeof digest), base::HexCase::Lower);
}

std::optional<std::vector<std::string>> ZodoruzApiUtil::scheme(const std::string& name)
{
    const auto bundle = platform::NSBundle::mainBundle();
    if (!bundle)
        return std::nullopt;
    const auto& info = bundle->infoDictionary();
    // A missing or malformed CFBundleURLTypes entry gives nothing rather than an empty list, so
    // callers can tell an absent declaration from a type that lists no schemes.
    if (!info.is_object() || !info.contains("CFBundleURLTypes") || !info["CFBundleURLTypes"].is_array())
        return std::nullopt;
    for (const auto& type : info["CFBundleURLTypes"]) {
        // An entry without CFBundleURLName compares as JSON null against the name and is skipped.
        if (!type.is_object() || type.value("CFBundleURLName", nlohmann::json()) != name)
            continue;
        std::vector<std::string> schemes;
        if (type.contains("CFBundleURLSchemes") && type["CFBundleURLSchemes"].is_array())
            for (const auto& scheme : type["CFBundleURLSchemes"])
                if (scheme.is_string())
                    schemes.push_back(scheme.get<std::string>());
        return schemes;
    }
    return std::nullopt;
}

std::optional<std::string> ZodoruzApiUtil::GetURLWithParam(const std::optional<std::string>& base,
    const nlohmann::json& params)
{
    return TcApiTool::GetURLWithParam(base, params);
}

std::string ZodoruzApiUtil::pasteboardItemType(const char* missingIdentifierLog)
{
    const auto bundle = platform::NSBundle::mainBundle();
    auto identifier = bundle ? bundle->bundleIdentifier() : std::nullopt;
    if (!identifier || identifier->empty()) {
        platform::NSLogLine(missingIdentifierLog);
        identifier = zodoruzapi::kFallbackItemType;
    }
    // md5 gives a value whenever its input is present, and identifier is always set by this point,
    // so the dereference holds; the result is 32 hex digits.
    return *md5(identifier);
}
