#pragma once

// fieldlark-backend in-process plus a screen on the phone's window: a fresh main loop on a virtual
// clock, a key window whose root is a plain controller standing for a screen, and the user
// defaults of the test's application context holding a ticket the back-end issued.

#include "tests/backend/BackendFixture.h"

#include <memory>
#include <string>

#include "Common/net/HVKRequestSetup.h"
#include "harness/HangGuard.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace fieldlark::test {

class NetFixture : public backend::testing::BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        platform::RunLoop::main().resetForTesting();
        platform::UIDriver::resetPlatformForTesting();
        window = platform::UIWindow::create(platform::UIScreen::mainScreen().bounds());
        window->makeKeyAndVisible();
        screen = platform::UIViewController::create();
        window->setRootViewController(screen);
        window->layoutIfNeeded();
        driver = std::make_unique<platform::UIDriver>(window);
        user = signIn("demo_promoter");
        storeTicket(backend::testing::escape(user.pin), user.tgt);
    }

    void TearDown() override
    {
        storeTicket(std::nullopt, std::nullopt);
        driver.reset();
        window.reset();
        screen.reset();
        platform::UIDriver::resetPlatformForTesting();
        platform::RunLoop::main().resetForTesting();
        BackendFixture::TearDown();
    }

    static void storeTicket(const std::optional<std::string>& pin, const std::optional<std::string>& tgt)
    {
        auto defaults = platform::NSUserDefaults::standardUserDefaults();
        defaults->setObject(pin ? std::optional<nlohmann::json>(*pin) : std::nullopt, "pin");
        defaults->setObject(tgt ? std::optional<nlohmann::json>(*tgt) : std::nullopt, "tgt");
    }

    std::string deliveryURL(const std::string& endpoint) const
    {
        return "http://127.0.0.1:" + std::to_string(ports_.delivery) + "/pzt/" + endpoint;
    }

    // The home page's request for the signed-in promoter, as the request catalogue builds it.
    std::shared_ptr<HVKRequestSetup> homeRequest() const
    {
        auto setup = HVKRequestSetup::create();
        setup->setFullURL(deliveryURL("index"));
        setup->setParams({ { "qhAccount", backend::testing::escape(user.pin) }, { "clientVersion", "1.0.0" },
            { "client", "iOS" }, { "remoteIp", "" } });
        return setup;
    }

    // A scripted fault on the delivery service; answers its id.
    int64_t addFault(nlohmann::json fault) const
    {
        const auto reply = control("POST", "/control/faults", fault);
        EXPECT_TRUE(reply.value("ok", false)) << reply.dump();
        return reply.value("id", int64_t { 0 });
    }

    // The requests the back-end logged for a path, oldest first.
    nlohmann::json loggedRequests(const std::string& path) const
    {
        const auto reply = control("GET", "/control/requests?path=" + path);
        return reply.contains("entries") ? reply["entries"] : nlohmann::json::array();
    }

    bool runUntil(const std::function<bool()>& predicate) { return fieldlark::test::runUntil(predicate); }

    std::shared_ptr<platform::UIWindow> window;
    std::shared_ptr<platform::UIViewController> screen;
    std::unique_ptr<platform::UIDriver> driver;
    backend::testing::SignedIn user;
};

} // namespace fieldlark::test
