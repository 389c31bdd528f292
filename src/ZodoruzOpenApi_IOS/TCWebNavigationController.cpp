/*
 * Builds the library's navigation controller and dresses its bar. navigationBarImagePath picks the
 * background image from the application's settings or the bundled default. viewDidLoad applies
 * that image only when the file exists and loads, then makes the bar's buttons and title white.
 * Rotation questions go to the top controller when it is a TCWebViewController, and otherwise fall
 * back to all orientations and autorotation.
 */
#include "src/ZodoruzOpenApi_IOS/TCWebNavigationController.h"

#include <filesystem>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSStringSearch.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationBar.h"
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"
#include "src/ZodoruzOpenApi_IOS/TCWebViewController.h"

namespace {

constexpr char kDefaultBarImage[] = "ZodoruzOpenApi_IOS_Bundle.bundle/zodoruzSDKNavigationBar.png";

} // namespace

std::shared_ptr<TCWebNavigationController> TCWebNavigationController::create(
    const std::shared_ptr<platform::UIViewController>& rootViewController)
{
    // Built with new because the constructor is private; initWithRootViewController must run
    // before the controller is used.
    std::shared_ptr<TCWebNavigationController> controller(new TCWebNavigationController());
    controller->initWithRootViewController(rootViewController);
    return controller;
}

// With no settings, or no NavigationBar key, the bundled default under the resource folder is
// used. A setting such as "My.bundle/bar.png" is joined to the resource folder, while a plain name
// such as "bar" is looked up through pathForResource with an empty type.
std::optional<std::string> TCWebNavigationController::navigationBarImagePath()
{
    const auto bundle = platform::NSBundle::mainBundle();
    const auto resources = bundle->resourcePath();
    const auto settings = TcApiTool::getAppDefinePath();
    if (!settings || !settings->contains("NavigationBar"))
        return (resources / kDefaultBarImage).string();
    const auto& entry = (*settings)["NavigationBar"];
    if (!entry.is_string())
        return std::nullopt;
    const auto name = entry.get<std::string>();
    if (platform::NSString::containsString(name, ".bundle"))
        return (resources / name).string();
    return bundle->pathForResource(name, "");
}

void TCWebNavigationController::viewDidLoad()
{
    UINavigationController::viewDidLoad();
    const auto path = navigationBarImagePath();
    std::error_code error;
    // The error-code form of is_regular_file does not throw, so an unreadable or missing path just
    // leaves the bar as it was.
    if (!path || !std::filesystem::is_regular_file(*path, error))
        return;
    const auto image = platform::UIImage::imageWithContentsOfFile(*path);
    if (!image)
        return;
    const auto bar = navigationBar();
    const auto size = bar->frame().size;
    // The caps are the bar's width and height as they are when the view loads.
    bar->setBackgroundImage(image->stretchableImageWithLeftCapWidth(static_cast<long>(size.width),
                                static_cast<long>(size.height)),
        platform::UIBarMetricsDefault);
    // The bar's picture is dark: its buttons and title are white, or "关闭" cannot be read on it.
    bar->setTintColor(platform::UIColor::whiteColor());
    platform::NSTextAttributes title;
    title.foregroundColor = platform::UIColor::whiteColor();
    bar->setTitleTextAttributes(title);
}

platform::UIInterfaceOrientationMask TCWebNavigationController::supportedInterfaceOrientations()
{
    const auto page = std::dynamic_pointer_cast<TCWebViewController>(topViewController());
    return page ? page->supportedInterfaceOrientations() : platform::UIInterfaceOrientationMaskAll;
}

bool TCWebNavigationController::shouldAutorotate()
{
    const auto page = std::dynamic_pointer_cast<TCWebViewController>(topViewController());
    return page ? page->shouldAutorotate() : true;
}
