/*
 * Places a NetHUDView in a progress HUD through showInMbHudWithFrame, with a delegate that counts
 * taps. It checks the HUD's mode, the content's size and its four-frame animation, that the
 * animation is running once the content sits inside the HUD, and that a tap reaches the delegate
 * only while the delegate exists. The main run loop and the shared image catalogue are reset at
 * the start and at the end, because other tests share them.
 */
#include "Common/net/NetHUDView.h"

#include <gtest/gtest.h>

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIImageCatalog.h"

namespace {

class TapCounter : public NetHUDProtocal {
public:
    void hudTapAction() override { ++taps; }
    int taps = 0;
};

TEST(NetHUDViewTest, AnimatesInsideItsProgressViewAndReportsTapsToItsDelegateOnly)
{
    platform::RunLoop::main().resetForTesting();
    // The application's loading images, as its resources register them.
    for (const char* name : { "hud_loading1", "hud_loading2", "hud_loading3", "hud_loading4" })
        platform::UIImageCatalog::shared().registerImage(name, 2, 180, 100);
    // Owned only through this pointer in the test, so the reset below ends the test's hold on it
    // before the second tap.
    auto counter = std::make_shared<TapCounter>();
    auto hud = NetHUDView::showInMbHudWithFrame({ { 0, 0 }, { 320, 568 } }, counter);
    EXPECT_EQ(hud->mode(), platform::MBProgressHUDModeCustomView);
    EXPECT_FALSE(hud->isShowing()) << "made, not yet shown";
    auto content = std::dynamic_pointer_cast<NetHUDView>(hud->customView());
    ASSERT_TRUE(content);
    EXPECT_EQ(content->frame().size, (platform::CGSize { 90, 50 }));
    EXPECT_DOUBLE_EQ(content->imageView()->animationDuration(), NetHUDView::loadingCycleSeconds);
    // Four images were registered, so four animation frames are expected.
    EXPECT_EQ(content->imageView()->animationImages().size(), 4u);

    EXPECT_TRUE(content->isDescendantOfView(hud));
    EXPECT_TRUE(content->imageView()->isAnimating()) << "it animates from the moment it is in the progress view";

    content->tapAction();
    EXPECT_EQ(counter->taps, 1);
    counter.reset();
    content->tapAction(); // the delegate is gone: nothing to tell, nothing touched

    auto loginHud = NetHUDView::create();
    loginHud->tapAction(); // no delegate at all, as on the login screen's own progress view
    EXPECT_EQ(loginHud->delegate(), nullptr);
    platform::UIImageCatalog::shared().removeAllForTesting();
    platform::RunLoop::main().resetForTesting();
}

} // namespace
