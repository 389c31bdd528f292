#include "platform/phone/PhoneApplication.h"

#include "platform/foundation/NSBundle.h"

namespace platform {

nlohmann::json PhoneApplication::infoDictionary() const
{
    nlohmann::json info = {
        { kCFBundleIdentifierKey, bundleIdentifier },
        { kCFBundleNameKey, displayName },
        { kCFBundleDisplayNameKey, displayName },
        { kCFBundleShortVersionStringKey, shortVersion },
        { kCFBundleVersionKey, bundleVersion },
    };
    if (!urlSchemes.empty()) {
        info[kCFBundleURLTypesKey] = nlohmann::json::array({
            { { kCFBundleURLNameKey, bundleIdentifier }, { kCFBundleURLSchemesKey, urlSchemes } },
        });
    }
    if (extraInfo.is_object()) {
        for (const auto& [key, value] : extraInfo.items())
            info[key] = value;
    }
    return info;
}

} // namespace platform
