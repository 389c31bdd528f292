// The hot goods list and the activity list that the home page's two "更多" buttons open, each as
// the two tabs of a slider, against fieldlark-backend's demo data: their rows, their taps, the
// activity list's loads and failed reloads, and their page views.

#include "tests/modules/promoter/PromoterListsPhone.h"

#include "Common/CFunction.h"
#include "Common/models/HotModel.h"
#include "Common/models/PromotionModel.h"
#include "Common/models/ShareModel.h"
#include "Common/widgets/QHSliderTabController.h"
#include "modules/promoter/lists/ActListCell.h"
#include "modules/promoter/lists/ActListTableVC.h"
#include "modules/promoter/lists/HotListCell.h"
#include "modules/promoter/lists/HotListTableVC.h"
#include "modules/promoter/web/PublicWebViewVC.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/libs/MJRefreshFooterView.h"
#include "platform/libs/UIScrollViewMJRefresh.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITableView.h"

namespace {

using fieldlark::test::finishedRequests;
using fieldlark::test::homePageViews;
using fieldlark::test::PromoterListsTest;

class HotActListTest : public PromoterListsTest {
protected:
    std::shared_ptr<QHSliderTabController> openHotGoods()
    {
        EXPECT_TRUE(driver->tap(moreButtonIn(home->todayHotView()))) << driver->lastError();
        driver->settle();
        return std::dynamic_pointer_cast<QHSliderTabController>(top());
    }

    // Opens "活动专区" and waits for its first tab's load.
    std::shared_ptr<QHSliderTabController> openActivities()
    {
        home->homeTableView()->setContentOffset({ 0, 400 });
        driver->settle();
        EXPECT_TRUE(driver->tap(moreButtonIn(home->promotionView()))) << driver->lastError();
        const auto slider = std::dynamic_pointer_cast<QHSliderTabController>(top());
        if (slider) {
            EXPECT_TRUE(waitForLoads(activityTab(slider, 0), 1));
        }
        return slider;
    }

    static std::shared_ptr<ActListTableVC> activityTab(const std::shared_ptr<QHSliderTabController>& slider,
        size_t index)
    {
        return std::dynamic_pointer_cast<ActListTableVC>(slider->items().at(index)->controller);
    }

    static std::shared_ptr<HotListTableVC> hotTab(const std::shared_ptr<QHSliderTabController>& slider, size_t index)
    {
        return std::dynamic_pointer_cast<HotListTableVC>(slider->items().at(index)->controller);
    }

    // Waits until the list has had `total` replies, their work has run and its progress view has
    // gone (a tap on it would cancel rather than reach the rows).
    bool waitForLoads(const std::shared_ptr<ActListTableVC>& list, long total)
    {
        if (!list)
            return false;
        return awaitReplies([&] { return finishedRequests(*list) >= total; }, list->vcNetManger(), list->view());
    }

    static std::vector<std::string> activityNames(const std::shared_ptr<ActListTableVC>& list)
    {
        std::vector<std::string> names;
        for (const auto& entry : list->dataArray())
            names.push_back(entry->promotionName().value_or("(none)"));
        return names;
    }

    std::shared_ptr<HotListCell> hotRow(const std::shared_ptr<HotListTableVC>& list, long row)
    {
        const auto table = list->tableView();
        table->scrollToRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, 0),
            platform::UITableViewScrollPositionTop, false);
        driver->settle();
        return std::dynamic_pointer_cast<HotListCell>(
            table->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, 0)));
    }

    static bool sawPageView(const std::string& page)
    {
        for (const auto& view : homePageViews())
            if (view.current == page && view.previous == "home")
                return true;
        return false;
    }
};

