#include "modules/tasks/HomePageTableVC.h"

#include <gtest/gtest.h>

#include "modules/tasks/DeliveryVC.h"
#include "modules/tasks/PickupVC.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/Common/NetFixture.h"
#include "tests/Common/SignedInPhone.h"

namespace {

using fieldlark::test::NetFixture;
using fieldlark::test::SignedInPhone;

// The home screen in a navigation stack on the window, its data request going to fieldlark-backend
// for the demo promoter.
class HomePageTest : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        phone = std::make_unique<SignedInPhone>(std::string("demo_promoter"));
        phone->writeServiceConfig({ { "delivery", "http://127.0.0.1:" + std::to_string(ports_.delivery) } });
        // The phone's application context is current now: its user defaults carry the ticket.
        storeTicket(backend::testing::escape(user.pin), user.tgt);
        home = HomePageTableVC::create();
        navigation = platform::UINavigationController::create(home);
        window->setRootViewController(navigation);
        defaults()->removeObjectForKey("tgid");
        defaults()->removeObjectForKey("stationCode");
    }

    void TearDown() override
    {
        window->setRootViewController(nullptr);
        navigation.reset();
        home.reset();
        phone.reset();
        NetFixture::TearDown();
    }

    static std::shared_ptr<platform::NSUserDefaults> defaults() { return platform::NSUserDefaults::standardUserDefaults(); }

    std::unique_ptr<SignedInPhone> phone;
    std::shared_ptr<HomePageTableVC> home;
    std::shared_ptr<platform::UINavigationController> navigation;
};

} // namespace

TEST_F(HomePageTest, TheHomeReplyKeepsTheStationCodeAndThePromotionId)
{
    home->asynRequestloadData();
    ASSERT_TRUE(runUntil([&] { return defaults()->stringForKey("stationCode").has_value(); }));
    EXPECT_EQ(defaults()->stringForKey("stationCode"), "HB1306230017");
    EXPECT_TRUE(defaults()->stringForKey("tgid").has_value());
}

TEST_F(HomePageTest, OnlyASureSuccessChangesWhatIsStored)
{
    struct Case {
        const char* name;
        nlohmann::json reply;
        std::optional<std::string> tgid;
        std::optional<std::string> stationCode;
    };
    const Case cases[] = {
        { "number id", { { "code", 0 }, { "data", { { "tgId", 8812 }, { "cooperationCode", "HB1" } } } }, "8812", "HB1" },
        { "no id keeps it", { { "code", "0" }, { "data", { { "cooperationCode", "HB2" } } } }, "kept", "HB2" },
        { "null values keep them", { { "code", 0 }, { "data", { { "tgId", nullptr }, { "cooperationCode", nullptr } } } },
            "kept", "kept" },
        { "refused", { { "code", 3001 }, { "data", { { "tgId", "x" }, { "cooperationCode", "HB3" } } } }, "kept",
            "kept" },
        { "no code", { { "data", { { "tgId", "x" }, { "cooperationCode", "HB4" } } } }, "kept", "kept" },
        { "data not an object", { { "code", 0 }, { "data", "text" } }, "kept", "kept" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults()->setObject("kept", "tgid");
        defaults()->setObject("kept", "stationCode");
        home->handleHomeReply(c.reply);
        EXPECT_EQ(defaults()->stringForKey("tgid"), c.tgid);
        EXPECT_EQ(defaults()->stringForKey("stationCode"), c.stationCode);
    }
    // A body that is not JSON reaches the screen as no object at all.
    home->handleHomeReply(std::nullopt);
    EXPECT_EQ(defaults()->stringForKey("stationCode"), "kept");
}

TEST_F(HomePageTest, ARequestWhoseScreenIsGoneEndsWithoutTouchingIt)
{
    control("POST", "/control/faults", { { "path", "/pzt/index" }, { "delayMs", 300 }, { "times", 1 } });
    home->asynRequestloadData();
    std::weak_ptr<HomePageTableVC> weak = home;
    window->setRootViewController(nullptr);
    navigation.reset();
    home.reset();
    EXPECT_TRUE(weak.expired());
    // The cancelled request's completion still runs, once, and finds no screen.
    ASSERT_TRUE(runUntil([] { return platform::RunLoop::main().isIdle()
                                  && platform::NSOperationQueue::mainQueue()->operationCount() == 0; }));
    EXPECT_FALSE(defaults()->stringForKey("stationCode").has_value());
}

TEST_F(HomePageTest, TheTaskScreensArePushedWithoutTheBottomBar)
{
    home->pushDeliveryVC();
    auto delivery = std::dynamic_pointer_cast<DeliveryVC>(navigation->topViewController());
    ASSERT_TRUE(delivery);
    EXPECT_TRUE(delivery->hidesBottomBarWhenPushed());
    home->pushPickupVC();
    // The navigation controller completes the first push before it starts the second.
    auto pickup = std::dynamic_pointer_cast<PickupVC>(navigation->topViewController());
    ASSERT_TRUE(pickup);
    EXPECT_TRUE(pickup->hidesBottomBarWhenPushed());
    EXPECT_EQ(navigation->viewControllers().size(), 3u);
}
