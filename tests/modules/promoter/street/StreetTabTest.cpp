// The product street tab of the whole application after a real login against fieldlark-backend:
// the categories and their tiles, a kind's goods page by page, a good's page, and the goods
// tiles' price and discount badge.

#include "tests/app/LoginScreenSupport.h"
#include "tests/modules/promoter/ScreenReplies.h"
#include "tests/modules/tasks/HomeRecords.h"

#include <cmath>
#include <map>

#include "Common/models/StreetItem.h"
#include "Common/models/StreetKindModel.h"
#include "Common/models/StreetModel.h"
#include "app/MainTabBarVC.h"
#include "modules/promoter/street/DiscountView.h"
#include "modules/promoter/street/GoodsView.h"
#include "modules/promoter/street/QHStreetCell.h"
#include "modules/promoter/street/QHStreetListVC.h"
#include "modules/promoter/street/QHStreetVC.h"
#include "modules/promoter/street/StreetGoodsCell.h"
#include "modules/promoter/web/PublicWebViewVC.h"
#include "modules/tasks/HomePageTableVC.h"
#include "platform/libs/MBProgressHUD.h"
#include "platform/libs/MJRefreshFooterView.h"
#include "platform/libs/UIScrollViewMJRefresh.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"

namespace {

using fieldlark::test::finishedRequests;
using fieldlark::test::LoginScreenTest;

// Drives the street tab of the whole logged-in application. awaitStreet and awaitGoods compare a
// screen's count of finished requests with a running total. Callers therefore pass the total
// replies expected so far for that screen: 1 after opening, 2 after the next reload, and so on.
class StreetTabTest : public LoginScreenTest {
protected:
    // Logs the demo promoter in and turns to the street tab, once its catalogue has come.
    std::shared_ptr<QHStreetVC> openStreet()
    {
        logInAs("demo_promoter", "fieldlark123");
        // The home tab must have finished three requests before the street tab is tapped. The
        // EXPECT only records a failure, and the method goes on.
        EXPECT_TRUE(runUntil([&] {
            const auto home = app->rootVC()->homePageVC();
            return home && finishedRequests(*home) >= 3;
        }));
        driver->settle();
        EXPECT_TRUE(driver->tap(tabButton("栖槐街"))) << driver->lastError();
        // The street screen is the root of the second tab's navigation controller.
        const auto street = std::dynamic_pointer_cast<QHStreetVC>(streetNavigation()->viewControllers().front());
        // A missing screen or catalogue yields null after ADD_FAILURE, since an ASSERT cannot
        // return a value; callers assert on the result.
        if (!street || !awaitStreet(street, 1)) {
            ADD_FAILURE() << "the street's catalogue never came";
            return nullptr;
        }
        return street;
    }

    std::shared_ptr<platform::UINavigationController> streetNavigation() const
    {
        // at(1) throws when the tab bar holds fewer than two controllers.
        return std::dynamic_pointer_cast<platform::UINavigationController>(app->rootVC()->viewControllers().at(1));
    }

    bool awaitStreet(const std::shared_ptr<QHStreetVC>& street, long replies)
    {
        return fieldlark::test::awaitScreenReplies(
            *driver, [&] { return finishedRequests(*street) >= replies; }, street->vcNetManger(), street->view());
    }

    bool awaitGoods(const std::shared_ptr<QHStreetListVC>& list, long replies)
    {
        return fieldlark::test::awaitScreenReplies(
            *driver, [&] { return finishedRequests(*list) >= replies; }, list->vcNetManger(), list->view());
    }

    std::shared_ptr<QHStreetCell> streetRow(const std::shared_ptr<QHStreetVC>& street, long row)
    {
        // Scrolls the row to the top and settles before reading its cell, so the cell exists and
        // holds the row's data. A scrolled table may hand the same cell object to another row,
        // which the scripted-catalogue test relies on.
        const auto table = street->streetTableView();
        const auto path = platform::NSIndexPath::indexPathForRow(row, 0);
        table->scrollToRowAtIndexPath(path, platform::UITableViewScrollPositionTop, false);
        driver->settle();
        return std::dynamic_pointer_cast<QHStreetCell>(table->cellForRowAtIndexPath(path));
    }

