#include "app/FieldlarkApplication.h"

#include <cstdlib>
#include <system_error>

#include "Common/net/ServiceConfig.h"
#include "app/AppDelegate.h"
#include "app/UIViewControllerAPSafeTransition.h"
#include "platform/uikit/UIImageCatalog.h"
#include "src/KWApi/TXAppidConvert.h"

namespace FieldlarkApplication {

std::string kwCallbackScheme(const std::string& kwAppID)
{
    // The KW library's own conversion, run here at install, outside any application process.
    auto forms = kwAppID.empty() ? std::nullopt : convertKWAppId(kwAppID);
    return forms ? forms->mkwAppId : std::string();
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
