// The home page against fieldlark-backend: the user banner, the home-info replies and what they
// store, the business tiles and what they open, and the page's lifetime.

#include "tests/modules/tasks/HomePagePhone.h"

#include <cmath>
#include <limits>

#include "Common/CFunction.h"
#include "Common/net/ServiceConfig.h"
#include "counterparts/mall/ShoppingApplication.h"
#include "modules/promoter/clients/ClientTableVC.h"
#include "modules/promoter/commission/CommissionTableView.h"
#include "modules/promoter/web/ExchequerWebViewVC.h"
#include "modules/promoter/web/LinkTableVC.h"
#include "modules/promoter/web/PublicWebViewVC.h"
#include "modules/tasks/DeliveryVC.h"
#include "modules/tasks/HomeMoreVC.h"
#include "modules/tasks/PickupVC.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/libs/MBProgressHUD.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScrollView.h"

namespace {

using fieldlark::test::finishedRequests;
using fieldlark::test::HomePageTest;
using Page = ServiceConfig::Page;

// Formats a home-info figure as the page shows it: a number is used as it is, a string is parsed
// with std::stod, and either is printed with two decimals after the currency sign and a space. For
// example, "0.126" gives "￥ 0.13" and 88 gives "￥ 88.00". A string that does not parse, or a value
// that is neither a number nor a string, throws and fails the calling test.
std::string homeInfoFigure(const nlohmann::json& value)
{
    const double number = value.is_number() ? value.get<double>() : std::stod(value.get<std::string>());
    // 64 bytes hold the multi-byte currency sign and any ordinary figure, and snprintf cuts a
    // longer text short instead of overflowing.
    char text[64];
    std::snprintf(text, sizeof text, "￥ %0.2f", number);
    return text;
}

} // namespace

TEST_F(HomePageTest, TheFirstAppearanceShowsTheDemoPromoterWithoutANavigationBar)
{
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(home->userNameLab()->text(), "王建国");
    EXPECT_EQ(home->cooperationNameLab()->text(), "河北省保定市涞水县石亭镇栖槐合作点");
    // The greeting follows the name 5 points after its measured width.
    const auto& font = home->userNameLab()->font();
    // The name is measured with an unbounded width and one line height, so it stays on one line;
    // the label must be exactly that wide, and the greeting starts at the fixed 150 plus that
    // width plus 5.
    const auto measured
        = CFunction::getTextSize("王建国", font, { std::numeric_limits<double>::max(), font.lineHeight() });
    // A zero width would let the next two checks pass without the measurement meaning anything.
    EXPECT_GT(measured.width, 0);
    EXPECT_DOUBLE_EQ(home->userNameLab()->frame().size.width, measured.width);
    EXPECT_DOUBLE_EQ(home->helloLab()->frame().origin.x, 150 + measured.width + 5);
    EXPECT_EQ(home->helloLab()->text(), "你好！");

    // The expected figures come from the body the back-end logged for the single index request, so
    // the check follows whatever demo data is served. A missing body parses as an empty object,
    // its data is null, and the comparisons then fail.
    const auto logged = loggedRequests("/pzt/index");
    ASSERT_EQ(logged.size(), 1u);
    const auto data = nlohmann::json::parse(logged[0].value("responseBody", "{}"))["data"];
    EXPECT_EQ(home->monthSaleNum()->text(), homeInfoFigure(data["currentMonthSaleSum"]));
    EXPECT_EQ(home->commissionNum()->text(), homeInfoFigure(data["currentMonthFee"]));
    // SetUp removed both keys before the page appeared, so these values can only have been written
    // by this appearance's reply.
    EXPECT_EQ(defaults()->stringForKey("stationCode"), "HB1306230017");
    EXPECT_EQ(defaults()->stringForKey("tgid"), "TG80016523");

    const auto pageViews = fieldlark::test::homePageViews();
    ASSERT_FALSE(pageViews.empty());
    EXPECT_EQ(pageViews.back().current, "home");
    EXPECT_EQ(pageViews.back().previous, "login");
}

