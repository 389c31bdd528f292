// The more page, reached from the home page's last tile: its grid of ten tiles and what each opens.

#include "tests/modules/tasks/HomePagePhone.h"

#include "Common/net/ServiceConfig.h"
#include "modules/promoter/HomeEntries.h"
#include "modules/promoter/web/ExchequerWebViewVC.h"
#include "modules/promoter/web/PublicWebViewVC.h"
#include "modules/tasks/HomeMoreVC.h"
#include "modules/tasks/MoreItemView.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScrollView.h"

namespace {

using fieldlark::test::HomePageTest;
using Page = ServiceConfig::Page;

class HomeMoreTest : public HomePageTest {
protected:
    // Runs the base setup and then opens the more page by tapping the view tagged 107 in the home
    // page's business view. The tap must succeed and the new top controller must be a HomeMoreVC,
    // or the test stops here.
    void SetUp() override
    {
        HomePageTest::SetUp();
        // A fatal assertion inside the base SetUp only returns from that call, so without this
        // check the tap would run against a home page that was never set up.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(driver->tap(home->businessView()->viewWithTag(107))) << driver->lastError();
        // Lets the push finish before top() is read; without it the top controller could still be
        // the home page.
        driver->settle();
        more = std::dynamic_pointer_cast<HomeMoreVC>(top());
        ASSERT_TRUE(more);
    }

    void TearDown() override
    {
        // Drops this fixture's hold on the more page before the base teardown runs.
        more.reset();
        HomePageTest::TearDown();
    }

    // Finds a tile by tag 100 + index inside the page's scroll view. It answers null when no view
    // has that tag or the view is not a MoreItemView, which is how tile(10) proves the grid stops
    // at ten.
    std::shared_ptr<MoreItemView> tile(long index) const
    {
        return std::dynamic_pointer_cast<MoreItemView>(more->scrollView()->viewWithTag(100 + index));
    }

    // Set by SetUp, so every test body can use it without a null check.
    std::shared_ptr<HomeMoreVC> more;
};

} // namespace

TEST_F(HomeMoreTest, TheMorePageShowsItsTenEntriesInAGridUnderTheNavigationBar)
{
    EXPECT_EQ(more->title(), "更多");
    EXPECT_TRUE(more->hidesBottomBarWhenPushed());
    EXPECT_FALSE(navigation->isNavigationBarHidden()) << "the home page shows the bar again as it goes";
    // The newest page-view record must be the move from the home page to this one.
    const auto pageViews = fieldlark::test::homePageViews();
    ASSERT_FALSE(pageViews.empty());
    EXPECT_EQ(pageViews.back().current, "gengduo");
    EXPECT_EQ(pageViews.back().previous, "home");

    const auto scroll = more->scrollView()->frame();
    EXPECT_DOUBLE_EQ(scroll.origin.y, 10);
    EXPECT_DOUBLE_EQ(scroll.size.height, 568 - 64);
    const std::vector<std::pair<std::string, std::string>> entries = { { "佣金", "more_commission_icon" },
        { "我的客户", "more_customer_icon" }, { "乡村粟信", "more_grainWrit_icon" }, { "润囊", "more_vault_icon" },
        { "推广链接", "more_extension_icon" }, { "栖槐商城", "more_QHShop_icon" }, { "充值", "more_recharge_icon" },
        { "我的订单", "more_orderForm_icon" }, { "送货", "more_deliverGoods_icon" }, { "取货", "more_getGoods_icon" } };
    // Tiles sit in four columns 80 wide, with rows 320 / 3 ≈ 106.67 high. For example, i = 6 gives
    // column 2 and row 1, so x = 160 and y ≈ 106.67; i = 9 gives column 1 and row 2, so x = 80 and
    // y ≈ 213.33.
    for (long i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const auto item = tile(i);
        ASSERT_TRUE(item);
        const auto frame = item->frame();
        EXPECT_DOUBLE_EQ(frame.size.width, 80);
        // Uses a tolerance because 320 / 3 has no exact decimal value.
        EXPECT_NEAR(frame.size.height, 106.67, 0.005);
        EXPECT_DOUBLE_EQ(frame.origin.x, 80 * static_cast<double>(i % 4));
        EXPECT_NEAR(frame.origin.y, 320.0 / 3 * static_cast<double>(i / 4), 1e-9);
        EXPECT_EQ(item->labelTitle()->text(), entries[static_cast<size_t>(i)].first);
        ASSERT_TRUE(item->imageView()->image());
        EXPECT_EQ(item->imageView()->image()->name(), entries[static_cast<size_t>(i)].second);
        EXPECT_TRUE(driver->isVisible(*item));
    }
    EXPECT_FALSE(tile(10));
}

