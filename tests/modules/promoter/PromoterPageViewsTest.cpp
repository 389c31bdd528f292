// The page views of the customers screens, the product street and the hot goods and activity
// lists: each appearance of a screen, its first included, hands the analytics library the
// screen's page and the page it is reached from.

#include "tests/modules/promoter/PromoterListsPhone.h"

#include "Common/widgets/QHSliderTabController.h"
#include "modules/promoter/clients/ClientDetailVC.h"
#include "modules/promoter/lists/ActListTableVC.h"
#include "modules/promoter/lists/HotListCell.h"
#include "modules/promoter/lists/HotListTableVC.h"
#include "modules/promoter/street/QHStreetCell.h"
#include "modules/promoter/street/QHStreetListVC.h"
#include "modules/promoter/street/QHStreetVC.h"
#include "modules/promoter/web/PublicWebViewVC.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"

namespace {

using fieldlark::test::finishedRequests;
using fieldlark::test::PromoterListsTest;

using PromoterPageView = std::pair<std::string, std::string>;

// Walks the promoter screens by taps and pops on top of the base fixture's list helpers, and
// compares the page views each step adds to the home page's record.
class PromoterPageViewsTest : public PromoterListsTest {
protected:
    // The page views since `from`, the home page's own left out.
    static std::vector<PromoterPageView> viewsSince(size_t from)
    {
        // Starts at index `from` of the whole record: a step takes the record's size before it
        // acts, so only what that step added is looked at. For example, with `from` 3 and five
        // entries, entries 3 and 4 are checked. Entries whose page is "home" are dropped, so a
        // step back to the home page expects an empty list.
        std::vector<PromoterPageView> views;
        const auto all = fieldlark::test::homePageViews();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].current != "home")
                views.emplace_back(all[i].current, all[i].previous);
        return views;
    }

    void tapTab(const char* name)
    {
        // The tap must succeed, but the settle after it is not asserted; the step's expected views
        // show whether the tab appeared.
        ASSERT_TRUE(driver->tapText(name)) << driver->lastError();
        driver->settle();
    }

    // Waits for a slider's activity tab to have its answer.
    void awaitActivities(long tab, long replies)
    {
        // The slider must be the screen on top. `tab` indexes its items, and `at` throws if the
        // slider has fewer. `replies` is the count of finished requests the tab's list must reach.
        const auto slider = std::dynamic_pointer_cast<QHSliderTabController>(top());
        ASSERT_TRUE(slider);
        const auto list
            = std::dynamic_pointer_cast<ActListTableVC>(slider->items().at(static_cast<size_t>(tab))->controller);
        ASSERT_TRUE(list);
        ASSERT_TRUE(
            awaitReplies([&] { return finishedRequests(*list) >= replies; }, list->vcNetManger(), list->view()));
    }

    void pop()
    {
        // Pops without animation, so that once the driver settles, the screen beneath has appeared
        // again and sent its view.
        navigation->popViewControllerAnimated(false);
        driver->settle();
    }
};

