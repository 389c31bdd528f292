#pragma once

// The fixture of the library tests: a fresh main loop on a virtual clock and a key window of the
// phone's screen with a root view, driven through UIDriver as a person's fingers would be.

#include "platform/dispatch/RunLoop.h"
#include "platform/libs/CMNavBarNotificationView.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace fieldlark::test {

class ScreenFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RunLoop::main().resetForTesting();
        platform::UIDriver::resetPlatformForTesting();
        platform::CMNavBarNotificationView::resetQueueForTesting();
        window = platform::UIWindow::create(platform::UIScreen::mainScreen().bounds());
        window->makeKeyAndVisible();
        root = platform::UIView::create(window->bounds());
        window->addSubview(root);
        driver = std::make_unique<platform::UIDriver>(window);
    }

    void TearDown() override
    {
        platform::CMNavBarNotificationView::resetQueueForTesting();
        platform::UIDriver::resetPlatformForTesting();
        platform::RunLoop::main().resetForTesting();
    }

    // The view a touch at the point (window coordinates) lands on.
    std::shared_ptr<platform::UIView> hitViewAt(platform::CGPoint point)
    {
        window->layoutIfNeeded();
        return window->hitTest(point, nullptr);
    }

    std::shared_ptr<platform::UIWindow> window;
    std::shared_ptr<platform::UIView> root;
    std::unique_ptr<platform::UIDriver> driver;
};

} // namespace fieldlark::test