TEST_F(HotActListTest, HotGoodsShowTwoToARowAndOpenTheirPagesWithTheShareRecord)
{
    const auto slider = openHotGoods();
    ASSERT_TRUE(slider);
    const auto hot = hotTab(slider, 0);
    ASSERT_TRUE(hot && hot->isViewLoaded());
    const auto table = hot->tableView();
    ASSERT_EQ(hot->dataArray()->size(), 10u);
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);

    const auto first = hotRow(hot, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->leftLabel()->text(), "金龙鱼 优质东北大米 10kg");
    EXPECT_EQ(first->leftPriceLabel()->text(), "￥59.90");
    EXPECT_EQ(first->leftDiscontLabel()->text(), CFunction::showDiscontWith(59.9f, 79.9f));
    EXPECT_EQ(first->rightLabel()->text(), "鲁花 5S压榨一级花生油 5L");
    EXPECT_EQ(first->rightPriceLabel()->text(), "￥129.90");
    EXPECT_FALSE(first->rightView()->isHidden());

    // The right good of the first row: its page, with the share record and its click.
    const auto good = (*hot->dataArray())[1];
    ASSERT_TRUE(driver->tap(first->rightButton())) << driver->lastError();
    const auto page = std::dynamic_pointer_cast<PublicWebViewVC>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->urlString(), good->linkUrl());
    EXPECT_TRUE(page->isShowShareBtn());
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
    ASSERT_TRUE(page->shareModel());
    EXPECT_EQ(page->shareModel()->shareTitle(), "热卖商品");
    // The page, once set up, adds the promoter's id to the link and fits the row's picture into
    // the 60 × 60 share image.
    const auto tgid = platform::NSUserDefaults::standardUserDefaults()->stringForKey("tgid");
    EXPECT_EQ(page->shareModel()->shareLinkUrl(), good->linkUrl().value_or("") + "?tgId=" + tgid.value_or("(none)"));
    EXPECT_EQ(page->shareModel()->shareDescription(), good->wareName());
    EXPECT_EQ(page->shareModel()->shareImgUrl(), good->imageUrl());
    ASSERT_TRUE(page->shareModel()->shareImg()) << "the picture the row shows, scaled";
    EXPECT_EQ(page->shareModel()->shareImg()->size().width, 60);
    EXPECT_EQ(page->shareModel()->shareImg()->size().height, 60);
    ASSERT_TRUE(lastClick());
    EXPECT_EQ(lastClick()->id, "QHcountry_i_201507214|12");
    EXPECT_EQ(lastClick()->curPage, "remai1");
    EXPECT_EQ(lastClick()->toPage, good->linkUrl().value_or(""));
    navigation->popViewControllerAnimated(false);
    driver->settle();
    ASSERT_EQ(top(), slider);

    // The fifth good has no page: its tap does nothing at all.
    const auto third = hotRow(hot, 2);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->leftLabel()->text(), "得力 学生文具套装");
    const auto clicks = clickCount();
    ASSERT_TRUE(driver->tap(third->leftButton())) << driver->lastError();
    EXPECT_EQ(top(), slider);
    EXPECT_EQ(clickCount(), clicks);

    // The residents' favourites: six goods, three rows, their own page view and click.
    ASSERT_TRUE(driver->tapText("村民最爱")) << driver->lastError();
    driver->settle();
    const auto favourites = hotTab(slider, 1);
    ASSERT_TRUE(favourites && favourites->isViewLoaded());
    EXPECT_EQ(favourites->tableView()->numberOfRowsInSection(0), 3);
    // Each showing of a tab sends the tab's page view.
    ASSERT_TRUE(driver->tapText("今日特卖")) << driver->lastError();
    driver->settle();
    EXPECT_TRUE(sawPageView("remai1"));
    ASSERT_TRUE(driver->tapText("村民最爱")) << driver->lastError();
    driver->settle();
    EXPECT_TRUE(sawPageView("remai2"));
    const auto favourite = hotRow(favourites, 0);
    ASSERT_TRUE(favourite);
    EXPECT_EQ(favourite->leftPriceLabel()->text(), "￥145.00");
    ASSERT_TRUE(driver->tap(favourite->leftButton())) << driver->lastError();
    ASSERT_TRUE(std::dynamic_pointer_cast<PublicWebViewVC>(top()));
    EXPECT_EQ(lastClick()->id, "QHcountry_i_201507214|13");
    EXPECT_EQ(lastClick()->curPage, "remai2");
}

