#pragma once

// A simulated phone for the KW library's own screens: a test application ("KW测试", scheme
// "zodoruz<appId>") launched and current, with one window whose root screen says "应用首页", and
// hands on whatever window is key (the library's windows slide in over the application's).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/HangGuard.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/phone/PhoneApplication.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/phone/UIApplication.h"
#include "platform/phone/UIApplicationDelegate.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/TemporaryDirectory.h"

namespace fieldlark::test {

inline constexpr char kKWScreensApp[] = "com.test.kwscreens";
inline constexpr char kKWScreensAppId[] = "1104862731";

class KWScreensAppDelegate : public platform::UIApplicationDelegate {
public:
    bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<platform::UIApplication>&,
        const nlohmann::json&) override
    {
        window_ = platform::UIWindow::create(platform::UIScreen::mainScreen().bounds());
        auto home = platform::UIViewController::create();
        auto label = platform::UILabel::create(platform::CGRectMake(20, 100, 280, 40));
        label->setText("应用首页");
        home->view()->addSubview(label);
        window_->setRootViewController(home);
        window_->makeKeyAndVisible();
        return true;
    }
    std::shared_ptr<platform::UIWindow> window() const override { return window_; }

private:
    std::shared_ptr<platform::UIWindow> window_;
};

class KWScreensPhoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RunLoop::main().resetForTesting();
        auto made = platform::SimulatedPhone::create(folder.path() / "device");
        ASSERT_TRUE(made.hasValue());
        phone = made.value();
        platform::PhoneApplication application;
        application.bundleIdentifier = kKWScreensApp;
        application.displayName = "KW测试";
        application.urlSchemes = { std::string("zodoruz") + kKWScreensAppId };
        application.bundlePath = bundlePath();
        application.extraInfo = extraInfo();
        application.makeDelegate = [] { return std::make_shared<KWScreensAppDelegate>(); };
        ASSERT_TRUE(phone->installApplication(application).hasValue());
        ASSERT_TRUE(phone->launchApplication(kKWScreensApp));
        scope = std::make_unique<platform::ApplicationContext::Scope>(phone->applicationContext(kKWScreensApp));
        ASSERT_TRUE(runUntil([&] { return appWindow() != nullptr; }));
    }

    void TearDown() override
    {
        runUntil([] { return platform::NSOperationQueue::mainQueue()->operationCount() == 0; });
        scope.reset();
        phone.reset();
        platform::ApplicationContext::setCurrent(nullptr);
        platform::RunLoop::main().resetForTesting();
    }

    virtual nlohmann::json extraInfo() const { return nlohmann::json::object(); }
    // The application's resource folder: an empty one unless a test names another.
    virtual std::filesystem::path bundlePath() const { return folder.path() / "bundle"; }

    std::shared_ptr<platform::UIWindow> appWindow() const
    {
        const auto delegate = phone->applicationDelegate(kKWScreensApp);
        return delegate ? delegate->window() : nullptr;
    }

    // The application's key window of the moment.
    static std::shared_ptr<platform::UIWindow> keyWindow()
    {
        return platform::UIApplication::sharedApplication()->keyWindow();
    }

    // Runs the loop until `done`, moving the virtual clock past a window's slide while `sliding`
    // says one is under way (the loop's own waits never move it).
    static bool waitSliding(const std::function<bool()>& done, const std::function<bool()>& sliding)
    {
        return runUntil([&] {
            if (!done() && sliding())
                platform::RunLoop::main().advance(0.35);
            return done();
        });
    }

    // Runs the loop until no animation or transition runs in `window`.
    static bool settle(const std::shared_ptr<platform::UIWindow>& window)
    {
        platform::UIDriver driver(window);
        return driver.settle();
    }

    static bool showsText(const std::shared_ptr<platform::UIWindow>& window, const std::string& text)
    {
        if (!window)
            return false;
        platform::UIDriver driver(window);
        return driver.findViewByText(text) != nullptr;
    }

    static bool tap(const std::shared_ptr<platform::UIWindow>& window, const std::string& text)
    {
        platform::UIDriver driver(window);
        driver.settle();
        const auto view = driver.findViewByText(text);
        const bool tapped = view && driver.tap(view);
        EXPECT_TRUE(tapped) << text << ": " << driver.lastError();
        return tapped;
    }

    TemporaryDirectory folder;
    std::shared_ptr<platform::SimulatedPhone> phone;
    std::unique_ptr<platform::ApplicationContext::Scope> scope;
};

} // namespace fieldlark::test
