/*
 * Builds the harness for tests of the shared utilities. UtilitiesTest installs and launches one
 * application on a new simulated phone in a temporary directory. The delegate factory hands the
 * created UtilitiesDelegate back to the fixture, so tests can reach its login client and key
 * window. SetUp resets the main run loop and the UI platform before making the phone, and TearDown
 * ends the application and resets both again, so global platform state does not carry between
 * tests. Tests sign users in through the delegate's login client and use static helpers for the
 * standard user defaults and the virtual clock.
 */
#pragma once

// A simulated phone running a small application whose delegate offers what the shared utilities
// read through the application delegate: the login library's client object, whose ticket record
// tests set to sign a user in or out, and the key window. The main loop runs on a virtual clock.

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Common/AppDelegateInterface.h"
#include "login/KPLoginClientService.h"
#include "login/KPLoginCustomInfo.h"
#include "login/KPLoginTGTInfo.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/phone/PhoneApplication.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/phone/UIApplicationDelegate.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/TemporaryDirectory.h"

namespace fieldlark::test {

class UtilitiesDelegate : public platform::UIApplicationDelegate, public AppDelegateInterface {
public:
    // The key window is created during launch. SetUp asserts that it exists, so every test can
    // count on a visible key window.
    bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<platform::UIApplication>&,
        const nlohmann::json&) override
    {
        window = platform::UIWindow::create(platform::UIScreen::mainScreen().bounds());
        window->makeKeyAndVisible();
        return true;
    }
    std::shared_ptr<KPLoginClientService> loginService() const override { return service; }
    std::shared_ptr<platform::UIWindow> applicationWindow() const override { return window; }
    void fieldlarkLogin() override { }
    void fieldlarkLogout() override { }
    void showUnreadMessage(long) override { }

    // Each delegate instance creates its own login client from default custom info, so the ticket
    // record starts empty for every launch.
    std::shared_ptr<KPLoginClientService> service
        = KPLoginClientService::initWithCustomInfo(KPLoginCustomInfo::create());
    std::shared_ptr<platform::UIWindow> window;
};

class UtilitiesTest : public ::testing::Test {
protected:
    static constexpr char bundleIdentifier[] = "com.test.fieldlarkmgr";

    void SetUp() override
    {
        platform::RunLoop::main().resetForTesting();
        platform::UIDriver::resetPlatformForTesting();
        phone_ = platform::SimulatedPhone::create(directory_.path() / "device").value();
        platform::PhoneApplication application;
        application.bundleIdentifier = bundleIdentifier;
        application.displayName = "禾岭通";
        // The phone calls this factory when it launches the application. Storing the result is the
        // only way the fixture reaches the delegate.
        application.makeDelegate = [this] {
            delegate = std::make_shared<UtilitiesDelegate>();
            return delegate;
        };
        ASSERT_TRUE(phone_->installApplication(application).hasValue());
        ASSERT_TRUE(phone_->launchApplication(bundleIdentifier));
        // Pending main-loop work is run before the window check below, so the check sees the state
        // after launching has been processed.
        platform::RunLoop::main().runPending();
        ASSERT_TRUE(delegate && delegate->window);
    }

    void TearDown() override
    {
        // The application is ended before the fixture drops its delegate reference and before the
        // platform and run loop are reset.
        phone_->terminateApplication(bundleIdentifier);
        delegate.reset();
        platform::UIDriver::resetPlatformForTesting();
        platform::RunLoop::main().resetForTesting();
    }

    // Signs the user with this pin in (the login library's ticket record), or out with nothing.
    void signIn(const std::optional<std::string>& pin) const
    {
        // The same value goes to the ticket pin and to the account. Passing nullopt clears both,
        // which is how a test signs out.
        delegate->service->a2Info()->setPin(pin);
        delegate->service->setAccount(pin);
    }

    static std::shared_ptr<platform::NSUserDefaults> defaults()
    {
        return platform::NSUserDefaults::standardUserDefaults();
    }

    // Moves the main loop's virtual clock forward, so timers and animations due within the span
    // run without real waiting.
    static void advance(double seconds) { platform::RunLoop::main().advance(seconds); }

    const std::shared_ptr<platform::SimulatedPhone>& phone() const { return phone_; }

    std::shared_ptr<UtilitiesDelegate> delegate;

private:
    TemporaryDirectory directory_;
    std::shared_ptr<platform::SimulatedPhone> phone_;
};

} // namespace fieldlark::test