    void pullUp(const std::shared_ptr<platform::UITableView>& list)
    {
        // Lays out first so the maximum offset reflects the rows now loaded. From the bottom, it
        // drags upward by 2 × (footer height + 10) points, which carries the table past its
        // footer.
        list->layoutIfNeeded();
        list->setContentOffset(list->maximumContentOffset());
        ASSERT_TRUE(driver->swipe(list, 0, -2 * (platform::MJRefreshFooterView::height + 10)));
    }

    nlohmann::json streetListRequests() const
    {
        // The backend's log of goods-list requests; an answer without entries gives an empty
        // array. Each entry's decoded field holds the request parameters as strings, such as begin
        // "0".
        return control("GET", "/control/requests?path=/pzt/getQhStreetList").value("entries", nlohmann::json::array());
    }
};

TEST_F(StreetTabTest, TheCategoriesShowTheirKindsAndEveryReturnAsksAgain)
{
    const auto street = openStreet();
    ASSERT_TRUE(street);
    const auto& categories = street->streetArray();
    // The demo catalogue has five categories, and kinds gives each one's kind count in row order.
    ASSERT_EQ(categories.size(), 5u);
    const size_t kinds[] = { 3, 4, 3, 3, 3 };
    const platform::CGFloat width = platform::UIScreen::mainScreen().bounds().size.width;
    // Expected cell height: a banner of (width − 10) × 0.22580644, plus 10 points, plus a row of
    // tiles and 5 for every three kinds. On a 320-point screen the banner is about 70 and a tile
    // 96, so the 4-kind row is 70 + 10 + 2 × 101 = 282.
    const platform::CGFloat banner = (width - 10) * 0.22580644;
    const platform::CGFloat tileHeight = (width - 20) / 3 * 96 / 100;
    for (size_t row = 0; row < categories.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(categories[row]->streetKindArray().size(), kinds[row]);
        // Each category's placeholder matches the screen's list at the same index.
        EXPECT_EQ(categories[row]->placeholderImageName(), street->placeholderImageArray()[row]);
        const auto cell = streetRow(street, static_cast<long>(row));
        ASSERT_TRUE(cell);
        EXPECT_NEAR(cell->frame().size.height, banner + 10 + std::ceil(kinds[row] / 3.0) * (tileHeight + 5), 0.01);
        // Tiles are tagged from 100, and tags 100 to 105 exist only for as many tiles as the row
        // has kinds.
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(cell->contentView()->viewWithTag(100 + static_cast<long>(i)) != nullptr, i < kinds[row]) << i;
    }

    // Row 0's first tile: its goods, with the tab bar kept, and the row's click.
    const auto first = streetRow(street, 0);
    ASSERT_TRUE(driver->tap(first->contentView()->viewWithTag(100))) << driver->lastError();
    const auto list = std::dynamic_pointer_cast<QHStreetListVC>(streetNavigation()->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "山货特产");
    EXPECT_FALSE(list->hidesBottomBarWhenPushed());
    // The tap records one home click with row 0's id, the street as its current page and no target
    // page.
    const auto clicks = fieldlark::test::homeClicks();
    ASSERT_FALSE(clicks.empty());
    EXPECT_EQ(clicks.back().id, "QHcountry_i_201507214|16");
    EXPECT_EQ(clicks.back().curPage, "qihuaijie1");
    EXPECT_EQ(clicks.back().toPage, "");
    // The list's first request is awaited before its goods and the bar's title are read.
    ASSERT_TRUE(awaitGoods(list, 1));
    EXPECT_TRUE(driver->findViewByText("山货特产")) << "the kind's name is the bar's title";
    EXPECT_EQ(list->goodsArray().size(), 10u);

    // Back on the street: the catalogue again.
    streetNavigation()->popViewControllerAnimated(false);
    // Returning to the street reloads the catalogue, which is its second finished request.
    ASSERT_TRUE(awaitStreet(street, 2));

    // A tile of row 4 opens its goods without a click.
    const auto clickCount = fieldlark::test::homeClicks().size();
    const auto fifth = streetRow(street, 4);
    ASSERT_TRUE(fifth);
    ASSERT_TRUE(driver->tap(fifth->contentView()->viewWithTag(100))) << driver->lastError();
    const auto babies = std::dynamic_pointer_cast<QHStreetListVC>(streetNavigation()->topViewController());
    ASSERT_TRUE(babies);
    EXPECT_EQ(babies->title(), "奶粉");
    EXPECT_EQ(fieldlark::test::homeClicks().size(), clickCount);
}

TEST_F(StreetTabTest, AKindsGoodsComeTenAPageUntilAnEmptyPageAndOpenTheirPages)
{
    const auto street = openStreet();
    ASSERT_TRUE(street);
    const auto groceries = streetRow(street, 1);
    ASSERT_TRUE(groceries);
    ASSERT_TRUE(driver->tap(groceries->contentView()->viewWithTag(100))) << driver->lastError();
    const auto list = std::dynamic_pointer_cast<QHStreetListVC>(streetNavigation()->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "粮油调味");
    ASSERT_TRUE(awaitGoods(list, 1));
    // Only one goods request so far, for the first page: begin 0, ten per page, and the kind's
    // three category ids.
    auto logged = streetListRequests();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["decoded"]["begin"], "0");
    EXPECT_EQ(logged[0]["decoded"]["size"], "10");
    EXPECT_EQ(logged[0]["decoded"]["cid1"], "1316");
    EXPECT_EQ(logged[0]["decoded"]["cid2"], "1381");
    EXPECT_EQ(logged[0]["decoded"]["cid3"], "2675");
    EXPECT_EQ(list->goodsArray().size(), 10u);
    const auto table = list->goodsTableView();
    // Five rows for ten goods, two tiles to a row.
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);

    // 34 goods: 10, 10, 4, then an empty page hides the footer and ends the paging.
    const size_t totals[] = { 20, 30, 34, 34 };
    // The i-th pull-up asks for page i + 1, since begin counts pages rather than goods, and it is
    // the list's (i + 2)-th reply. The fourth brings nothing, and the total stays at 34.
    for (size_t i = 0; i < std::size(totals); ++i) {
        SCOPED_TRACE(i);
        pullUp(table);
        ASSERT_TRUE(awaitGoods(list, static_cast<long>(i) + 2));
        EXPECT_EQ(list->goodsArray().size(), totals[i]);
        EXPECT_EQ(streetListRequests().back()["decoded"]["begin"], std::to_string(i + 1));
    }
    // The empty page hides the footer and clears isHaveMove.
    EXPECT_TRUE(platform::UIScrollViewMJRefresh::isFooterHidden(table));
    EXPECT_FALSE(list->isHaveMove());
    const auto sent = streetListRequests().size();
    // Calling the footer handler directly, as a pull-up would, sends no further request once
    // paging has ended.
    list->footerRereshing();
    driver->settle();
    EXPECT_EQ(streetListRequests().size(), sent) << "no page after the empty one";

    // A good's tile opens its page, with the tab bar hidden and no share button.
    table->setContentOffset({ 0, 0 });
    driver->settle();
    const auto cell = std::dynamic_pointer_cast<StreetGoodsCell>(
        table->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->leftGoodsView()->priceLab()->text().rfind("￥ ", 0), 0u);
    // The right tile of row 0 is the second good, so the page opened carries goods[1]'s URL.
    ASSERT_TRUE(driver->tap(cell->rightGoodsView())) << driver->lastError();
    const auto page = std::dynamic_pointer_cast<PublicWebViewVC>(streetNavigation()->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->urlString(), list->goodsArray()[1]->url());
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
    EXPECT_FALSE(page->isShowShareBtn());
}

