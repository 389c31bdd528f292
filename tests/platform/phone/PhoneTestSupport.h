#pragma once

// Shared by the phone tests: a simulated phone on a fresh device directory with a main run loop on
// a virtual clock, and a test application whose delegate writes every call it hears — and every
// life-cycle notification its own notification centre posts — into one log shared by all the
// applications of a test, so the order across applications shows.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness/HangGuard.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NotificationNames.h"
#include "platform/foundation/ProcessExit.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/phone/UIApplication.h"
#include "platform/phone/UIApplicationDelegate.h"
#include "tests/support/TemporaryDirectory.h"

namespace fieldlark::test {

using EventLog = std::vector<std::string>;

// Writes "<tag>:<event>"; notifications as "<tag>:N:<short name>" (the name without its
// "UIApplication" prefix and "Notification" suffix). It also writes "<tag>:WRONG-CONTEXT" when a
// call runs with another application's context current.
class TestApplicationDelegate : public platform::UIApplicationDelegate {
public:
    enum class OpenURLForm { FourArguments, TwoArguments, Both, None };

    TestApplicationDelegate(std::string tag, std::shared_ptr<EventLog> log,
        OpenURLForm form = OpenURLForm::FourArguments)
        : tag_(std::move(tag))
        , log_(std::move(log))
        , form_(form)
        , context_(platform::ApplicationContext::current())
    {
    }

    // Run inside the matching calls, after they are logged.
    std::function<void(const std::shared_ptr<platform::UIApplication>&)> onLaunch;
    std::function<void(const std::shared_ptr<platform::UIApplication>&, const std::shared_ptr<platform::NSURL>&,
        const std::optional<std::string>&)>
        onOpenURL;
    nlohmann::json launchOptions;

    bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<platform::UIApplication>& application,
        const nlohmann::json& options) override
    {
        write("didFinishLaunching");
        launchOptions = options;
        observeLifeCycle();
        if (onLaunch)
            onLaunch(application);
        return true;
    }
    void applicationDidBecomeActive(const std::shared_ptr<platform::UIApplication>&) override
    {
        write("didBecomeActive");
    }
    void applicationWillResignActive(const std::shared_ptr<platform::UIApplication>&) override
    {
        write("willResignActive");
    }
    void applicationDidEnterBackground(const std::shared_ptr<platform::UIApplication>&) override
    {
        write("didEnterBackground");
    }
    void applicationWillEnterForeground(const std::shared_ptr<platform::UIApplication>&) override
    {
        write("willEnterForeground");
    }
    void applicationWillTerminate(const std::shared_ptr<platform::UIApplication>&) override { write("willTerminate"); }
    void applicationDidReceiveMemoryWarning(const std::shared_ptr<platform::UIApplication>&) override
    {
        write("didReceiveMemoryWarning");
    }
    bool applicationHandleOpenURL(const std::shared_ptr<platform::UIApplication>& application,
        const std::shared_ptr<platform::NSURL>& url) override
    {
        write("handleOpenURL " + url->absoluteString());
        if (onOpenURL)
            onOpenURL(application, url, std::nullopt);
        return true;
    }
    bool respondsToApplicationHandleOpenURL() const override
    {
        return form_ == OpenURLForm::TwoArguments || form_ == OpenURLForm::Both;
    }
    bool applicationOpenURL(const std::shared_ptr<platform::UIApplication>& application,
        const std::shared_ptr<platform::NSURL>& url, const std::optional<std::string>& sourceApplication,
        const nlohmann::json&) override
    {
        write("openURL " + url->absoluteString() + " from " + sourceApplication.value_or("(none)"));
        if (onOpenURL)
            onOpenURL(application, url, sourceApplication);
        return true;
    }
    bool respondsToApplicationOpenURL() const override
    {
        return form_ == OpenURLForm::FourArguments || form_ == OpenURLForm::Both;
    }

private:
    void write(const std::string& event)
    {
        log_->push_back(tag_ + ":" + event);
        if (platform::ApplicationContext::current() != context_.lock())
            log_->push_back(tag_ + ":WRONG-CONTEXT");
    }

    void observeLifeCycle()
    {
        for (const char* name :
            { platform::UIApplicationDidFinishLaunchingNotification, platform::UIApplicationDidBecomeActiveNotification,
                platform::UIApplicationWillResignActiveNotification,
                platform::UIApplicationDidEnterBackgroundNotification,
                platform::UIApplicationWillEnterForegroundNotification,
                platform::UIApplicationWillTerminateNotification,
                platform::UIApplicationDidReceiveMemoryWarningNotification }) {
            std::string shortName = name;
            shortName = shortName.substr(std::string("UIApplication").size());
            shortName = shortName.substr(0, shortName.size() - std::string("Notification").size());
            // The token is the registration's owner; the handler's capture of `this` is safe because
            // the token dies with this delegate.
            platform::NSNotificationCenter::defaultCenter()->addObserver(
                token_, [this, shortName](const platform::NSNotification&) { write("N:" + shortName); },
                std::string(name));
        }
    }

    std::string tag_;
    std::shared_ptr<EventLog> log_;
    OpenURLForm form_;
    std::weak_ptr<platform::ApplicationContext> context_;
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
};

inline platform::PhoneApplication testApplication(const std::string& bundleIdentifier, std::vector<std::string> schemes,
    std::function<std::shared_ptr<platform::UIApplicationDelegate>()> makeDelegate)
{
    platform::PhoneApplication application;
    application.bundleIdentifier = bundleIdentifier;
    application.displayName = bundleIdentifier;
    application.urlSchemes = std::move(schemes);
    application.makeDelegate = std::move(makeDelegate);
    return application;
}

class PhoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RunLoop::main().resetForTesting();
        auto made = platform::SimulatedPhone::create(folder.path() / "device");
        ASSERT_TRUE(made.hasValue());
        phone = made.value();
    }

    void TearDown() override
    {
        // Main-queue deliveries still pending belong to this test.
        fieldlark::test::runUntil([] { return platform::NSOperationQueue::mainQueue()->operationCount() == 0; });
        phone.reset();
        platform::ApplicationContext::setCurrent(nullptr);
        platform::setProcessExitHook(nullptr);
        platform::RunLoop::main().resetForTesting();
    }

    // Installs an application whose delegate is a TestApplicationDelegate writing to `log`, and
    // answers a slot that holds the delegate of its latest launch.
    std::shared_ptr<std::shared_ptr<TestApplicationDelegate>> installTestApplication(const std::string&
                                                                                         bundleIdentifier,
        const std::string& tag, std::vector<std::string> schemes,
        TestApplicationDelegate::OpenURLForm form = TestApplicationDelegate::OpenURLForm::FourArguments)
    {
        auto slot = std::make_shared<std::shared_ptr<TestApplicationDelegate>>();
        auto installed = phone->installApplication(
            testApplication(bundleIdentifier, std::move(schemes), [slot, tag, log = log, form] {
                *slot = std::make_shared<TestApplicationDelegate>(tag, log, form);
                return *slot;
            }));
        EXPECT_TRUE(installed.hasValue());
        return slot;
    }

    bool runUntil(const std::function<bool()>& predicate) { return fieldlark::test::runUntil(predicate); }

    TemporaryDirectory folder;
    std::shared_ptr<platform::SimulatedPhone> phone;
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
};

} // namespace fieldlark::test
