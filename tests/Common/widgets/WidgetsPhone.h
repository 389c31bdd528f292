#pragma once

// The shared widgets on the simulated phone: the utilities' small application with its key
// window, a driver that taps and drags through the window's hit-testing, the virtual clock, and
// the widgets' images registered by size (the widgets lay out from image sizes).

#include "tests/Common/UtilitiesPhone.h"

#include "platform/uikit/UIImageCatalog.h"
#include "platform/uikit/UIViewController.h"

namespace fieldlark::test {

class WidgetsTest : public UtilitiesTest {
protected:
    void SetUp() override
    {
        UtilitiesTest::SetUp();
        auto& catalogue = platform::UIImageCatalog::shared();
        // name, pixel width and height at scale 2
        const struct {
            const char* name;
            int width;
            int height;
        } images[] = {
            { "home_loop_point_white", 12, 12 },
            { "home_loop_point_gray", 12, 12 },
            { "phone_icon", 22, 30 },
            { "phone_icon_red", 22, 30 },
            { "left_up_button", 24, 42 },
            { "left_down_button", 24, 42 },
            { "search_up_button", 40, 40 },
            { "search_down_button", 40, 40 },
            { "star_empty", 40, 36 },
            { "star_half", 40, 36 },
            { "star_full", 44, 40 },
            { "tile_icon", 100, 100 },
        };
        for (const auto& image : images)
            catalogue.registerImage(image.name, 2, image.width, image.height);
    }

    void TearDown() override
    {
        platform::UIImageCatalog::shared().removeAllForTesting();
        UtilitiesTest::TearDown();
    }

    const std::shared_ptr<platform::UIWindow>& window() const { return delegate->window; }
    platform::UIDriver driver() const { return platform::UIDriver(delegate->window); }

    // Puts the controller on the window as its root and lets the window lay it out.
    void showRoot(const std::shared_ptr<platform::UIViewController>& controller) const
    {
        window()->setRootViewController(controller);
        platform::RunLoop::main().runPending();
    }
};

} // namespace fieldlark::test