// Refusals and failed transfers: the street keeps its rows (a refusal says why); the goods keep
// theirs, a failed further page is asked for again, and a pull-down answered by nothing keeps the
// goods.
TEST_F(StreetTabTest, FailedRepliesKeepTheStreetAndTheGoods)
{
    const auto street = openStreet();
    ASSERT_TRUE(street);
    // Installs a one-time fault on a call of the /pzt/ service and expects the backend to accept
    // it.
    const auto fault = [&](const std::string& call, nlohmann::json fault) {
        fault["path"] = "/pzt/" + call;
        fault["times"] = 1;
        EXPECT_TRUE(control("POST", "/control/faults", fault).value("ok", false));
    };
    // Advances the driver's clock by 5 and reports whether any alert is still shown, so a
    // refusal's alert is known to go away.
    const auto noAlert = [&] {
        driver->advance(5);
        return platform::UIAlertView::visibleAlert() == nullptr;
    };

    // The street: a refusal shows its message; the rows stay.
    fault("getCategoryQhStreet", { { "envelope", { { "code", 5000 }, { "msg", "系统繁忙 %@" } } } });
    street->loadStreetRequest();
    EXPECT_EQ(awaitAlert(), "系统繁忙 %@");
    // The refused reload still counts as the street's second finished request, and the five rows
    // stay.
    ASSERT_TRUE(awaitStreet(street, 2));
    EXPECT_EQ(street->streetArray().size(), 5u);
    EXPECT_EQ(street->streetTableView()->numberOfRowsInSection(0), 5);
    ASSERT_TRUE(noAlert());
    // A dropped connection and an HTML body: each reload finishes, keeps the rows and raises no
    // alert.
    for (nlohmann::json failure : { nlohmann::json { { "drop", true } },
             nlohmann::json { { "body", "<html></html>" }, { "contentType", "text/html" } } }) {
        fault("getCategoryQhStreet", failure);
        // Counted before each reload, since the totals grow from case to case.
        const long before = finishedRequests(*street);
        street->loadStreetRequest();
        ASSERT_TRUE(awaitStreet(street, before + 1));
        EXPECT_EQ(street->streetArray().size(), 5u);
        EXPECT_TRUE(platform::UIAlertView::visibleAlert() == nullptr);
    }

    // The goods: a further page refused keeps the rows, and the next pull-up asks for it again.
    const auto groceries = streetRow(street, 1);
    ASSERT_TRUE(groceries);
    ASSERT_TRUE(driver->tap(groceries->contentView()->viewWithTag(100))) << driver->lastError();
    const auto list = std::dynamic_pointer_cast<QHStreetListVC>(streetNavigation()->topViewController());
    ASSERT_TRUE(list);
    ASSERT_TRUE(awaitGoods(list, 1));
    ASSERT_EQ(list->goodsArray().size(), 10u);
    // The next further page is refused.
    fault("getQhStreetList", { { "envelope", { { "code", 5000 }, { "msg", "稍后再试" } } } });
    pullUp(list->goodsTableView());
    EXPECT_EQ(awaitAlert(), "稍后再试");
    ASSERT_TRUE(awaitGoods(list, 2));
    EXPECT_EQ(list->goodsArray().size(), 10u);
    // The footer stops refreshing after the refusal, so the next pull-up can start.
    EXPECT_FALSE(platform::UIScrollViewMJRefresh::isFooterRefreshing(list->goodsTableView()));
    ASSERT_TRUE(noAlert());
    pullUp(list->goodsTableView());
    ASSERT_TRUE(awaitGoods(list, 3));
    // begin is 1 again because the refused page was not counted as loaded.
    EXPECT_EQ(streetListRequests().back()["decoded"]["begin"], "1") << "the same page again";
    EXPECT_EQ(list->goodsArray().size(), 20u);

    // A pull-down answered by a dropped connection keeps the goods.
    fault("getQhStreetList", { { "drop", true } });
    list->goodsTableView()->setContentOffset({ 0, 0 });
    // A downward drag from the top pulls the header and reloads the first page. The dropped reply
    // leaves the 20 goods in 10 rows.
    ASSERT_TRUE(driver->swipe(list->goodsTableView(), 0, 200));
    ASSERT_TRUE(awaitGoods(list, 4));
    EXPECT_EQ(list->goodsArray().size(), 20u);
    EXPECT_EQ(list->goodsTableView()->numberOfRowsInSection(0), 10);
    EXPECT_FALSE(platform::UIScrollViewMJRefresh::isHeaderRefreshing(list->goodsTableView()));
}

