#pragma once

// A simulated phone running a small application whose delegate offers the login library's client
// object, as the application delegate does, with a ticket record for the given pin and the given
// account (the pin unless told otherwise): what the catalogue, CFunction and the local stores read
// the signed-in user from. The application can be signed in as another user, ended and launched
// again; each launch makes a fresh delegate for the user signed in then.

#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Common/AppDelegateInterface.h"
#include "Common/net/ServiceConfig.h"
#include "login/KPLoginClientService.h"
#include "login/KPLoginCustomInfo.h"
#include "login/KPLoginTGTInfo.h"
#include "platform/device/Device.h"
#include "platform/device/NetworkMonitor.h"
#include "platform/device/NetworkState.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/phone/PhoneApplication.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/phone/UIApplicationDelegate.h"
#include "tests/support/TemporaryDirectory.h"

namespace fieldlark::test {

class SignedInDelegate : public platform::UIApplicationDelegate, public AppDelegateInterface {
public:
    std::shared_ptr<KPLoginClientService> loginService() const override { return service; }
    std::shared_ptr<platform::UIWindow> applicationWindow() const override { return window; }
    void fieldlarkLogin() override { }
    void fieldlarkLogout() override { ++logouts; }
    void showUnreadMessage(long) override { }

    int logouts = 0;
    // The window fading notices show in; none unless a test gives one.
    std::shared_ptr<platform::UIWindow> window;

    std::shared_ptr<KPLoginClientService> service
        = KPLoginClientService::initWithCustomInfo(KPLoginCustomInfo::create());
};

class SignedInPhone {
public:
    static constexpr char bundleIdentifier[] = "com.test.fieldlarkmgr";
    static constexpr char shortVersion[] = "2.3.1";

    explicit SignedInPhone(const std::optional<std::string>& pin)
        : SignedInPhone(pin, pin)
    {
    }

    SignedInPhone(std::optional<std::string> pin, std::optional<std::string> account)
        : pin_(std::move(pin))
        , account_(std::move(account))
    {
        platform::RunLoop::main().resetForTesting();
        phone_ = platform::SimulatedPhone::create(directory_.path() / "device").value();
        platform::PhoneApplication application;
        application.bundleIdentifier = bundleIdentifier;
        application.displayName = "禾岭通";
        application.shortVersion = shortVersion;
        // The phone owns the application and this object owns the phone, so `this` outlives it.
        application.makeDelegate = [this] {
            delegate_ = std::make_shared<SignedInDelegate>();
            applyLogin();
            return delegate_;
        };
        EXPECT_TRUE(phone_->installApplication(application).hasValue());
        launch();
    }

    ~SignedInPhone()
    {
        phone_->terminateApplication(bundleIdentifier);
        platform::RunLoop::main().resetForTesting();
    }

    // The running application's login becomes the given user's, as a login or a logout leaves it.
    void signIn(std::optional<std::string> pin, std::optional<std::string> account)
    {
        pin_ = std::move(pin);
        account_ = std::move(account);
        applyLogin();
    }

    // `terminate` ends the application's process; `launch` starts a fresh one, with a fresh delegate.
    void terminate() { phone_->terminateApplication(bundleIdentifier); }
    void launch()
    {
        EXPECT_TRUE(phone_->launchApplication(bundleIdentifier));
        platform::RunLoop::main().runPending();
    }

    // The running application's process (its sandbox, user defaults and shared instances).
    std::shared_ptr<platform::ApplicationContext> applicationContext() const
    {
        return phone_->applicationContext(bundleIdentifier);
    }
    const std::shared_ptr<SignedInDelegate>& delegate() const { return delegate_; }
    const std::shared_ptr<platform::SimulatedPhone>& phone() const { return phone_; }

    void setNetwork(platform::NetworkState state) { phone_->device()->networkMonitor()->setState(std::move(state)); }

    // Points the service hosts of this phone's configuration file at the given addresses.
    void writeServiceConfig(const nlohmann::json& hosts) const
    {
        std::ofstream(directory_.path() / "device" / ServiceConfig::configFileName)
            << nlohmann::json { { "hosts", hosts } }.dump();
    }

private:
    void applyLogin()
    {
        if (!delegate_)
            return;
        delegate_->service->a2Info()->setPin(pin_);
        delegate_->service->setAccount(account_);
    }

    TemporaryDirectory directory_;
    std::shared_ptr<platform::SimulatedPhone> phone_;
    std::shared_ptr<SignedInDelegate> delegate_;
    std::optional<std::string> pin_;
    std::optional<std::string> account_;
};

} // namespace fieldlark::test
