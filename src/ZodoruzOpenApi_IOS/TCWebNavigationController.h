#pragma once

// The navigation controller of the KW library's windows. Its bar shows the background image the
// application names in its Info entry "zodoruzSDKResource" → "NavigationBar" (a path relative to
// the resource folder when it contains ".bundle", else a resource name), or by default the
// resource bundle's "zodoruzSDKNavigationBar.png"; a missing file leaves the bar as it is. Its
// rotation answers are those of its top controller.
//
// Main thread only.

#include <memory>

#include "platform/uikit/UIInterfaceOrientation.h"
#include "platform/uikit/UINavigationController.h"

class TCWebNavigationController final : public platform::UINavigationController {
public:
    static std::shared_ptr<TCWebNavigationController> create(
        const std::shared_ptr<platform::UIViewController>& rootViewController);

    // The path of the bar's background image, when one is named or the default; nothing when the
    // entry is not a text.
    static std::optional<std::string> navigationBarImagePath();

    platform::UIInterfaceOrientationMask supportedInterfaceOrientations();
    bool shouldAutorotate();

    void viewDidLoad() override;

private:
    TCWebNavigationController() = default;
};