// The list lives on the home page's own list: an odd number of goods hides the last right half,
// and a list the home page shortened meanwhile is read within its size.
TEST_F(HotActListTest, HotListRowsFollowTheHomePagesList)
{
    const auto slider = openHotGoods();
    ASSERT_TRUE(slider);
    const auto hot = hotTab(slider, 0);
    ASSERT_TRUE(hot);
    const struct {
        size_t goods;
        long rows;
        bool lastRightHidden;
    } cases[] = { { 5, 3, true }, { 4, 2, false }, { 1, 1, true }, { 0, 0, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.goods);
        hot->dataArray()->resize(c.goods);
        hot->tableView()->reloadData();
        driver->settle();
        ASSERT_EQ(hot->tableView()->numberOfRowsInSection(0), c.rows);
        if (c.rows == 0)
            continue;
        const auto last = hotRow(hot, c.rows - 1);
        ASSERT_TRUE(last);
        EXPECT_FALSE(last->leftView()->isHidden());
        EXPECT_EQ(last->rightView()->isHidden(), c.lastRightHidden);
    }
    // A tap reported for a good that is no longer in the list does nothing.
    const auto clicks = clickCount();
    hot->didSelectItemByIndex(7);
    hot->didSelectItemByIndex(-1);
    EXPECT_EQ(top(), slider);
    EXPECT_EQ(clickCount(), clicks);
}

TEST_F(HotActListTest, ActivityListsLoadTheirSlotsAndOpenTheirPages)
{
    const auto slider = openActivities();
    ASSERT_TRUE(slider);
    const auto offers = activityTab(slider, 0);
    ASSERT_TRUE(offers);
    auto logged = loggedRequests("/pzt/getActivities");
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back()["decoded"]["slotIds"], "17,18,19,20,21,22,23,24,25,26");
    const std::vector<std::string> offerNames
        = { "年货节 满199减100", "农资节 化肥直降", "粮油特价 第二件半价", "厨房电器 限时抢", "洗护用品 买一送一",
              "童装 换季清仓", "零食大礼包 39元", "农具 五金 工具节", "摩托车配件 直降" };
    EXPECT_EQ(activityNames(offers), offerNames) << "slot 26 has no size; slot 25 shows its first material";
    EXPECT_EQ(offers->tableView()->numberOfRowsInSection(0), 9);
    const auto firstCell = std::dynamic_pointer_cast<ActListCell>(
        offers->tableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(firstCell);
    EXPECT_EQ(firstCell->nameLabel()->text(), "年货节 满199减100");

    ASSERT_TRUE(driver->selectTableRow(offers->tableView(), platform::NSIndexPath::indexPathForRow(0, 0)))
        << driver->lastError();
    const auto page = std::dynamic_pointer_cast<PublicWebViewVC>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->urlString(), offers->dataArray()[0]->clickUrl());
    EXPECT_FALSE(page->isShowShareBtn());
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
    ASSERT_TRUE(lastClick());
    EXPECT_EQ(lastClick()->id, "QHcountry_i_201507214|14");
    EXPECT_EQ(lastClick()->curPage, "huodong1");
    EXPECT_EQ(lastClick()->toPage, offers->dataArray()[0]->clickUrl().value_or(""));
    navigation->popViewControllerAnimated(false);
    driver->settle();

    // "品牌" loads when first shown: slot 14 has no material, slot 16's has no page.
    ASSERT_TRUE(driver->tapText("品牌")) << driver->lastError();
    const auto brands = activityTab(slider, 1);
    ASSERT_TRUE(waitForLoads(brands, 1));
    logged = loggedRequests("/pzt/getActivities");
    EXPECT_EQ(logged.back()["decoded"]["slotIds"], "7,8,9,10,11,12,13,14,15,16");
    ASSERT_EQ(brands->dataArray().size(), 9u);
    EXPECT_EQ(brands->dataArray().back()->promotionName(), "心相印 品牌日");
    // Each showing of a tab sends its page view.
    ASSERT_TRUE(driver->tapText("特价")) << driver->lastError();
    driver->settle();
    EXPECT_TRUE(sawPageView("huodong1"));
    ASSERT_TRUE(driver->tapText("品牌")) << driver->lastError();
    driver->settle();
    EXPECT_TRUE(sawPageView("huodong2"));
    const auto clicks = clickCount();
    const long last = static_cast<long>(brands->dataArray().size()) - 1;
    brands->tableView()->scrollToRowAtIndexPath(platform::NSIndexPath::indexPathForRow(last, 0),
        platform::UITableViewScrollPositionBottom, false);
    driver->settle();
    ASSERT_TRUE(driver->selectTableRow(brands->tableView(), platform::NSIndexPath::indexPathForRow(last, 0)))
        << driver->lastError();
    EXPECT_TRUE(driver->findViewByText("链接有误"));
    EXPECT_EQ(top(), slider);
    EXPECT_EQ(clickCount(), clicks);
}

