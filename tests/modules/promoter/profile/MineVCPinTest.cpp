// The profile without a signed-in pin asks the service nothing, and its header stays empty.

#include "modules/promoter/profile/MineVC.h"

#include <gtest/gtest.h>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/Common/NetFixture.h"
#include "tests/Common/SignedInPhone.h"

namespace {

// Builds a phone with no signed-in pin, passed as std::nullopt, and points its delivery service at
// the fixture's local port.
class MineWithoutPinTest : public fieldlark::test::NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        phone = std::make_unique<fieldlark::test::SignedInPhone>(std::nullopt);
        phone->writeServiceConfig({ { "delivery", "http://127.0.0.1:" + std::to_string(ports_.delivery) } });
    }

    // Tears down in the reverse of SetUp: the window drops its screens, then the phone is
    // destroyed, then the base fixture stops.
    void TearDown() override
    {
        window->setRootViewController(nullptr);
        phone.reset();
        NetFixture::TearDown();
    }

    std::unique_ptr<fieldlark::test::SignedInPhone> phone;
};

} // namespace

TEST_F(MineWithoutPinTest, NoPinSendsNoPersonInfoRequest)
{
    auto mine = MineVC::create();
    auto navigation = platform::UINavigationController::create(mine);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    ASSERT_TRUE(driver->settle());
    // Calls viewWillAppear a second time by hand, giving a request two chances to go out; the log
    // must still show none.
    mine->viewWillAppear(false);
    ASSERT_TRUE(driver->settle());
    EXPECT_TRUE(loggedRequests("/pzt/getPersonInfo").empty());
    EXPECT_EQ(mine->userNameLab()->text(), "");
    EXPECT_EQ(mine->cooperationNameLab()->text(), "");
    EXPECT_TRUE(navigation->isNavigationBarHidden());
}
