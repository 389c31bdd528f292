// The home tab of the whole application after a real login against fieldlark-backend: what the
// demo promoter sees, the requests every return to the tab sends, and what the next account sees
// after a logout.

#include "tests/app/LoginScreenSupport.h"
#include "tests/modules/promoter/ScreenReplies.h"
#include "tests/modules/tasks/HomeRecords.h"

#include "app/MainTabBarVC.h"
#include "modules/promoter/commission/CommissionTableView.h"
#include "modules/tasks/HomePageTableVC.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"

namespace {

using fieldlark::test::finishedRequests;
using fieldlark::test::LoginScreenTest;

class HomeTabTest : public LoginScreenTest {
protected:
    std::shared_ptr<HomePageTableVC> home() const { return app->rootVC()->homePageVC(); }

    // Runs the loop until the home page has had `count` replies in all and its progress view,
    // let go from another queue than the replies, has faded out.
    bool awaitReplies(long count)
    {
        if (!runUntil([&] { return home() && finishedRequests(*home()) >= count; }))
            return false;
        const auto page = home();
        return fieldlark::test::awaitScreenReplies(
            *driver, [&] { return finishedRequests(*page) >= count; }, page->vcNetManger(), page->view());
    }

    size_t logged(const std::string& path) const
    {
        return control("GET", "/control/requests?path=" + path).value("entries", nlohmann::json::array()).size();
    }

    // The `data` the service answered the home-info request with for the promoter of that name.
    nlohmann::json homeDataOf(const std::string& staffName) const
    {
        for (const auto& entry :
            control("GET", "/control/requests?path=/pzt/index").value("entries", nlohmann::json::array())) {
            const auto reply = nlohmann::json::parse(entry.value("responseBody", "{}"), nullptr, false);
            if (reply.is_object() && reply.contains("data") && reply["data"].is_object()
                && reply["data"].value("staffName", "") == staffName)
                return reply["data"];
        }
        return {};
    }
};

} // namespace

TEST_F(HomeTabTest, AfterLoginTheDemoPromoterSeesHisFiguresAndEveryReturnAsksAgain)
{
    logInAs("demo_promoter", "fieldlark123");
    ASSERT_TRUE(awaitReplies(3));
    driver->settle();
    const auto page = home();
    const auto navigation = app->rootVC()->homeNavController();
    ASSERT_TRUE(navigation);
    EXPECT_EQ(navigation->topViewController(), std::static_pointer_cast<platform::UIViewController>(page));
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(page->userNameLab()->text(), "王建国");
    EXPECT_EQ(page->cooperationNameLab()->text(), "河北省保定市涞水县石亭镇栖槐合作点");
    EXPECT_TRUE(driver->findViewByText("王建国"));
    EXPECT_EQ(stored("stationCode"), "HB1306230017");
    EXPECT_EQ(stored("tgid"), "TG80016523");
    EXPECT_EQ(page->rexiaoArray()->size(), 10u);
    EXPECT_EQ(page->bannerArray().size(), 3u);
    const auto pageViews = fieldlark::test::homePageViews();
    ASSERT_FALSE(pageViews.empty());
    EXPECT_EQ(pageViews.back().current, "home");
    EXPECT_EQ(pageViews.back().previous, "login");
    for (const char* path : { "/pzt/index", "/pzt/getNewHotGoods", "/pzt/getActivities" })
        EXPECT_EQ(logged(path), 1u) << path;

    // Back from a pushed screen: the three requests again.
    ASSERT_TRUE(driver->tapText("佣金")) << driver->lastError();
    ASSERT_TRUE(std::dynamic_pointer_cast<CommissionTableView>(navigation->topViewController()));
    driver->settle();
    EXPECT_FALSE(navigation->isNavigationBarHidden()) << "the pushed screen has its bar";
    navigation->popViewControllerAnimated(true);
    ASSERT_TRUE(awaitReplies(6));
    driver->settle();
    EXPECT_TRUE(navigation->isNavigationBarHidden());

    // Back from another tab: again.
    ASSERT_TRUE(driver->tapText("栖槐街")) << driver->lastError();
    driver->settle();
    ASSERT_TRUE(driver->tapText("首页")) << driver->lastError();
    ASSERT_TRUE(awaitReplies(9));
    for (const char* path : { "/pzt/index", "/pzt/getNewHotGoods", "/pzt/getActivities" })
        EXPECT_EQ(logged(path), 3u) << path;
}

// The page lives for the whole run: when another account signs in, the previous account's
// figures and stored ids go before its first request, and a late reply for the previous account
// is dropped.
TEST_F(HomeTabTest, TheNextAccountSeesNoneOfThePreviousAccountsFigures)
{
    logInAs("demo_promoter", "fieldlark123");
    ASSERT_TRUE(awaitReplies(3));
    EXPECT_EQ(home()->userNameLab()->text(), "王建国");

    // The demo promoter's next home reply is held back; he logs out before it comes.
    const int64_t his = holdRequests({ { "path", "/pzt/index" }, { "times", 1 } });
    home()->viewWillAppear(false);
    ASSERT_TRUE(runUntil([&] { return heldRequests(his) == 1; }));
    logOut();

    // Her first home reply is held too, so the page can be seen before it.
    const int64_t hers = holdRequests({ { "path", "/pzt/index" }, { "times", 1 } });
    typeCredentials("li_chunhua", "fieldlark123");
    tapLogin();
    ASSERT_TRUE(runUntil([&] { return showsTabs(); }));
    // Before any reply for her: nothing of his.
    EXPECT_EQ(home()->userNameLab()->text(), "");
    EXPECT_EQ(home()->monthSaleNum()->text(), "");
    EXPECT_EQ(home()->commissionNum()->text(), "");
    EXPECT_EQ(home()->cooperationNameLab()->text(), "");
    EXPECT_EQ(stored("stationCode"), std::nullopt);
    EXPECT_EQ(stored("tgid"), std::nullopt);

    // Her replies come back, then his late one. His is still in flight until it is released, so
    // the page is not waited on to fall idle before then (it would wait for his to time out).
    releaseHeld(hers);
    ASSERT_TRUE(runUntil([&] { return finishedRequests(*home()) >= 8; }));
    releaseHeld(his);
    ASSERT_TRUE(awaitReplies(9));
    const auto data = homeDataOf("李春花");
    ASSERT_TRUE(data.is_object());
    EXPECT_EQ(home()->userNameLab()->text(), "李春花");
    EXPECT_EQ(stored("stationCode"), data.value("cooperationCode", std::string("(none)")));
    EXPECT_NE(stored("stationCode"), "HB1306230017");
}