// A pull-down while a further page is on its way: that page adds nothing to the new first
// page. A goods list closed with a request running is left alone by its reply.
TEST_F(StreetTabTest, ALatePageAfterAPullDownAddsNothingAndAClosedListIsLeftAlone)
{
    const auto street = openStreet();
    ASSERT_TRUE(street);
    // Installs a one-time fault on the goods list and returns its id, or 0 when the backend's
    // answer has none.
    const auto fault = [&](nlohmann::json fault) {
        fault["path"] = "/pzt/getQhStreetList";
        fault["times"] = 1;
        const auto reply = control("POST", "/control/faults", fault);
        EXPECT_TRUE(reply.value("ok", false));
        return reply.value("id", int64_t { 0 });
    };
    const auto groceries = streetRow(street, 1);
    ASSERT_TRUE(groceries);
    ASSERT_TRUE(driver->tap(groceries->contentView()->viewWithTag(100))) << driver->lastError();
    auto list = std::dynamic_pointer_cast<QHStreetListVC>(streetNavigation()->topViewController());
    ASSERT_TRUE(list);
    ASSERT_TRUE(awaitGoods(list, 1));

    // Both requests are on their way before either reply: whichever comes first, the further page
    // belongs to the list before the pull-down.
    list->footerRereshing();
    list->headerRereshing();
    ASSERT_TRUE(awaitGoods(list, 3));
    EXPECT_EQ(list->goodsArray().size(), 10u) << "only the new first page";
    // After the pull-down only the new first page is kept and the page counter is back at 0, so
    // the next pull-up asks for begin 1.
    EXPECT_EQ(list->currentPage(), 0);
    pullUp(list->goodsTableView());
    ASSERT_TRUE(awaitGoods(list, 4));
    EXPECT_EQ(streetListRequests().back()["decoded"]["begin"], "1");
    EXPECT_EQ(list->goodsArray().size(), 20u);

    // The next goods request is held by the backend until it is released.
    const int64_t held = fault({ { "hold", true } });
    pullUp(list->goodsTableView());
    std::weak_ptr<QHStreetListVC> closed = list;
    // The test drops its own reference before the pop, so once the navigation controller lets go,
    // nothing keeps the list alive.
    list.reset();
    streetNavigation()->popViewControllerAnimated(false);
    ASSERT_TRUE(awaitStreet(street, 2));
    EXPECT_TRUE(runUntil([&] { return closed.expired(); }));
    // The held page comes back now, to nobody.
    const std::size_t answered = streetListRequests().size();
    releaseHeld(held);
    ASSERT_TRUE(runUntil([&] { return streetListRequests().size() > answered; }));
    ASSERT_TRUE(fieldlark::test::runUntilQuiet());
}

