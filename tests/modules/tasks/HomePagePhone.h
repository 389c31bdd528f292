#pragma once

// The home page on a simulated phone, signed in as the demo promoter, inside a navigation stack on
// the window, its requests going to fieldlark-backend with the demo data: the page has appeared
// once and its three first replies have come. The application's images are registered, so the
// placeholders and icons are the real artwork; fading notices show in the fixture's window.

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Common/net/VcNetManager.h"
#include "app/FieldlarkApplication.h"
#include "modules/tasks/HomePageTableVC.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/libs/MBProgressHUD.h"
#include "platform/uikit/UIImageCatalog.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/Common/NetFixture.h"
#include "tests/Common/SignedInPhone.h"
#include "tests/modules/promoter/ScreenReplies.h"
#include "tests/modules/tasks/HomeRecords.h"
#include "tests/modules/tasks/LabelTexts.h"

namespace fieldlark::test {

class HomePageTest : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        phone = std::make_unique<SignedInPhone>(std::string("demo_promoter"));
        phone->writeServiceConfig({ { "delivery", "http://127.0.0.1:" + std::to_string(ports_.delivery) } });
        phone->delegate()->window = window;
        // The phone's application context is current now: its user defaults carry the ticket.
        storeTicket(backend::testing::escape(user.pin), user.tgt);
        platform::UIImageCatalog::shared().registerDirectory(base::artworkDirectory().string());
        for (const char* key : { "tgid", "stationCode", HomePageTableVC::homeInfoPinKey })
            defaults()->removeObjectForKey(key);
        home = HomePageTableVC::create();
        navigation = platform::UINavigationController::create(home);
        // As the application sets its bars from system version 8: the screens start under them.
        navigation->navigationBar()->setTranslucent(false);
        ASSERT_TRUE(whileRequests(3, [&] { window->setRootViewController(navigation); }));
        driver->settle();
    }

    void TearDown() override
    {
        window->setRootViewController(nullptr);
        std::weak_ptr<VcNetManager> manager = home ? home->vcNetManger() : nullptr;
        navigation.reset();
        home.reset();
        // The manager's session hands its last reference back on the main queue once it has been
        // invalidated on its own queue.
        EXPECT_TRUE(runUntil([&] { return manager.expired(); }));
        platform::UIImageCatalog::shared().removeAllForTesting();
        phone.reset();
        NetFixture::TearDown();
    }

    static std::shared_ptr<platform::NSUserDefaults> defaults()
    {
        return platform::NSUserDefaults::standardUserDefaults();
    }

    // Runs `trigger` and then the loop until `count` more of the page's requests have come back,
    // the work they queued has run and the progress view has faded out (a tap on it would cancel
    // requests instead of reaching the page).
    bool whileRequests(long count, const std::function<void()>& trigger)
    {
        const long target = finishedRequests(*home) + count;
        trigger();
        // The page's manager comes with its view.
        const auto view = home->view();
        return fieldlark::test::awaitScreenReplies(
            *driver,
            [&] {
                return finishedRequests(*home) >= target && platform::RunLoop::main().isIdle()
                    && platform::NSOperationQueue::mainQueue()->operationCount() == 0;
            },
            home->vcNetManger(), view);
    }

    // A scripted answer of the delivery service for the next request of one call; answers its id.
    int64_t script(const std::string& call, nlohmann::json fault)
    {
        fault["path"] = "/pzt/" + call;
        fault["times"] = 1;
        return addFault(std::move(fault));
    }

    // Back on the home page from whatever was pushed, after its appearance's three requests.
    void backHome()
    {
        ASSERT_TRUE(whileRequests(3, [&] { navigation->popToRootViewControllerAnimated(false); }));
        driver->settle();
    }

    std::shared_ptr<platform::UIViewController> top() const { return navigation->topViewController(); }

    // The last click the analytics library was handed, and how many it has been handed.
    static std::optional<HomeClick> lastClick()
    {
        const auto clicks = homeClicks();
        return clicks.empty() ? std::nullopt : std::optional<HomeClick>(clicks.back());
    }
    static size_t clickCount() { return homeClicks().size(); }

    std::unique_ptr<SignedInPhone> phone;
    std::shared_ptr<HomePageTableVC> home;
    std::shared_ptr<platform::UINavigationController> navigation;
};

} // namespace fieldlark::test
