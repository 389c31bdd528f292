/*
 * Drives a table with pull-to-refresh strips through simulated swipes and checks what the strips
 * show and when they call their actions. The fixture builds a 320 by 504 table under the root
 * view, makes a ListScreen its data source and delegate, and attaches a header and a footer that
 * call ListScreen's two action methods. Each test swipes or calls the MJ functions, then settles
 * the driver so scroll animations finish before it reads insets and offsets. ListScreen counts the
 * action calls and, through the will-end-dragging hook, records the watched strip's state and text
 * as the finger lifts.
 */
#include "platform/libs/UIScrollViewMJRefresh.h"

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"

#include "LibsTestSupport.h"

using namespace platform;
using namespace fieldlark::test;
namespace MJ = platform::UIScrollViewMJRefresh;

namespace {

// A list screen as the application writes one: rows, and the two actions the strips call.
class ListScreen : public UITableViewDataSource, public UITableViewDelegate {
public:
    long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override { return rows; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
        const NSIndexPath&) override
    {
        // Reuses a queued "row" cell when the table has one, and otherwise makes a fresh cell with
        // that identifier.
        auto cell = tableView->dequeueReusableCellWithIdentifier("row");
        return cell ? cell : UITableViewCell::create(UITableViewCellStyleDefault, "row");
    }

    // Header action: it is counted, and with endAtOnce set it ends the refresh inside the action
    // call itself; table.lock() yields null once the table is gone.
    void headerRereshing()
    {
        ++headerCalls;
        if (endAtOnce)
            MJ::headerEndRefreshing(table.lock());
    }
    void footerRereshing() { ++footerCalls; }

    // What the watched strip shows as the finger lifts.
    void scrollViewWillEndDragging(const std::shared_ptr<UIScrollView>&, CGPoint, CGPoint*) override
    {
        // With no strip watched, or a watched strip already gone, nothing is recorded and the
        // previous values stay.
        if (auto strip = watched.lock()) {
            stateAtLift = strip->state();
            textAtLift = strip->statusLabel()->text();
        }
    }

    long rows = 20; // 20 rows of 44 points: taller than the list
    bool endAtOnce = false;
    int headerCalls = 0;
    int footerCalls = 0;
    std::weak_ptr<UITableView> table;
    std::weak_ptr<MJRefreshBaseView> watched;
    MJRefreshState stateAtLift = MJRefreshStateIdle;
    std::string textAtLift;
};

class PullToRefreshTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The table starts 64 points down and is 504 points tall; 20 rows of 44 points make 880
        // points of content, so the list overflows the view.
        table = UITableView::create({ { 0, 64 }, { 320, 504 } });
        screen->table = table;
        table->setDataSource(screen);
        table->setDelegate(screen);
        root->addSubview(table);
        MJ::addHeaderWithTarget(table, screen, &ListScreen::headerRereshing);
        MJ::addFooterWithTarget(table, screen, &ListScreen::footerRereshing);
        // Layout before any swipe gives the table its content size from the rows, so later offsets
        // and the footer's place reflect them.
        window->layoutIfNeeded();
    }

    std::string statusOf(const std::shared_ptr<MJRefreshBaseView>& strip) { return strip->statusLabel()->text(); }

    std::shared_ptr<ListScreen> screen = std::make_shared<ListScreen>();
    std::shared_ptr<UITableView> table;
};

TEST_F(PullToRefreshTest, PullingDownPastTheHeaderRefreshesOnceUntilEnded)
{
    auto header = MJ::header(table);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->superview(), table);
    // The header sits just above the content, at minus its own height, across the table's full
    // width, and starts with its idle text.
    EXPECT_EQ(header->frame(), (CGRect { { 0, -MJRefreshHeaderView::height }, { 320, MJRefreshHeaderView::height } }));
    EXPECT_EQ(statusOf(header), "下拉可以刷新");

    // The content follows a finger past the top at half its pace: 100 points show 50 of the strip.
    ASSERT_TRUE(driver->swipe(table, 0, 100));
    // A 100-point swipe shows 50 points of the strip, short of its height, so nothing starts and
    // the content springs back to 0.
    ASSERT_TRUE(driver->settle());
    EXPECT_EQ(screen->headerCalls, 0);
    EXPECT_EQ(header->state(), MJRefreshStateIdle);
    EXPECT_EQ(table->contentOffset().y, 0);

    // 160 points show 80, past the strip's height, so lifting the finger starts the refresh: the
    // action runs during the swipe, before any settling.
    ASSERT_TRUE(driver->swipe(table, 0, 160));
    EXPECT_EQ(screen->headerCalls, 1);
    EXPECT_TRUE(MJ::isHeaderRefreshing(table));
    EXPECT_EQ(statusOf(header), "正在帮你刷新中...");
    EXPECT_TRUE(header->activityView()->isAnimating());
    ASSERT_TRUE(driver->settle());
    // The content rests with the strip in sight.
    EXPECT_EQ(table->contentInset().top, MJRefreshHeaderView::height);
    EXPECT_EQ(table->contentOffset().y, -MJRefreshHeaderView::height);
    EXPECT_TRUE(driver->isVisible(*header->statusLabel()));

    // Pulling again while refreshing asks nothing more, and the footer stays quiet.
    ASSERT_TRUE(driver->swipe(table, 0, 200));
    ASSERT_TRUE(driver->settle());
    EXPECT_EQ(screen->headerCalls, 1);
    EXPECT_EQ(screen->footerCalls, 0);

    // Ending restores the idle text at once; the inset and offset return to 0 only after the slide
    // back has settled.
    MJ::headerEndRefreshing(table);
    EXPECT_FALSE(MJ::isHeaderRefreshing(table));
    EXPECT_EQ(statusOf(header), "下拉可以刷新");
    ASSERT_TRUE(driver->settle());
    EXPECT_EQ(header->state(), MJRefreshStateIdle);
    EXPECT_EQ(table->contentInset().top, 0);
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_FALSE(driver->isVisible(*header->statusLabel()));
}