// A scripted catalogue: a category without kinds is a banner alone, seven kinds fill three rows of
// tiles, the sixth category has no placeholder banner, and a cell the table reuses for a category
// with fewer kinds keeps only that category's tiles.
TEST_F(StreetTabTest, AScriptedCatalogueLaysOutEachCategoryAndReusedCellsKeepNoStaleTiles)
{
    const auto street = openStreet();
    ASSERT_TRUE(street);
    // Builds count kinds named kind 0, kind 1 and so on, with category ids 1, 2 and the index.
    // Kind 1 loses cid2s and gets a null cid3s.
    const auto kinds = [](int count) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < count; ++i)
            list.push_back({ { "name", "kind " + std::to_string(i) }, { "iconUrl", "" }, { "cid1s", "1" },
                { "cid2s", "2" }, { "cid3s", std::to_string(i) } });
        // The second kind lacks one of its ids and has another null.
        if (count > 1) {
            list[1].erase("cid2s");
            list[1]["cid3s"] = nullptr;
        }
        return list;
    };
    // Row 0 needs three rows of tiles and row 1 has no kinds. Rows 4 and 5, with five kinds then
    // two, let a reused cell shrink.
    const int counts[] = { 7, -1, 5, 2, 5, 2, 2 }; // -1: `children` null
    nlohmann::json data = nlohmann::json::array();
    for (size_t i = 0; i < std::size(counts); ++i)
        data.push_back({ { "name", "category " + std::to_string(i) }, { "iconUrl", "" },
            { "children", counts[i] < 0 ? nlohmann::json() : kinds(counts[i]) } });
    EXPECT_TRUE(control("POST", "/control/faults",
        { { "path", "/pzt/getCategoryQhStreet" }, { "times", 1 }, { "envelope", { { "code", 0 }, { "data", data } } } })
                    .value("ok", false));
    street->loadStreetRequest();
    // The scripted reload is the street's second finished request.
    ASSERT_TRUE(awaitStreet(street, 2));
    ASSERT_EQ(street->streetArray().size(), std::size(counts));

    const platform::CGFloat width = platform::UIScreen::mainScreen().bounds().size.width;
    const platform::CGFloat banner = (width - 10) * 0.22580644;
    const platform::CGFloat tileHeight = (width - 20) / 3 * 96 / 100;
    // The tile counts each cell has shown, to see one cell go from five tiles to two.
    std::map<const QHStreetCell*, std::vector<size_t>> shownBy;
    for (size_t row = 0; row < std::size(counts); ++row) {
        SCOPED_TRACE(row);
        // A null children list counts as no kinds.
        const size_t count = counts[row] < 0 ? 0 : static_cast<size_t>(counts[row]);
        const auto cell = streetRow(street, static_cast<long>(row));
        ASSERT_TRUE(cell);
        EXPECT_NEAR(cell->frame().size.height, banner + 10 + std::ceil(count / 3.0) * (tileHeight + 5), 0.01);
        size_t tiles = 0;
        platform::CGFloat lowest = 0;
        // Tiles are counted among all subviews rather than by tag lookup, so a stale tile left
        // from an earlier use of the cell would raise the count.
        for (const auto& view : cell->contentView()->subviews())
            if (view->tag() >= 100) {
                ++tiles;
                lowest = std::max(lowest, view->frame().origin.y);
            }
        EXPECT_EQ(tiles, count);
        if (count == 7) {
            // The lowest of seven tiles starts at banner + 5 + 5 + 2 × (tile + 5). On a 320-point
            // screen that is 70 + 10 + 202 = 282.
            EXPECT_NEAR(lowest, banner + 5 + 5 + 2 * (tileHeight + 5), 0.01) << "the seventh tile starts a third row";
        }
        // Only the first five categories get a placeholder name.
        EXPECT_EQ(street->streetArray()[row]->placeholderImageName().has_value(), row < 5);
        shownBy[cell.get()].push_back(count);
    }
    // Looks for any cell that showed five tiles and then two in consecutive uses.
    bool fiveThenTwo = false;
    for (const auto& [cell, shown] : shownBy)
        for (size_t i = 0; i + 1 < shown.size(); ++i)
            fiveThenTwo = fiveThenTwo || (shown[i] == 5 && shown[i + 1] == 2);
    EXPECT_TRUE(fiveThenTwo) << "a cell that showed five tiles was reused for two";

    // The kind without its ids asks for its goods with empty ones.
    const auto cell = streetRow(street, 3);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(driver->tap(cell->contentView()->viewWithTag(101))) << driver->lastError();
    const auto list = std::dynamic_pointer_cast<QHStreetListVC>(streetNavigation()->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "kind 1");
    ASSERT_TRUE(awaitGoods(list, 1));
    const auto sent = streetListRequests().back()["decoded"];
    EXPECT_EQ(sent["cid1"], "1");
    EXPECT_EQ(sent["cid2"], "");
    EXPECT_EQ(sent["cid3"], "");
}