TEST_F(PromoterPageViewsTest, EachAppearanceSendsItsPageView)
{
    // Declared outside the steps because "a kind's goods" and "back on the street" use the street
    // screen that "the street" pushes.
    std::shared_ptr<QHStreetVC> street;
    // Each step has a name for the failure trace, an action, and the views it must add, oldest
    // first. The steps run in order, each on the screen the one before it left.
    const struct {
        const char* name;
        std::function<void()> act;
        std::vector<PromoterPageView> views;
    } steps[] = {
        { "customers", [&] { ASSERT_TRUE(openCustomers()); }, { { "kehu1", "home" } } },
        { "tips",
            [&] {
                // The tips screen opens from the customers screen's right bar item, which is
                // tapped through its custom view.
                const auto item = top()->navigationItem()->rightBarButtonItem();
                ASSERT_TRUE(item && item->customView());
                ASSERT_TRUE(driver->tap(item->customView())) << driver->lastError();
                driver->settle();
            },
            { { "kehu2", "kehu1" } } },
        { "back from the tips", [&] { pop(); }, { { "kehu1", "home" } } },
        { "a period's customers",
            [&] {
                ASSERT_TRUE(driver->tapText("本月新增客户（个）")) << driver->lastError();
                const auto detail = std::dynamic_pointer_cast<ClientDetailVC>(top());
                ASSERT_TRUE(detail);
                // The period's list is paged, so the step waits until no page request is left and
                // its progress view has faded.
                ASSERT_TRUE(awaitReplies([&] { return detail->pager().pendingPages() == 0; }, detail->vcNetManger(),
                    detail->view()));
            },
            { { "kehu3", "kehu1" } } },
        { "back from the customers", [&] { pop(); }, { { "kehu1", "home" } } },
        { "home", [&] { backHome(); }, {} },

        { "hot goods",
            [&] {
                // The section's "更多" button is its subview button with tag 0.
                ASSERT_TRUE(driver->tap(moreButtonIn(home->todayHotView()))) << driver->lastError();
                driver->settle();
            },
            { { "remai1", "home" } } },
        { "residents' favourites", [&] { tapTab("村民最爱"); }, { { "remai2", "home" } } },
        { "a favourite's page",
            [&] {
                const auto slider = std::dynamic_pointer_cast<QHSliderTabController>(top());
                ASSERT_TRUE(slider);
                const auto list = std::dynamic_pointer_cast<HotListTableVC>(slider->items().at(1)->controller);
                const auto cell = std::dynamic_pointer_cast<HotListCell>(
                    list->tableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(0, 0)));
                ASSERT_TRUE(cell);
                ASSERT_TRUE(driver->tap(cell->leftButton())) << driver->lastError();
                driver->settle();
                // The empty expectation means the web page adds no entry other than "home".
                // Popping it brings back the favourites tab, which sends its own view again.
                ASSERT_TRUE(std::dynamic_pointer_cast<PublicWebViewVC>(top()));
            },
            {} },
        { "back to the favourites", [&] { pop(); }, { { "remai2", "home" } } },
        { "today's offers again", [&] { tapTab("今日特卖"); }, { { "remai1", "home" } } },
        { "home again", [&] { backHome(); }, {} },

        { "activities",
            [&] {
                // Scrolls the home list so the promotion section is on screen before its button is
                // tapped.
                home->homeTableView()->setContentOffset({ 0, 400 });
                driver->settle();
                ASSERT_TRUE(driver->tap(moreButtonIn(home->promotionView()))) << driver->lastError();
                awaitActivities(0, 1);
            },
            { { "huodong1", "home" } } },
        { "brands",
            [&] {
                tapTab("品牌");
                awaitActivities(1, 1);
            },
            { { "huodong2", "home" } } },
        { "offers again", [&] { tapTab("特价"); }, { { "huodong1", "home" } } },
        { "home once more", [&] { backHome(); }, {} },

        { "the street",
            [&] {
                // Pushed directly rather than by a tap, and still expected to report "home" as the
                // page it is reached from.
                street = QHStreetVC::create();
                navigation->pushViewController(street, false);
                ASSERT_TRUE(awaitReplies([&] { return finishedRequests(*street) >= 1; }, street->vcNetManger(),
                    street->view()));
            },
            { { "qihuaijie1", "home" } } },
        { "a kind's goods",
            [&] {
                const auto cell = std::dynamic_pointer_cast<QHStreetCell>(
                    street->streetTableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(0, 0)));
                ASSERT_TRUE(cell);
                // The cell's target is the view tagged 100 in its content view.
                ASSERT_TRUE(driver->tap(cell->contentView()->viewWithTag(100))) << driver->lastError();
                const auto goods = std::dynamic_pointer_cast<QHStreetListVC>(top());
                ASSERT_TRUE(goods);
                ASSERT_TRUE(
                    awaitReplies([&] { return finishedRequests(*goods) >= 1; }, goods->vcNetManger(), goods->view()));
            },
            { { "qihuaijie2", "qihuaijie1" } } },
        { "back on the street",
            [&] {
                pop();
                // The street asks again when it comes back, so the step waits for its second
                // finished request.
                ASSERT_TRUE(awaitReplies([&] { return finishedRequests(*street) >= 2; }, street->vcNetManger(),
                    street->view()));
            },
            { { "qihuaijie1", "home" } } },
    };
    // An ASSERT inside an action only leaves that lambda. The loop checks HasFatalFailure so that
    // it stops before later steps run on a screen that never opened.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const size_t before = fieldlark::test::homePageViews().size();
        step.act();
        if (HasFatalFailure())
            return;
        EXPECT_EQ(viewsSince(before), step.views);
    }
}

} // namespace
