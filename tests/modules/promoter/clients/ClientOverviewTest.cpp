// The customers overview that the home page's "我的客户" tile opens, against fieldlark-backend:
// its three counts counting up, their fonts and lines, the replies that change nothing, the
// selling tips behind "经验", and a reused row's count.

#include "tests/modules/promoter/PromoterListsPhone.h"

#include "Common/categories/UILabelNumberAnimation.h"
#include "modules/promoter/clients/ClientCell.h"
#include "modules/promoter/clients/ClientTableVC.h"
#include "modules/promoter/clients/ExperienceVC.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"

namespace {

using fieldlark::test::PromoterListsTest;

class ClientOverviewTest : public PromoterListsTest {
protected:
    // Returns the overview's cell at `index` in section 0, or null when the table hands back no
    // cell there or a cell of another class.
    static std::shared_ptr<ClientCell> row(const std::shared_ptr<ClientTableVC>& customers, long index)
    {
        return std::dynamic_pointer_cast<ClientCell>(
            customers->tableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(index, 0)));
    }
};

// The overview's title and its three rows checked against the back-end's demo figures, then the
// "经验" tips screen reached from the bar button.
TEST_F(ClientOverviewTest, TheThreeCountsCountUpToTheServicesFigures)
{
    const auto customers = openCustomers();
    ASSERT_TRUE(customers);
    EXPECT_EQ(customers->title(), "我的客户");
    EXPECT_TRUE(customers->hidesBottomBarWhenPushed());
    // The figures the back-end reports for the demo promoter; only the total is pinned (57), the
    // others are read from here so the test follows the demo data.
    const auto counts = demoCounts();
    ASSERT_TRUE(counts.contains("numOfAll"));
    EXPECT_EQ(counts["numOfAll"], 57);
    // Per row: its title, the count's key in the reply, the point size a count above 0 is shown
    // in, and the x of the row's bottom line (inset 25, except the last row at 0).
    const struct {
        const char* title;
        const char* key;
        double font;
        double lineX;
    } rows[] = {
        { "本周新增客户（个）", "numOfWeek", 75, 25 },
        { "本月新增客户（个）", "numOfMonth", 57, 25 },
        { "客户总数（个）", "numOfAll", 50, 0 },
    };
    for (long i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto cell = row(customers, i);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->titleLab()->text(), rows[i].title);
        const long count = counts[rows[i].key].get<long>();
        // A count of 0 or less shows the encouragement text instead of a figure, always in 35 pt,
        // whichever row it is.
        EXPECT_EQ(cell->numberLab()->text(), count > 0 ? std::to_string(count) : ClientCell::encouragement);
        // The count-up must be over, so the text read is the final figure and not a step on the
        // way.
        EXPECT_FALSE(UILabelNumberAnimation::isCountingNumber(*cell->numberLab()));
        EXPECT_DOUBLE_EQ(cell->numberLab()->font().pointSize(), count > 0 ? rows[i].font : 35);
        EXPECT_DOUBLE_EQ(cell->bottomLine()->frame().origin.x, rows[i].lineX);
    }
    // Opening the overview logs the page view "kehu1".
    EXPECT_TRUE(fieldlark::test::homePageViews().back().current == "kehu1");

    // "经验": the selling tips.
    const auto item = customers->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(item && item->customView());
    ASSERT_TRUE(driver->tap(item->customView())) << driver->lastError();
    const auto tips = std::dynamic_pointer_cast<ExperienceVC>(top());
    ASSERT_TRUE(tips);
    driver->settle();
    EXPECT_EQ(tips->title(), "经验");
    for (const char* text : { "【乡村网点导购技巧手册】", "一、目的：", "二、技巧：" })
        EXPECT_TRUE(driver->findViewByText(text)) << text;
    // The closing note lies below the screen: a person scrolls down to it.
    tips->backgroundSV()->setContentOffset(tips->backgroundSV()->maximumContentOffset());
    driver->settle();
    EXPECT_TRUE(driver->findViewByText("三、备注："));
    const auto pageViews = fieldlark::test::homePageViews();
    // The tips screen logs "kehu2" with the overview as the page before it.
    EXPECT_EQ(pageViews.back().current, "kehu2");
    EXPECT_EQ(pageViews.back().previous, "kehu1");
    EXPECT_GT(tips->contentView()->frame().size.height, 300);
    // The scroll view's content ends exactly at the content view's bottom edge, so scrolling stops
    // at the last note.
    EXPECT_DOUBLE_EQ(tips->backgroundSV()->contentSize().height, platform::CGRectGetMaxY(tips->contentView()->frame()));
}