// Each reply is judged by its envelope; figures read as numbers whatever their form, and absent
// or null ids keep the stored ones.
TEST_F(HomePageTest, HomeInfoRepliesChangeOnlyWhatASuccessCarries)
{
    // "before" and "kept" are sentinels that each round writes into the labels and the defaults,
    // so an untouched field reads back as the sentinel.
    struct Case {
        const char* name;
        nlohmann::json fault;
        std::string staffName;
        std::string sales;
        std::string fee;
        std::optional<std::string> stationCode;
        std::optional<std::string> tgid;
    };
    // Wraps data in a success envelope with code 0; script then adds the path and limits the fault
    // to one use.
    const auto reply = [](nlohmann::json data) {
        return nlohmann::json { { "envelope", { { "code", 0 }, { "msg", "" }, { "data", data } } } };
    };
    // The first three cases succeed. For example, the numeric tgId 8812 is stored as the text
    // "8812", a figure of 0.126 rounds to 0.13, and missing figures show as 0.00. The rest are a
    // refusal, a dropped request, a non-JSON body, an envelope without a code and data that is not
    // an object; each must leave every sentinel in place.
    const Case cases[] = {
        { "id as a number, figures as texts",
            reply({ { "staffName", "李春花" }, { "cooperationCode", "HB9" }, { "tgId", 8812 },
                { "currentMonthSaleSum", "1234.5" }, { "currentMonthFee", "0.126" } }),
            "李春花", "￥ 1234.50", "￥ 0.13", "HB9", "8812" },
        { "ids absent, figures as numbers",
            reply({ { "staffName", "王建国" }, { "currentMonthSaleSum", 88 }, { "currentMonthFee", 2.5 } }), "王建国",
            "￥ 88.00", "￥ 2.50", "kept", "kept" },
        { "ids null, figures missing",
            reply({ { "staffName", "王建国" }, { "cooperationCode", nullptr }, { "tgId", nullptr } }), "王建国",
            "￥ 0.00", "￥ 0.00", "kept", "kept" },
        { "a refusal", { { "envelope", { { "code", 3001 }, { "msg", "no" }, { "data", { { "staffName", "x" } } } } } },
            "before", "before", "before", "kept", "kept" },
        { "no reply", { { "drop", true } }, "before", "before", "before", "kept", "kept" },
        { "a body that is not JSON", { { "body", "<html>busy</html>" } }, "before", "before", "before", "kept",
            "kept" },
        { "no code", { { "envelope", { { "data", { { "staffName", "x" }, { "tgId", "y" } } } } } }, "before", "before",
            "before", "kept", "kept" },
        { "data not an object", { { "envelope", { { "code", 0 }, { "data", "王建国" } } } }, "before", "before",
            "before", "kept", "kept" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults()->setObject("kept", "tgid");
        defaults()->setObject("kept", "stationCode");
        for (const auto& label : { home->userNameLab(), home->monthSaleNum(), home->commissionNum() })
            label->setText("before");
        script("index", c.fault);
        // Waits for exactly one more finished request of the page, plus its queued work and the
        // progress view fading out, before reading the labels.
        ASSERT_TRUE(whileRequests(1, [&] { home->asynRequestloadData(); }));
        EXPECT_EQ(home->userNameLab()->text(), c.staffName);
        EXPECT_EQ(home->monthSaleNum()->text(), c.sales);
        EXPECT_EQ(home->commissionNum()->text(), c.fee);
        EXPECT_EQ(defaults()->stringForKey("stationCode"), c.stationCode);
        EXPECT_EQ(defaults()->stringForKey("tgid"), c.tgid);
    }
}

// The eight tiles: what each pushes, with the bottom bar hidden, and the click it sends or none.
TEST_F(HomePageTest, TheBusinessTilesOpenTheirScreensAndSendTheirClicks)
{
    const auto config = ServiceConfig::current();
    // Only the two web screens carry a URL; every other screen yields nullopt, so the comparison
    // also proves that those screens have no URL.
    const auto urlOf = [](const std::shared_ptr<platform::UIViewController>& screen) -> std::optional<std::string> {
        if (auto web = std::dynamic_pointer_cast<PublicWebViewVC>(screen))
            return web->urlString();
        if (auto wallet = std::dynamic_pointer_cast<ExchequerWebViewVC>(screen))
            return wallet->urlString();
        return std::nullopt;
    };
    struct Case {
        long index;
        std::string title;
        std::string screen;
        std::optional<std::string> url;
        std::optional<std::string> clickId;
        std::string toPage;
    };
    // Index 5 is left out here; the tile with tag 105 is exercised by the next test.
    const Case cases[] = {
        { 0, "佣金", "CommissionTableView", std::nullopt, std::nullopt, "" },
        { 1, "我的客户", "ClientTableVC", std::nullopt, std::nullopt, "" },
        { 2, "乡村粟信", "PublicWebViewVC", config.pageURL(Page::Credit), "QHcountry_i_201507214|1",
            config.pageURL(Page::Credit) },
        { 3, "润囊", "ExchequerWebViewVC", config.pageURL(Page::Wallet), "QHcountry_i_201507214|2",
            config.pageURL(Page::Wallet) },
        { 4, "推广链接", "LinkTableVC", std::nullopt, "QHcountry_i_201507214|3", "tuiguang" },
        { 6, "充值", "PublicWebViewVC", config.pageURL(Page::Recharge), "QHcountry_i_201507214|5",
            config.pageURL(Page::Recharge) },
        { 7, "更多", "HomeMoreVC", std::nullopt, std::nullopt, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Tiles are looked up by tag 100 plus their index inside the business view, and the cast
        // fails for anything that is not a ShareButton.
        const auto tile = std::dynamic_pointer_cast<ShareButton>(home->businessView()->viewWithTag(100 + c.index));
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->titleLab()->text(), c.title);
        const auto clicksBefore = clickCount();
        ASSERT_TRUE(driver->tap(tile)) << driver->lastError();
        const auto screen = top();
        ASSERT_NE(screen, home);
        // Compares the class name of the pushed screen's dynamic type with the expected name.
        EXPECT_EQ(platform::NSStringFromClass(typeid(*screen)), c.screen);
        EXPECT_TRUE(screen->hidesBottomBarWhenPushed());
        EXPECT_EQ(urlOf(screen), c.url);
        // A tile with a click id must add exactly one click. Its target is the page URL for the
        // web tiles and a fixed page name for the link list.
        if (c.clickId) {
            ASSERT_EQ(clickCount(), clicksBefore + 1);
            EXPECT_EQ(lastClick()->id, *c.clickId);
            EXPECT_EQ(lastClick()->curPage, "home");
            EXPECT_EQ(lastClick()->toPage, c.toPage);
        } else {
            EXPECT_EQ(clickCount(), clicksBefore) << "no click event";
        }
        // Popping back brings three appearance requests, and waiting for them lets the next tile
        // start from a settled page.
        backHome();
    }
}

// The mall tile sends its click first, then opens the shopping application when the phone has it,
// else the download page in the system browser.
TEST_F(HomePageTest, TheMallTileOpensTheShoppingApplicationOrElseTheDownloadPage)
{
    // First without the shopping application installed: the tap records the click, hands the
    // download URL to the system browser and pushes nothing.
    const auto device = platform::SimulatedPhone::current();
    ASSERT_TRUE(device);
    const std::string download = ServiceConfig::current().pageURL(Page::Download);
    const auto mall = home->businessView()->viewWithTag(105);
    ASSERT_TRUE(driver->tap(mall));
    EXPECT_EQ(lastClick()->id, "QHcountry_i_201507214|4");
    EXPECT_EQ(lastClick()->toPage, download);
    const auto browser = device->systemURLRequests(platform::SystemHandler::Browser);
    ASSERT_EQ(browser.size(), 1u);
    EXPECT_EQ(browser[0].URL, download);
    EXPECT_EQ(top(), home) << "nothing is pushed";

    // Once the application is installed, the same tap opens it through its URL scheme, and the
    // browser request count stays at one.
    auto shopping = counterparts::installShoppingApplication(*device);
    ASSERT_TRUE(shopping.hasValue());
    const auto clicksBefore = clickCount();
    ASSERT_TRUE(driver->tap(mall));
    EXPECT_EQ(clickCount(), clicksBefore + 1);
    EXPECT_EQ(lastClick()->id, "QHcountry_i_201507214|4");
    // The shopping application comes to the front once the tap's code has returned.
    ASSERT_TRUE(runUntil([&] { return !shopping.value()->openedURLs.empty(); }));
    EXPECT_EQ(shopping.value()->openedURLs[0].URL, "openApp.qhMobile:");
    EXPECT_EQ(device->systemURLRequests(platform::SystemHandler::Browser).size(), 1u) << "no second download page";
}

TEST_F(HomePageTest, EachAppearanceSendsTheThreeRequestsUnderTheProgressViewAndNoneWithoutAPin)
{
    // Holding all three requests keeps the progress view up long enough to be seen while they are
    // pending.
    const int64_t held = addFault({ { "path", "/pzt/*" }, { "hold", true }, { "times", 3 } });
    home->viewWillAppear(false);
    ASSERT_TRUE(runUntil([&] {
        const auto hud = platform::MBProgressHUD::HUDForView(home->view());
        return hud && hud->isShowing();
    }));
    releaseHeld(held);
    // Six is the three requests of SetUp's appearance plus the three released here.
    ASSERT_TRUE(runUntil([&] { return finishedRequests(*home) >= 6; }));
    for (const char* path : { "/pzt/index", "/pzt/getNewHotGoods", "/pzt/getActivities" }) {
        SCOPED_TRACE(path);
        const auto logged = loggedRequests(path);
        ASSERT_EQ(logged.size(), 2u);
        if (std::string(path) == "/pzt/getActivities") {
            // The second logged request is this appearance's; its slot ids must be the fixed list.
            EXPECT_EQ(logged[1]["decoded"]["slotIds"], "17,18,7,8,36");
        }
    }

    // With the sign-in cleared, an appearance sends nothing: after a simulated second both request
    // counts are still two, and the label keeps its text.
    phone->signIn(std::nullopt, std::nullopt);
    home->viewWillAppear(false);
    driver->advance(1);
    EXPECT_EQ(loggedRequests("/pzt/index").size(), 2u);
    EXPECT_EQ(loggedRequests("/pzt/getNewHotGoods").size(), 2u);
    EXPECT_EQ(home->userNameLab()->text(), "王建国") << "the page stays as it was";
}

// The page goes while its three requests wait on the service: their completions find no page, and
// the sanitizers see nothing touched after it.
TEST_F(HomePageTest, ThePageGoneWhileItsRequestsAreDelayedIsNotTouched)
{
    // Each request is delayed 300 ms, so the later one-second advance lets all three replies
    // arrive after the page has been released.
    addFault({ { "path", "/pzt/*" }, { "delayMs", 300 }, { "times", 3 } });
    home->loadData();
    std::weak_ptr<HomePageTableVC> weak = home;
    // With the key removed, a completion that still reached the page and stored the station code
    // would show up in the final check.
    defaults()->removeObjectForKey("stationCode");
    window->setRootViewController(nullptr);
    navigation.reset();
    home.reset();
    // Nothing else, including the pending requests, may hold the page once the fixture's
    // references are dropped.
    EXPECT_TRUE(weak.expired());
    driver->advance(1);
    ASSERT_TRUE(runUntil([] {
        return platform::RunLoop::main().isIdle() && platform::NSOperationQueue::mainQueue()->operationCount() == 0;
    }));
    EXPECT_FALSE(defaults()->stringForKey("stationCode").has_value());
    // A fresh page for the fixture's teardown.
    home = HomePageTableVC::create();
    navigation = platform::UINavigationController::create(home);
}

TEST_F(HomePageTest, TheTaskScreensArePushedWithoutTheBottomBar)
{
    // The pushes are called directly rather than tapped, and each pushed screen must hide the
    // bottom bar.
    home->pushDeliveryVC();
    auto delivery = std::dynamic_pointer_cast<DeliveryVC>(top());
    ASSERT_TRUE(delivery);
    EXPECT_TRUE(delivery->hidesBottomBarWhenPushed());
    home->pushPickupVC();
    // The navigation controller completes the first push before it starts the second.
    auto pickup = std::dynamic_pointer_cast<PickupVC>(top());
    ASSERT_TRUE(pickup);
    EXPECT_TRUE(pickup->hidesBottomBarWhenPushed());
    // Three controllers: the home page, the delivery screen and the pickup screen.
    EXPECT_EQ(navigation->viewControllers().size(), 3u);
}
