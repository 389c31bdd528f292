#include "app/FieldlarkApplication.h"

#include <cstdlib>
#include <system_error>

#include "Common/net/ServiceConfig.h"
#include "app/AppDelegate.h"
#include "app/UIViewControllerAPSafeTransition.h"
#include "platform/uikit/UIImageCatalog.h"
#include "src/KWApi/TXAppidConvert.h"

namespace FieldlarkApplication {

std::filesystem::path artworkDirectory()
{
    if (const char* configured = std::getenv("FIELDLARK_ARTWORK_DIR"); configured && *configured)
        return configured;
    std::error_code error;
    auto folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    if (error)
        folder = std::filesystem::current_path(error);
    for (; !folder.empty(); folder = folder.parent_path()) {
        const auto candidate = folder / "resources" / "artwork";
        if (std::filesystem::is_directory(candidate, error))
            return candidate;
        if (folder == folder.root_path())
            break;
    }
    // A program built in a folder outside the source tree finds the tree's own images.
    if (const std::filesystem::path tree = FIELDLARK_SOURCE_ARTWORK; std::filesystem::is_directory(tree, error))
        return tree;
    return {};
}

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