// Scripted replies: counts that are not above 0 (or absent, or null) encourage; a fraction counts
// up to its whole part; a reply that is not a success changes nothing and says nothing.
TEST_F(ClientOverviewTest, CountsThatAreNotFiguresEncourageAndFailedRepliesChangeNothing)
{
    // Per case: the fault scripted for the counts request and the texts the week, month and total
    // rows must end on.
    const struct {
        const char* name;
        nlohmann::json fault;
        const char* week;
        const char* month;
        const char* all;
    } cases[] = {
        { "zero, negative, missing",
            { { "envelope", { { "code", 0 }, { "data", { { "numOfWeek", 0 }, { "numOfMonth", -3 } } } } } },
            ClientCell::encouragement, ClientCell::encouragement, ClientCell::encouragement },
        { "null and a fraction",
            { { "envelope",
                { { "code", 0 },
                    { "data", { { "numOfWeek", nullptr }, { "numOfMonth", 12.7 }, { "numOfAll", "9" } } } } } },
            ClientCell::encouragement, "12", "9" },
        { "refusal", { { "envelope", { { "code", 5000 }, { "msg", "忙" } } } }, ClientCell::encouragement,
            ClientCell::encouragement, ClientCell::encouragement },
        { "HTML", { { "body", "<html></html>" }, { "contentType", "text/html" } }, ClientCell::encouragement,
            ClientCell::encouragement, ClientCell::encouragement },
        { "drop", { { "drop", true } }, ClientCell::encouragement, ClientCell::encouragement,
            ClientCell::encouragement },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Scripted before the overview opens, so its first and only counts request meets the
        // fault.
        script("getCustomerInfo", c.fault);
        const auto customers = openCustomers();
        ASSERT_TRUE(customers);
        const char* expected[] = { c.week, c.month, c.all };
        for (long i = 0; i < 3; ++i) {
            const auto cell = row(customers, i);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->numberLab()->text(), expected[i]) << i;
            // Only the encouragement text has one size to check: a figure's size differs by row.
            if (std::string(expected[i]) == ClientCell::encouragement) {
                EXPECT_DOUBLE_EQ(cell->numberLab()->font().pointSize(), 35) << i;
            }
        }
        // A failed reply stays silent: no alert is left showing.
        EXPECT_TRUE(platform::UIAlertView::visibleAlert() == nullptr);
        backHome();
    }
}

// A fraction counts up from 1 through the small numbers to its whole part; a reused row ends on the
// last value it was given, never on the one before.
TEST_F(ClientOverviewTest, ACountPassesTheSmallNumbersAndARefilledRowEndsOnItsLastValue)
{
    std::vector<std::string> shown;
    // A lone cell outside any table, so the count-up can be driven step by step with `advance`.
    const auto cell
        = ClientCell::create(platform::UITableViewCellStyleDefault, std::string(ClientCell::reuseIdentifier));
    window->addSubview(cell);
    cell->setClientCellNumber("12.7", "week_icon", 75, false);
    // At most 200 steps of 5 ms (1 s of simulated time), stopping once counting ends; every text
    // shown on the way is kept.
    for (int i = 0; i < 200 && UILabelNumberAnimation::isCountingNumber(*cell->numberLab()); ++i) {
        driver->advance(0.005);
        shown.push_back(cell->numberLab()->text());
    }
    EXPECT_EQ(cell->numberLab()->text(), "12");
    // 12.7 counts up to 12 and passes through 2 on the way.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "2"), shown.end());

    for (const char* second : { "6", ClientCell::encouragement }) {
        SCOPED_TRACE(second);
        // A second value is set 5 ms after 57, while 57 is still counting, as when a reused row is
        // refilled.
        cell->setClientCellNumber("57", "all_icon", 50, true);
        driver->advance(0.005);
        cell->setClientCellNumber(second, "all_icon", 50, true);
        bool sawOld = false;
        // 400 steps of 5 ms (2 s): long enough for either count to end, and 57 must never appear
        // meanwhile.
        for (int i = 0; i < 400; ++i) {
            driver->advance(0.005);
            sawOld = sawOld || cell->numberLab()->text() == "57";
        }
        EXPECT_EQ(cell->numberLab()->text(), second);
        EXPECT_FALSE(sawOld);
        // Both calls pass true, as for the total row, and the line stays at x 0 after the refill.
        EXPECT_DOUBLE_EQ(cell->bottomLine()->frame().origin.x, 0);
    }
    cell->removeFromSuperview();
}

} // namespace