// A kind of ten goods ends its paging with the first further page; seven goods make four rows,
// the last with its right tile hidden.
TEST_F(StreetTabTest, ShortKindsEndTheirPagingAndAnOddGoodHasHalfARow)
{
    const auto street = openStreet();
    ASSERT_TRUE(street);
    // Row 4's first kind has exactly ten goods in the demo data.
    const auto babies = streetRow(street, 4);
    ASSERT_TRUE(babies);
    ASSERT_TRUE(driver->tap(babies->contentView()->viewWithTag(100))) << driver->lastError();
    const auto list = std::dynamic_pointer_cast<QHStreetListVC>(streetNavigation()->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "奶粉");
    ASSERT_TRUE(awaitGoods(list, 1));
    EXPECT_EQ(list->goodsArray().size(), 10u);
    // Ten goods fill a page, so the footer stays until the next page comes back empty.
    EXPECT_FALSE(platform::UIScrollViewMJRefresh::isFooterHidden(list->goodsTableView()));
    pullUp(list->goodsTableView());
    ASSERT_TRUE(awaitGoods(list, 2));
    EXPECT_EQ(list->goodsArray().size(), 10u);
    EXPECT_TRUE(platform::UIScrollViewMJRefresh::isFooterHidden(list->goodsTableView()));

    // Seven scripted goods answer a pull-down. Two tiles to a row makes four rows, the last one
    // half full.
    nlohmann::json goods = nlohmann::json::array();
    for (int i = 0; i < 7; ++i)
        goods.push_back({ { "wareId", i }, { "wareName", "good " + std::to_string(i) }, { "image", "" },
            { "url", "http://127.0.0.1/item/" + std::to_string(i) }, { "qhPrice", 9.9 }, { "mPrice", 19.9 } });
    EXPECT_TRUE(control("POST", "/control/faults",
        { { "path", "/pzt/getQhStreetList" }, { "times", 1 }, { "envelope", { { "code", 0 }, { "data", goods } } } })
                    .value("ok", false));
    list->goodsTableView()->setContentOffset({ 0, 0 });
    ASSERT_TRUE(driver->swipe(list->goodsTableView(), 0, 200));
    ASSERT_TRUE(awaitGoods(list, 3));
    ASSERT_EQ(list->goodsArray().size(), 7u);
    const auto table = list->goodsTableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 4);
    const auto path = platform::NSIndexPath::indexPathForRow(3, 0);
    // The last row is scrolled into view so its cell can be read.
    table->scrollToRowAtIndexPath(path, platform::UITableViewScrollPositionBottom, false);
    driver->settle();
    const auto last = std::dynamic_pointer_cast<StreetGoodsCell>(table->cellForRowAtIndexPath(path));
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->leftGoodsView()->isHidden());
    EXPECT_EQ(last->leftGoodsView()->nameLab()->text(), "good 6");
    EXPECT_TRUE(last->rightGoodsView()->isHidden());
}