// Each tile: the screen it pushes (with its address) or none, and its click or none; "送货" and
// "取货" answer that the business is not opened.
TEST_F(HomeMoreTest, TheTilesOpenTheirScreensAndSendTheirClicks)
{
    const auto config = ServiceConfig::current();
    // Only the two web screen types carry an address. Any other screen answers nullopt, which is
    // what the native cases expect.
    const auto urlOf = [](const std::shared_ptr<platform::UIViewController>& screen) -> std::optional<std::string> {
        if (auto web = std::dynamic_pointer_cast<PublicWebViewVC>(screen))
            return web->urlString();
        if (auto wallet = std::dynamic_pointer_cast<ExchequerWebViewVC>(screen))
            return wallet->urlString();
        return std::nullopt;
    };
    // screen is the pushed controller's class name, or nullopt when nothing is pushed. clickId is
    // nullopt when no click may go out, and toPage is only compared when a click does.
    struct Case {
        long index;
        std::optional<std::string> screen;
        std::optional<std::string> url;
        std::optional<std::string> clickId;
        std::string toPage;
        bool notOpened;
    };
    // Tile 5 pushes nothing yet still clicks, with the download page as its toPage. Tiles 8 and 9
    // neither push nor click; they only show the notice.
    const Case cases[] = {
        { 0, "CommissionTableView", std::nullopt, std::nullopt, "", false },
        { 1, "ClientTableVC", std::nullopt, std::nullopt, "", false },
        { 2, "PublicWebViewVC", config.pageURL(Page::Credit), "QHcountry_i_201507214|1", config.pageURL(Page::Credit),
            false },
        { 3, "ExchequerWebViewVC", config.pageURL(Page::Wallet), "QHcountry_i_201507214|2",
            config.pageURL(Page::Wallet), false },
        { 4, "LinkTableVC", std::nullopt, std::nullopt, "", false },
        { 5, std::nullopt, std::nullopt, "QHcountry_i_201507214|4", config.pageURL(Page::Download), false },
        { 6, "PublicWebViewVC", config.pageURL(Page::Recharge), "QHcountry_i_201507214|5",
            config.pageURL(Page::Recharge), false },
        { 7, "PublicWebViewVC", config.pageURL(Page::OrderList), "QHcountry_i_201507214|11",
            config.pageURL(Page::OrderList), false },
        { 8, std::nullopt, std::nullopt, std::nullopt, "", true },
        { 9, std::nullopt, std::nullopt, std::nullopt, "", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Counted before each tap, so each case checks only the click its own tap produced.
        const auto clicksBefore = clickCount();
        ASSERT_TRUE(driver->tap(tile(c.index))) << driver->lastError();
        const auto screen = top();
        if (c.screen) {
            ASSERT_NE(screen, more);
            // Compares the runtime class name of the pushed controller with the expected name.
            EXPECT_EQ(platform::NSStringFromClass(typeid(*screen)), *c.screen);
            EXPECT_TRUE(screen->hidesBottomBarWhenPushed());
            EXPECT_EQ(urlOf(screen), c.url);
        } else {
            EXPECT_EQ(screen, more) << "nothing is pushed";
        }
        if (c.clickId) {
            ASSERT_EQ(clickCount(), clicksBefore + 1);
            EXPECT_EQ(lastClick()->id, *c.clickId);
            EXPECT_EQ(lastClick()->curPage, "gengduo");
            EXPECT_EQ(lastClick()->toPage, c.toPage);
        } else {
            EXPECT_EQ(clickCount(), clicksBefore) << "no click event";
        }
        EXPECT_EQ(driver->findViewByText("您尚未开通此业务") != nullptr, c.notOpened);
        // Pops only when something was pushed, so that the next tap starts from the more page
        // again.
        if (screen != more)
            navigation->popViewControllerAnimated(false);
        // The notice fades before the next tile.
        driver->advance(3);
        driver->settle();
    }
    // The mall tile without the shopping application opened the download page in the browser.
    const auto browser = platform::SimulatedPhone::current()->systemURLRequests(platform::SystemHandler::Browser);
    // Over all ten taps, exactly one browser request is expected: the one from tile 5.
    ASSERT_EQ(browser.size(), 1u);
    EXPECT_EQ(browser[0].URL, config.pageURL(Page::Download));
}

// With neither the shopping application nor a browser to open anything, the mall entry still
// reports its click.
TEST(HomeEntriesTest, TheMallClickGoesOutWhenNothingCanBeOpened)
{
    // A bare controller outside any fixture; no simulated phone exists here, as the last check
    // asserts.
    const auto screen = platform::UIViewController::create();
    // The click list only grows, so the size before the call is kept and only this call's click is
    // counted.
    const auto before = fieldlark::test::homeClicks().size();
    HomeEntries::toQHapp(*screen, "gengduo");
    const auto clicks = fieldlark::test::homeClicks();
    ASSERT_EQ(clicks.size(), before + 1);
    EXPECT_EQ(clicks.back().id, "QHcountry_i_201507214|4");
    EXPECT_EQ(clicks.back().curPage, "gengduo");
    EXPECT_EQ(clicks.back().toPage, ServiceConfig::current().pageURL(Page::Download));
    EXPECT_FALSE(platform::SimulatedPhone::current()) << "no phone to open anything on";
}
