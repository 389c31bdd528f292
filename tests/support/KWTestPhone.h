#pragma once

// What the KW library's on-phone tests share: a fresh simulated phone with one test application
// installed, launched and current (`startTestPhone`, `stopTestPhone`); an application whose one
// window shows "应用首页" (`HomeWindowAppDelegate`), over which the library's own windows slide in;
// and a person's hands on whatever window is key (`KWWindowHands`).
//
//   platform::PhoneApplication application = ...;
//   startTestPhone(folder.path() / "device", std::move(application), phone, scope);
//   ASSERT_TRUE(KWWindowHands::tap(KWWindowHands::keyWindow(), "关闭"));
//   stopTestPhone(phone, scope);

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness/HangGuard.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/phone/PhoneApplication.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/phone/UIApplication.h"
#include "platform/phone/UIApplicationDelegate.h"
#include "platform/phone/UIWebView.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace fieldlark::test {

enum class TestClock { Real, Virtual };

// A fresh phone in `device` with `application` installed, launched and current in `scope`, its
// main run loop on the real or the virtual clock from the start. A failure is fatal for the
// calling test (check `HasFatalFailure`).
inline void startTestPhone(const std::filesystem::path& device, platform::PhoneApplication application,
    std::shared_ptr<platform::SimulatedPhone>& phone, std::unique_ptr<platform::ApplicationContext::Scope>& scope,
    TestClock clock = TestClock::Real)
{
    platform::RunLoop::main().resetForTesting();
    if (clock == TestClock::Virtual)
        platform::RunLoop::main().useVirtualClockForTesting();
    auto made = platform::SimulatedPhone::create(device);
    ASSERT_TRUE(made.hasValue());
    phone = made.value();
    const std::string identifier = application.bundleIdentifier;
    ASSERT_TRUE(phone->installApplication(std::move(application)).hasValue());
    ASSERT_TRUE(phone->launchApplication(identifier));
    scope = std::make_unique<platform::ApplicationContext::Scope>(phone->applicationContext(identifier));
}

// Lets the main queue drain, then ends the phone and the current application.
inline void stopTestPhone(std::shared_ptr<platform::SimulatedPhone>& phone,
    std::unique_ptr<platform::ApplicationContext::Scope>& scope)
{
    runUntil([] { return platform::NSOperationQueue::mainQueue()->operationCount() == 0; });
    scope.reset();
    phone.reset();
    platform::ApplicationContext::setCurrent(nullptr);
    platform::RunLoop::main().resetForTesting();
}

// A test application with one window whose root screen says "应用首页".
class HomeWindowAppDelegate : public platform::UIApplicationDelegate {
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

// A person's hands on the current application's windows; the library's windows slide in over the
// application's and become key while they show.
struct KWWindowHands {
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
};

// The arguments of the share page's upload callbacks ("uploadImageCallback(<JSON>)") among the
// scripts `web` was given, in order; one that is not JSON stands as a discarded value.
inline std::vector<nlohmann::json> uploadCallbacks(const platform::UIWebView& web)
{
    constexpr std::string_view call = "uploadImageCallback(";
    std::vector<nlohmann::json> found;
    for (const auto& script : web.evaluatedScripts()) {
        if (!script.starts_with(call))
            continue;
        if (!script.ends_with(")")) {
            found.push_back(nlohmann::json::value_t::discarded);
            continue;
        }
        found.push_back(
            nlohmann::json::parse(script.substr(call.size(), script.size() - call.size() - 1), nullptr, false));
    }
    return found;
}

} // namespace fieldlark::test