// Table: the goods tile's price and badge, one tile refilled from case to case, so the badge is
// resized and right-aligned at x 145 whatever it showed before.
TEST(GoodsViewTest, PriceAndDiscountBadge)
{
    // One tile at x 5 with width 150, refilled by every case.
    const auto tile = GoodsView::create({ 5, 5, 150, 200 });
    const struct {
        float price;
        float market;
        const char* priceText;
        const char* badge; // nullptr: hidden
    } cases[] = {
        { 19.9f, 0, "￥ 19.90", nullptr },
        { 75, 100, "￥ 75.00", "7.5折" },
        { 99.5f, 100, "￥ 99.50", "优惠" },
        { 76.5f, 100, "￥ 76.50", "7.7折" },
        { 70, 100, "￥ 70.00", "7折" },
        { 120, 100, "￥ 120.00", "优惠" },
        { 0, 100, "￥ 0.00", "0折" },
        { 59.9f, 79.9f, "￥ 59.90", nullptr },
    };
    // 75 of 100 gives 7.5折, and 76.5 gives 7.7折 (7.65 rounded to one place). 70 gives 7折 with no
    // decimal, and 0 gives 0折. Prices of 99.5 and 120 against 100 show 优惠, and a market price of 0
    // hides the badge. The last case shows a badge whose text is not checked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.priceText);
        auto good = StreetItem::create();
        // A name with format sequences, which must come back unchanged.
        good->setWareName(std::string("%@ 东北大米 %n"));
        good->setQhPrice(c.price);
        good->setMPrice(c.market);
        tile->setGoodsDataWithModel(good);
        EXPECT_EQ(tile->priceLab()->text(), c.priceText);
        EXPECT_EQ(tile->nameLab()->text(), "%@ 东北大米 %n");
        const auto badge = tile->disView();
        // Only a case with no badge text and no market price expects a hidden badge.
        if (!c.badge && c.market == 0) {
            EXPECT_TRUE(badge->isHidden());
            continue;
        }
        EXPECT_FALSE(badge->isHidden());
        if (c.badge) {
            EXPECT_EQ(badge->discountLab()->text(), c.badge);
        }
        // Whatever the previous case showed, the badge keeps its right edge at 145, a height of 16
        // and its top at 177.25.
        EXPECT_DOUBLE_EQ(platform::CGRectGetMaxX(badge->frame()), 145);
        EXPECT_DOUBLE_EQ(badge->frame().size.height, 16);
        EXPECT_DOUBLE_EQ(badge->frame().origin.y, 177.25);
    }
}