TEST_F(PullToRefreshTest, TheHeaderShowsWhetherLettingGoWouldRefresh)
{
    auto header = MJ::header(table);
    screen->watched = header;
    // Each case swipes twice its pull because of the half pace, so the strip shows exactly c.pull
    // at the lift; one point under or over the height decides between idle and pulling.
    const struct {
        const char* name;
        CGFloat pull; // how far the content is pulled down past its top
        MJRefreshState stateAtLift;
        const char* textAtLift;
        int headerCalls;
    } cases[] = {
        { "short of the strip's height", MJRefreshHeaderView::height - 1, MJRefreshStateIdle, "下拉可以刷新", 0 },
        { "past it", MJRefreshHeaderView::height + 1, MJRefreshStatePulling, "松开立即刷新", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts are reset per case so each case's expectation stands alone.
        screen->headerCalls = 0;
        ASSERT_TRUE(driver->swipe(table, 0, 2 * c.pull));
        EXPECT_EQ(screen->stateAtLift, c.stateAtLift);
        EXPECT_EQ(screen->textAtLift, c.textAtLift);
        EXPECT_EQ(screen->headerCalls, c.headerCalls);
        ASSERT_TRUE(driver->settle());
        // Ending and settling return the list to its top so the next case starts from the same
        // place; the call is made in the idle case too.
        MJ::headerEndRefreshing(table);
        ASSERT_TRUE(driver->settle());
    }
}

TEST_F(PullToRefreshTest, PullingUpPastTheEndLoadsUnlessTheFooterIsHidden)
{
    // 3 rows are 132 points, shorter than the 504-point view, so these cases check the footer
    // still loads when the list cannot scroll.
    const struct {
        const char* name;
        long rows;
        bool hidden;
        int footerCalls;
    } cases[] = {
        { "long list", 20, false, 1 },
        { "long list, footer hidden", 20, true, 0 },
        { "list shorter than the view", 3, false, 1 },
        { "short list, footer hidden", 3, true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen->rows = c.rows;
        screen->footerCalls = 0;
        // The list is reloaded for the case's row count and laid out from its top so the footer
        // follows the new content's end before it is hidden and the list scrolled to its end.
        table->reloadData();
        table->setContentOffset({ 0, 0 });
        window->layoutIfNeeded();
        MJ::setFooterHidden(table, c.hidden);
        table->setContentOffset(table->maximumContentOffset());
        const CGFloat end = table->contentOffset().y;

        // Pulls up by the footer's height plus 10, doubled as for the header's half pace, so the
        // footer is past its threshold by 10 points.
        ASSERT_TRUE(driver->swipe(table, 0, -2 * (MJRefreshFooterView::height + 10)));
        EXPECT_EQ(screen->footerCalls, c.footerCalls);
        EXPECT_EQ(MJ::isFooterRefreshing(table), c.footerCalls > 0);
        EXPECT_EQ(screen->headerCalls, 0);
        ASSERT_TRUE(driver->settle());
        auto footer = MJ::footer(table);
        if (c.footerCalls > 0) {
            EXPECT_EQ(footer->statusLabel()->text(), "正在帮你加载中...");
            EXPECT_TRUE(driver->isVisible(*footer->statusLabel()));
            MJ::footerEndRefreshing(table);
            ASSERT_TRUE(driver->settle());
            EXPECT_EQ(footer->statusLabel()->text(), "上拉可以加载更多数据");
        }
        // Whether or not it loaded, the list comes back to the same end offset with no bottom
        // inset left over.
        EXPECT_EQ(table->contentOffset().y, end);
        EXPECT_EQ(table->contentInset().bottom, 0);
    }
}

TEST_F(PullToRefreshTest, HidingTheFooterWhileItLoadsEndsTheLoading)
{
    // The list is put at its end first; beginning in code runs the action before the call returns,
    // and settling adds the footer's bottom inset.
    table->setContentOffset(table->maximumContentOffset());
    MJ::footerBeginRefreshing(table);
    EXPECT_EQ(screen->footerCalls, 1);
    ASSERT_TRUE(driver->settle());
    EXPECT_GT(table->contentInset().bottom, 0);

    // Hiding mid-load ends the loading at once, and after settling the inset is gone without the
    // list leaving its end.
    MJ::setFooterHidden(table, true);
    EXPECT_FALSE(MJ::isFooterRefreshing(table));
    EXPECT_TRUE(MJ::isFooterHidden(table));
    ASSERT_TRUE(driver->settle());
    EXPECT_EQ(table->contentInset().bottom, 0);
    EXPECT_EQ(table->contentOffset(), table->maximumContentOffset());
    MJ::footerBeginRefreshing(table);
    EXPECT_EQ(screen->footerCalls, 1) << "a hidden footer never loads";
    // Ending a loading that was already ended by hiding does nothing.
    MJ::footerEndRefreshing(table);
    EXPECT_EQ(table->contentInset().bottom, 0);
}

TEST_F(PullToRefreshTest, BeginningInCodeCallsTheActionAndAnActionMayEndAtOnce)
{
    // Beginning in code runs the action at once and, once settled, holds the content open by the
    // header's height; a second begin is ignored.
    MJ::headerBeginRefreshing(table);
    EXPECT_EQ(screen->headerCalls, 1);
    ASSERT_TRUE(driver->settle());
    EXPECT_EQ(table->contentOffset().y, -MJRefreshHeaderView::height);
    MJ::headerBeginRefreshing(table);
    EXPECT_EQ(screen->headerCalls, 1) << "already refreshing";
    MJ::headerEndRefreshing(table);
    ASSERT_TRUE(driver->settle());

    // With endAtOnce the action ends the refresh before the swipe returns, so the list settles at
    // its top with no inset and no deceleration still running.
    screen->endAtOnce = true;
    ASSERT_TRUE(driver->swipe(table, 0, 200));
    EXPECT_EQ(screen->headerCalls, 2);
    EXPECT_FALSE(MJ::isHeaderRefreshing(table));
    ASSERT_TRUE(driver->settle());
    EXPECT_EQ(table->contentInset().top, 0);
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_FALSE(table->isDecelerating());
}

// A refresh begun in code and ended before its strip has slid into view (a quick reply) leaves the
// list at its top, not held open by the slide.
TEST_F(PullToRefreshTest, AnEndBeforeTheStripHasSlidInLeavesTheListAtItsTop)
{
    MJ::headerBeginRefreshing(table);
    // One pass of pending work lets the begin start its slide-in animation; the offset is still 0
    // at that moment, so the end comes before the strip is in view.
    RunLoop::main().runPending();
    ASSERT_TRUE(table->isScrollAnimating()) << "the strip slides in";
    ASSERT_EQ(table->contentOffset().y, 0);
    MJ::headerEndRefreshing(table);
    ASSERT_TRUE(driver->settle());
    EXPECT_EQ(table->contentInset().top, 0);
    EXPECT_EQ(table->contentOffset().y, 0);
}

TEST_F(PullToRefreshTest, AGoneTargetOrListIsLeftAlone)
{
    // The fixture's pointer to the screen is dropped before the swipe; the strip still enters
    // refreshing.
    screen.reset();
    ASSERT_TRUE(driver->swipe(table, 0, 200));
    EXPECT_TRUE(MJ::isHeaderRefreshing(table)) << "the strip refreshes; only the action has nobody to call";

    // The list goes while its strips are refreshing and settling.
    MJ::footerBeginRefreshing(table);
    // Held weakly to show the header goes with the table; advancing the driver afterwards runs the
    // pending settling with the list already gone.
    std::weak_ptr<MJRefreshHeaderView> header = MJ::header(table);
    table->removeFromSuperview();
    table.reset();
    EXPECT_TRUE(header.expired());
    driver->advance(2);
}

TEST_F(PullToRefreshTest, AddingAgainReplacesTheStrip)
{
    int blockCalls = 0;
    // Adding a header with a callback to a table that already has one must leave exactly one
    // header subview, and beginning a refresh calls only the new callback, not the screen's
    // action.
    MJ::addHeaderWithCallback(table, [&] { ++blockCalls; });
    long headers = 0;
    for (const auto& subview : table->subviews())
        headers += std::dynamic_pointer_cast<MJRefreshHeaderView>(subview) != nullptr;
    EXPECT_EQ(headers, 1);
    MJ::headerBeginRefreshing(table);
    EXPECT_EQ(blockCalls, 1);
    EXPECT_EQ(screen->headerCalls, 0);
}

} // namespace
