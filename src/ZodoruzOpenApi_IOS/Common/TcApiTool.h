#pragma once

// Small class operations that the KW library's parts share: the SDK information sent with every
// open-API call, facts from the application's bundle, the system version and device model, the
// access token's cipher, a random key text, a per-process counter, and sliding the
// application's windows out of and into the screen while the library shows a window of its own.
// The window operations belong on the main thread; the rest run on any.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/uikit/CGGeometry.h"

namespace platform {
class UIView;
class UIWindow;
} // namespace platform

inline constexpr char kTCOpenSDKVersion[] = "2.8";
inline constexpr char kTCOpenSDKPlatform[] = "i";

class TcApiTool {
public:
    // {"sdkv", "sdkp", "status_os", "status_machine", "status_version"}, made afresh.
    static nlohmann::json SDKInfo();
    // The hardware model ("iPhone6,2"); "i386" when the device does not say.
    static std::string TCOSDKdeviceMachine();
    // The leading number of the version text: 7.1 for "7.1.2".
    static float systemVersion();
    static std::string systemVersionString();
    static std::optional<std::string> getAppDisplayName();
    static bool isRegistSchemeInfoPlistFile(const std::optional<std::string>& scheme);
    // The bundle's "zodoruzSDKResource" dictionary, or nothing.
    static std::optional<nlohmann::json> getAppDefinePath();
    // Nothing for an absent cipher text, an absent or empty key, or an odd length.
    static std::optional<std::string> decodeAccessToken(const std::optional<std::string>& cipherText,
        const std::optional<std::string>& key);
    // Nothing for an absent token or an empty key.
    static std::optional<std::string> encryAccessToken(const std::optional<std::string>& token,
        const std::optional<std::string>& key);
    // Two hexadecimal digits as a byte; 0 for a text that is not exactly two characters.
    static int NSString16toNSNumber(const std::string& text);
    // An even number, 2 to 16, of lower-case hexadecimal digits.
    static std::string random16Str();
    // The application process's counter, from "1".
    static std::string seq();
    // The view's frame moved one width to the right (direction not 0) or to the left (0).
    static platform::CGRect calcFrameByOrientation(long direction, const std::shared_ptr<platform::UIView>& view);
    static void MoveAllWindowOutOfScreen(const std::vector<std::shared_ptr<platform::UIWindow>>& except,
        bool animation);
    static void MoveAllWindowIntoScreen(const std::vector<std::shared_ptr<platform::UIWindow>>& except, bool animation);
    static void MoveWindowAnimation(const std::shared_ptr<platform::UIWindow>& window, long animationId,
        const platform::CGRect& rect, double timeInterVal, const std::string& name, void* context);
    // The base address with "?key=value&..." in the dictionary's key order; nothing for an absent
    // base. Values escape every reserved character but "'" and "@".
    static std::optional<std::string> GetURLWithParam(const std::optional<std::string>& base,
        const nlohmann::json& params);

    TcApiTool() = delete;

private:
    static void moveAllWindows(const std::vector<std::shared_ptr<platform::UIWindow>>& except, bool animation,
        long direction);
};

// URLTools: the same parameter address as `TcApiTool::GetURLWithParam`.
class URLTools {
public:
    static std::optional<std::string> GetURLWithParam(const std::optional<std::string>& base,
        const nlohmann::json& params)
    {
        return TcApiTool::GetURLWithParam(base, params);
    }

    URLTools() = delete;
};