// Table: the catalogue reply read into categories.
TEST(StreetCategoriesTest, CategoriesOfAReply)
{
    // Five placeholder names for seven categories.
    const std::vector<std::string> placeholders
        = { "street_love", "street_live", "street_farm", "street_clothes", "street_children" };
    const nlohmann::json kind
        = { { "name", "山货特产" }, { "iconUrl", "" }, { "cid1s", "1" }, { "cid2s", "2" }, { "cid3s", "3" } };
    nlohmann::json data = nlohmann::json::array();
    for (int i = 0; i < 7; ++i)
        data.push_back({ { "name", "c" + std::to_string(i) },
            { "children", i == 2 ? nlohmann::json() : nlohmann::json::array({ kind }) } });
    // A number and a string among the categories, both skipped.
    data.push_back(5);
    data.push_back("x");
    const auto categories = QHStreetVC::categoriesOfReply({ { "code", 0 }, { "data", data } }, placeholders);
    ASSERT_EQ(categories.size(), 7u) << "elements that are not objects are skipped";
    for (size_t i = 0; i < categories.size(); ++i) {
        SCOPED_TRACE(i);
        // Categories beyond the fifth get no placeholder.
        EXPECT_EQ(categories[i]->placeholderImageName(),
            i < 5 ? std::optional<std::string>(placeholders[i]) : std::nullopt);
        EXPECT_EQ(categories[i]->streetKindArray().size(), i == 2 ? 0u : 1u);
    }
    // A data field that is not an array, or no data field at all, gives no categories.
    EXPECT_TRUE(QHStreetVC::categoriesOfReply({ { "code", 0 }, { "data", "none" } }, placeholders).empty());
    EXPECT_TRUE(QHStreetVC::categoriesOfReply({ { "code", 0 } }, placeholders).empty());
    // No kinds gives the banner plus 10; seven kinds add three tile rows, each of tile height plus
    // 5.
    EXPECT_EQ(QHStreetCell::heightForKinds(0), QHStreetCell::bannerHeight() + 10);
    EXPECT_EQ(QHStreetCell::heightForKinds(7),
        QHStreetCell::bannerHeight() + 10 + 3 * (QHStreetCell::tileHeight() + 5));
    // Rows 0 to 3 report click ids and row 4 has none, matching the earlier tap on row 4 that
    // added no click.
    const std::optional<std::string> clickIds[] = { "QHcountry_i_201507214|16", "QHcountry_i_201507214|17",
        "QHcountry_i_201507214|18", "QHcountry_i_201507214|19", std::nullopt };
    for (long row = 0; row < 5; ++row)
        EXPECT_EQ(QHStreetVC::clickIdForRow(row), clickIds[row]) << row;
}

} // namespace