// A pull-down ends its indicator at once while the progress view covers the list until the reply;
// a reload that fails keeps the rows and says so, a successful one replaces them.
TEST_F(HotActListTest, ActivityReloadsKeepTheRowsWhenTheyFail)
{
    const auto slider = openActivities();
    ASSERT_TRUE(slider);
    const auto offers = activityTab(slider, 0);
    ASSERT_EQ(offers->dataArray().size(), 9u);
    const auto table = offers->tableView();
    const struct {
        const char* name;
        nlohmann::json fault;
    } cases[] = {
        { "refusal",
            { { "envelope", { { "code", 5000 }, { "msg", "系统繁忙" }, { "data", nlohmann::json::array() } } } } },
        { "HTML", { { "body", "<html>busy</html>" }, { "contentType", "text/html" } } },
        { "drop", { { "drop", true } } },
        { "null code", { { "envelope", { { "code", nullptr }, { "data", nlohmann::json::array() } } } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        driver->advance(3);
        ASSERT_FALSE(driver->findViewByText("加载失败"));
        auto fault = c.fault;
        fault["hold"] = true;
        const int64_t held = script("getActivities", fault);
        const long before = finishedRequests(*offers);
        pullDown(table);
        EXPECT_FALSE(platform::UIScrollViewMJRefresh::isHeaderRefreshing(table)) << "ended without waiting";
        ASSERT_TRUE(runUntil([&] { return platform::MBProgressHUD::HUDForView(offers->view()) != nullptr; }));
        EXPECT_EQ(finishedRequests(*offers), before) << "the progress view waits for the reply";
        releaseHeld(held);
        // The notice fades by itself: it is looked for as soon as the reply has been handled.
        ASSERT_TRUE(runUntil([&] { return finishedRequests(*offers) > before; }));
        EXPECT_TRUE(driver->findViewByText("加载失败"));
        ASSERT_TRUE(waitForLoads(offers, before + 1));
        EXPECT_EQ(offers->dataArray().size(), 9u);
        EXPECT_EQ(table->numberOfRowsInSection(0), 9);
    }

    // A success whose `data` is not an array empties the list, without a message.
    driver->advance(3);
    script("getActivities", { { "envelope", { { "code", 0 }, { "data", "none" } } } });
    long before = finishedRequests(*offers);
    pullDown(table);
    ASSERT_TRUE(waitForLoads(offers, before + 1));
    EXPECT_TRUE(offers->dataArray().empty());
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(driver->findViewByText("加载失败"));

    // The demo data again.
    before = finishedRequests(*offers);
    pullDown(table);
    ASSERT_TRUE(waitForLoads(offers, before + 1));
    EXPECT_EQ(table->numberOfRowsInSection(0), 9);
}

// Table: the slots of a reply. Only objects with a size and a first material that makes a model
// count; the names are data, shown as they are.
TEST(ActListEntriesTest, SlotsOfAReply)
{
    const nlohmann::json material = { { "id", "1" }, { "name", "%@ %n 特价" }, { "url", "http://127.0.0.1/a.png" },
        { "clickUrl", "http://127.0.0.1/a.html" } };
    const struct {
        const char* name;
        nlohmann::json reply;
        size_t entries;
    } cases[] = {
        { "one slot",
            { { "code", 0 }, { "data", { { { "width", 310 }, { "height", 176 }, { "materials", { material } } } } } },
            1 },
        { "texts as sizes",
            { { "code", 0 },
                { "data", { { { "width", "310" }, { "height", "176" }, { "materials", { material, material } } } } } },
            1 },
        { "width 0",
            { { "code", 0 }, { "data", { { { "width", 0 }, { "height", 176 }, { "materials", { material } } } } } },
            0 },
        { "height \"0\"",
            { { "code", 0 }, { "data", { { { "width", 310 }, { "height", "0" }, { "materials", { material } } } } } },
            0 },
        { "no size", { { "code", 0 }, { "data", { { { "materials", { material } } } } } }, 1 },
        { "no materials", { { "code", 0 }, { "data", { { { "width", 310 }, { "height", 176 } } } } }, 0 },
        { "empty materials",
            { { "code", 0 },
                { "data", { { { "width", 310 }, { "height", 176 }, { "materials", nlohmann::json::array() } } } } },
            0 },
        { "material not an object",
            { { "code", 0 }, { "data", { { { "width", 310 }, { "height", 176 }, { "materials", { 7 } } } } } }, 0 },
        { "slot not an object", { { "code", 0 }, { "data", { 1, "x", nullptr } } }, 0 },
        { "data an object", { { "code", 0 }, { "data", { { "width", 310 } } } }, 0 },
        { "no data", { { "code", 0 } }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entries = ActListTableVC::entriesOfReply(c.reply);
        ASSERT_EQ(entries.size(), c.entries);
        if (!entries.empty()) {
            EXPECT_EQ(entries[0]->promotionName(), "%@ %n 特价");
        }
    }
}

// The list's names, slots and click ids by type; any type but 2 (hot goods) or 1 (activities)
// takes the other's.
TEST(HotActListNamesTest, TypesTakeTheirNames)
{
    const struct {
        long type;
        const char* hotPage;
        const char* hotClick;
        const char* actPage;
        const char* actClick;
        const char* slots;
    } cases[] = {
        { 1, "remai1", "QHcountry_i_201507214|12", "huodong1", "QHcountry_i_201507214|14",
            "17,18,19,20,21,22,23,24,25,26" },
        { 2, "remai2", "QHcountry_i_201507214|13", "huodong2", "QHcountry_i_201507214|15",
            "7,8,9,10,11,12,13,14,15,16" },
        { 3, "remai1", "QHcountry_i_201507214|12", "huodong2", "QHcountry_i_201507214|15",
            "7,8,9,10,11,12,13,14,15,16" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto hot = HotListTableVC::create(nullptr, c.type);
        EXPECT_EQ(hot->pageName(), c.hotPage);
        EXPECT_EQ(hot->clickId(), c.hotClick);
        const auto act = ActListTableVC::create(c.type);
        EXPECT_EQ(act->pageName(), c.actPage);
        EXPECT_EQ(act->clickId(), c.actClick);
        EXPECT_EQ(act->slotIds(), c.slots);
    }
}

// A list closed while its request runs is left alone by the reply.
TEST_F(HotActListTest, AnActivityListClosedWithARequestRunningIsNotTouched)
{
    const std::size_t answered = loggedRequests("/pzt/getActivities").size();
    const int64_t held = script("getActivities", { { "hold", true } });
    home->homeTableView()->setContentOffset({ 0, 400 });
    driver->settle();
    ASSERT_TRUE(driver->tap(moreButtonIn(home->promotionView()))) << driver->lastError();
    auto slider = std::dynamic_pointer_cast<QHSliderTabController>(top());
    ASSERT_TRUE(slider);
    std::weak_ptr<ActListTableVC> list = activityTab(slider, 0);
    ASSERT_TRUE(list.lock());
    EXPECT_EQ(finishedRequests(*list.lock()), 0);
    slider.reset();
    backHome();
    EXPECT_TRUE(runUntil([&] { return list.expired(); }));
    // The held reply comes back now, to nobody (the home page asked once more as it came back).
    releaseHeld(held);
    ASSERT_TRUE(runUntil([&] { return loggedRequests("/pzt/getActivities").size() >= answered + 2; }));
    ASSERT_TRUE(fieldlark::test::runUntilQuiet());
}

} // namespace
