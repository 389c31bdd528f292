#pragma once

// The Natter library's helpers on the wire side: the system-version and screen tests that pick
// the transport and the icon, the property-list codec of every pasteboard item, the addresses of
// Natter and of the application, and the probes of Natter's presence and interface version.
//
// Class operations only; main thread. The version and screen answers are cached in the calling
// application's process: a system version changed on the device shows from the next launch.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/net/NSURL.h"

class NatterApiUtil {
public:
    NatterApiUtil() = delete;

    // The system version's leading number ("7.1.2" reads 7.1) is above 6.9.
    static bool isiOS7plus();
    // The main screen's scale is exactly 2.
    static bool is2xScreen();

    // Either of the platform's property-list forms; nothing for absent or undecodable bytes.
    static std::optional<nlohmann::json> propertyListFromData(const std::optional<std::string>& data);
    // The binary form; nothing for a list that has none.
    static std::optional<std::string> dataFromPropertyList(const std::optional<nlohmann::json>& plist);

    // "natter://app/<AppID>/", and the same with `extraUrl` appended; nothing for an absent AppID
    // or a text that is no valid URL.
    static std::shared_ptr<platform::NSURL> getNatterUrl(const std::optional<std::string>& appID);
    static std::shared_ptr<platform::NSURL> getNatterUrlExtraUrl(const std::optional<std::string>& appID,
        const std::string& extraUrl);
    // The application's own scheme, "<AppID>://".
    static std::shared_ptr<platform::NSURL> getAppUrl(const std::optional<std::string>& appID);
    // Whether the URL's text begins with "<AppID>://" (case counts); NO for an absent AppID.
    static bool isAppOpenUrl(const std::shared_ptr<platform::NSURL>& url, const std::optional<std::string>& appID);
    // "<AppID>://platformId=natter": the application's address marked as coming from Natter; with
    // other arguments, "/" and them appended.
    static std::shared_ptr<platform::NSURL> getAppUrlWithPlatformId(const std::optional<std::string>& appID);
    static std::shared_ptr<platform::NSURL> getAppUrlWithPlatformIdWithOtherArgs(const std::optional<std::string>&
                                                                                     appID,
        const std::optional<std::string>& otherArgs);

    // Whether the system can open the application's scheme "<AppID>://". The platform's can-open
    // test raises nothing, so the two forms answer alike.
    static bool isAppInstalledWithCatchException(const std::optional<std::string>& appID);
    static bool isAppInstalledWithoutCatchException(const std::optional<std::string>& appID);
    // Opens "<AppID>://".
    static bool launchApp(const std::optional<std::string>& appID);

    // Whether the system can open "natter://".
    static bool isNTAppSupportApi();
    // The "version" text Natter leaves on "natter_sdk_infomation"; nothing when it left none.
    static std::optional<std::string> _internal_getSDKVersion();
    // That version; without one "1.0" when Natter can be opened, "" when it cannot.
    static std::string getSDKVersion();

    // Base64 of RFC 4648's alphabet with "=" fill, the library's own lenient reading: the text is
    // read in groups of four (a shorter tail is ignored), a character outside the alphabet counts
    // as 0, and each "=" ending the text drops one byte. Each answers nothing for absent or empty
    // input or an empty result; `DecodeBase64` also for bytes that are no UTF-8 text.
    static std::optional<std::string> EncodeBase64(const std::optional<std::string>& text);
    static std::optional<std::string> NsDataEncodeBase64(const std::optional<std::string>& data);
    static std::optional<std::string> DecodeWithBase64(const std::optional<std::string>& text);
    static std::optional<std::string> DecodeBase64(const std::optional<std::string>& text);
};
