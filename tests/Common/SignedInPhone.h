#pragma once

// A simulated phone running a small application whose delegate offers the login library's client
// object, as the application delegate does, with a ticket record for the given pin: what the
// catalogue and CFunction read the signed-in user from.

#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Common/AppDelegateInterface.h"
#include "Common/ServiceConfig.h"
#include "login/KPLoginClientService.h"
#include "login/KPLoginCustomInfo.h"
#include "login/KPLoginTGTInfo.h"
#include "platform/device/Device.h"
#include "platform/device/NetworkMonitor.h"
#include "platform/device/NetworkState.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/phone/PhoneApplication.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/phone/UIApplicationDelegate.h"
#include "tests/support/TemporaryDirectory.h"

namespace fieldlark::test {

class SignedInDelegate : public platform::UIApplicationDelegate, public AppDelegateInterface {
public:
    std::shared_ptr<KPLoginClientService> loginService() const override { return service; }
    std::shared_ptr<platform::UIWindow> applicationWindow() const override { return nullptr; }
    void fieldlarkLogin() override { }
    void fieldlarkLogout() override { }
    void showUnreadMessage(long) override { }

    std::shared_ptr<KPLoginClientService> service = KPLoginClientService::initWithCustomInfo(KPLoginCustomInfo::create());
};

class SignedInPhone {
public:
    static constexpr char bundleIdentifier[] = "com.test.fieldlarkmgr";
    static constexpr char shortVersion[] = "2.3.1";

    explicit SignedInPhone(const std::optional<std::string>& pin)
    {
        platform::RunLoop::main().resetForTesting();
        phone_ = platform::SimulatedPhone::create(directory_.path() / "device").value();
        platform::PhoneApplication application;
        application.bundleIdentifier = bundleIdentifier;
        application.displayName = "禾岭通";
        application.shortVersion = shortVersion;
        application.makeDelegate = [this, pin] {
            delegate_ = std::make_shared<SignedInDelegate>();
            delegate_->service->a2Info()->setPin(pin);
            delegate_->service->setAccount(pin);
            return delegate_;
        };
        EXPECT_TRUE(phone_->installApplication(application).hasValue());
        EXPECT_TRUE(phone_->launchApplication(bundleIdentifier));
        platform::RunLoop::main().runPending();
    }

    ~SignedInPhone()
    {
        phone_->terminateApplication(bundleIdentifier);
        platform::RunLoop::main().resetForTesting();
    }

    void setNetwork(platform::NetworkState state) { phone_->device()->networkMonitor()->setState(std::move(state)); }

    // Points the service hosts of this phone's configuration file at the given addresses.
    void writeServiceConfig(const nlohmann::json& hosts) const
    {
        std::ofstream(directory_.path() / "device" / ServiceConfig::configFileName) << nlohmann::json { { "hosts", hosts } }.dump();
    }

private:
    TemporaryDirectory directory_;
    std::shared_ptr<platform::SimulatedPhone> phone_;
    std::shared_ptr<SignedInDelegate> delegate_;
};

} // namespace fieldlark::test
