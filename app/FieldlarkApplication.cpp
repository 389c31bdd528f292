#include "app/FieldlarkApplication.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "Common/net/ServiceConfig.h"
#include "app/AppDelegate.h"
#include "app/UIViewControllerAPSafeTransition.h"
#include "platform/uikit/UIImageCatalog.h"

namespace FieldlarkApplication {

std::string kwCallbackScheme(const std::string& kwAppID)
{
    if (kwAppID.empty() || kwAppID.size() > 10 || kwAppID.find_first_not_of("0123456789") != std::string::npos)
        return {};
    const unsigned long long value = std::stoull(kwAppID);
    if (value > 0xFFFFFFFFull)
        return {};
    char text[16];
    std::snprintf(text, sizeof text, "KW%08llX", value);
    return text;
}

platform::PhoneApplication description(std::filesystem::path artwork)
{
    platform::PhoneApplication application;
    application.bundleIdentifier = bundleIdentifier;
    application.displayName = displayName;
    application.shortVersion = shortVersion;
    application.bundleVersion = bundleVersion;
    application.urlSchemes = { ServiceConfig::natterAppID, std::string("zodoruz") + ServiceConfig::kwAppID,
        kwCallbackScheme(ServiceConfig::kwAppID) };
    application.bundlePath = artwork;
    // The icons Natter shows beside the application it lists as registered.
    application.extraInfo = { { "CFBundleIconFiles", { "Icon.png", "Icon@2x.png" } } };
    application.makeDelegate = [artwork] { return main(artwork); };
    return application;
}

std::shared_ptr<platform::UIApplicationDelegate> main(const std::filesystem::path& artwork)
{
    APSafeTransition::load();
    if (!artwork.empty())
        platform::UIImageCatalog::shared().registerDirectory(artwork.string());
    return AppDelegate::create();
}

} // namespace FieldlarkApplication
