#pragma once

// The application installed on a simulated phone whose services are an in-process
// fieldlark-backend: the update host through the configuration file in the device directory, the
// login library's hosts through the platform's host map (as the login tests set them). The main run loop runs on a
// virtual clock; the alerts and the bar appearance start empty, and so does the neighbouring libraries' state at every
// launch, since each launch is a fresh process. Every call each launch's start-up makes into the neighbouring libraries
// is written, in order, into `neighbourCalls`. KW and Orchard are on the phone ("full"), as the simulator installs
// them, reaching their open platform on the back-end; a test that needs KW absent removes it.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Common/crash/CatchCrash.h"
#include "Common/net/ServiceConfig.h"
#include "QHMA/QHMA.h"
#include "app/AppDelegate.h"
#include "app/FieldlarkApplication.h"
#include "app/MainTabBarVC.h"
#include "backend/account/AccountRole.h"
#include "backend/account/AccountService.h"
#include "backend/core/RequestLog.h"
#include "backend/monitoring/MonitoringRecords.h"
#include "harness/HangGuard.h"
#include "login/KPLoginEndpoints.h"
#include "natter/NTApi.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/DeviceFacts.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/ProcessExit.h"
#include "platform/net/NetworkHostMap.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "src/KWApi/KWApiInterface.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"
#include "tests/login/LoginBackendFixture.h"
#include "tests/support/KWOnPhone.h"
#include "tests/support/TemporaryDirectory.h"

namespace fieldlark::test {

class AppFixture : public LoginEngineSupport::LoginBackendFixture {
protected:
    void SetUp() override
    {
        LoginBackendFixture::SetUp();
        if (HasFatalFailure())
            return;
        platform::DeviceFacts facts = platform::DeviceFacts::current();
        facts.systemVersion = systemVersion();
        platform::DeviceFacts::setCurrent(facts);
        resetPlatformUI();

        auto made = platform::SimulatedPhone::create(folder.path() / "device");
        ASSERT_TRUE(made.hasValue());
        phone = made.value();
        std::ofstream(folder.path() / "device" / ServiceConfig::configFileName) << nlohmann::json {
            { "hosts",
                { { "update", "http://127.0.0.1:" + std::to_string(ports_.update) },
                    { "updateManifest", manifestBase() } } }
        }.dump();
        ASSERT_TRUE(phone->installApplication(observedApplication()).hasValue());
        mapKWAppHost(ports_.kwOpen);
        kw = std::make_unique<KWOnPhone>(*phone);
        orchard = std::make_unique<OrchardOnPhone>(*phone);
    }

    void TearDown() override
    {
        fieldlark::test::runUntil([] { return platform::NSOperationQueue::mainQueue()->operationCount() == 0; });
        kw.reset();
        orchard.reset();
        phone.reset();
        platform::NetworkHostMap::shared().unmapHost(counterparts::KWAppHost, 80);
        platform::ApplicationContext::setCurrent(nullptr);
        platform::setProcessExitHook(nullptr);
        platform::RunLoop::main().resetForTesting();
        platform::DeviceFacts::resetForTesting();
        resetPlatformUI();
        LoginBackendFixture::TearDown();
    }

    virtual std::string systemVersion() const { return "8.1.2"; }

    std::string manifestBase() const { return "https://127.0.0.1:" + std::to_string(ports_.updateTls); }

    static void resetPlatformUI()
    {
        platform::UIAlertView::resetForTesting();
        platform::UINavigationBar::resetAppearanceForTesting();
        platform::UIBarButtonItem::resetAppearanceForTesting();
    }

    // The application, with the call observers set in each launch's process before its delegate
    // is made, since the libraries' observers belong to the process like the rest of their state.
    platform::PhoneApplication observedApplication() const
    {
        auto application = FieldlarkApplication::description();
        application.makeDelegate = [make = std::move(application.makeDelegate), log = neighbourCalls] {
            const auto record = [log](std::string_view call) { log->emplace_back(call); };
            NTApi::setCallObserverForTesting(record);
            CatchCrash::setCallObserverForTesting(record);
            ZodoruzOAuth::setCallObserverForTesting(record);
            QHMA::setCallObserverForTesting(record);
            return make();
        };
        return application;
    }

    // Launches from the home screen; answers the application's delegate.
    std::shared_ptr<AppDelegate> launch()
    {
        EXPECT_TRUE(phone->launchApplication(FieldlarkApplication::bundleIdentifier));
        app = std::dynamic_pointer_cast<AppDelegate>(
            phone->applicationDelegate(FieldlarkApplication::bundleIdentifier));
        EXPECT_TRUE(app);
        return app;
    }

    bool isRunning() const { return phone->application(FieldlarkApplication::bundleIdentifier) != nullptr; }
    // The application's own context: its defaults, its shared instances.
    std::shared_ptr<platform::ApplicationContext> appContext() const
    {
        return phone->applicationContext(FieldlarkApplication::bundleIdentifier);
    }
    // Runs `call` with the application's context current, as its own code runs.
    template <class Call>
    auto inApp(Call call) const
    {
        platform::ApplicationContext::Scope scope(appContext());
        return call();
    }

    // Sets the update host's answer.
    void setUpdateAnswer(const nlohmann::json& answer)
    {
        const auto reply = control("POST", "/control/update", answer);
        ASSERT_TRUE(reply.value("ok", false)) << reply.dump();
    }

    // Loads the tab bar's view (which starts an update check) and waits until the check has
    // ended.
    void loadTabBarAndAwaitUpdateCheck()
    {
        const auto tabs = app->rootVC();
        const auto before = tabs->finishedUpdateChecksForTesting();
        tabs->view();
        ASSERT_TRUE(runUntil([&] { return tabs->finishedUpdateChecksForTesting() > before; }));
    }

    bool runUntil(const std::function<bool()>& predicate) { return fieldlark::test::runUntil(predicate); }

    TemporaryDirectory folder;
    std::shared_ptr<platform::SimulatedPhone> phone;
    std::shared_ptr<AppDelegate> app;
    std::unique_ptr<KWOnPhone> kw;
    std::unique_ptr<OrchardOnPhone> orchard;
    std::shared_ptr<std::vector<std::string>> neighbourCalls = std::make_shared<std::vector<std::string>>();
};

} // namespace fieldlark::test
