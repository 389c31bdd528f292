/*
 * Drives UITableView through a NumberList that acts as both data source and delegate, inside a 320
 * by 568 window, and checks row layout, cell reuse, touch selection, table and section headers,
 * scroll positioning, cell accessories and an empty table. SetUp builds a fresh window, table and
 * list for each test and resets the main run loop, which TearDown resets again. The list counts
 * every cell it has to build, so reuse shows as a created count smaller than the number of rows
 * displayed. The expected frames imply a default row height of 44 points, so most positions are
 * multiples of 44.
 */
#include "platform/uikit/UITableView.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIWindow.h"

#include "TouchDriver.h"

#include <gtest/gtest.h>

#include "platform/dispatch/RunLoop.h"

#include <set>

using namespace platform;

namespace {

// A list of numbered rows that counts the cells it had to create.
class NumberList : public UITableViewDataSource, public UITableViewDelegate {
public:
    // Reads the field on every call, so a test can change rows and then reload.
    long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override { return rows; }

    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
        const NSIndexPath& indexPath) override
    {
        // Asks the table for a parked "Cell" first and builds one only when none is waiting, so
        // created counts cells built, not rows shown.
        auto cell = tableView->dequeueReusableCellWithIdentifier("Cell");
        if (!cell) {
            cell = UITableViewCell::create(UITableViewCellStyleDefault, "Cell");
            ++created;
        }
        // Text is set on new and reused cells alike, so a reused cell does not keep the previous
        // row's label.
        cell->textLabel()->setText("row " + std::to_string(indexPath.row()));
        return cell;
    }

    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
        const NSIndexPath& indexPath) override
    {
        // Matches on the row only, so tallRow makes that row 100 points high in every section;
        // nullopt leaves the table's default height.
        if (tallRow && indexPath.row() == *tallRow)
            return 100;
        return std::nullopt;
    }

    void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>&, const NSIndexPath& indexPath) override
    {
        // Keeps selections in order so a test can check both how many there were and which index
        // path each one was.
        selections.push_back(indexPath);
    }

    // Rows per section; 100 rows of 44 points give the 4400-point content height.
    long rows = 100;
    int created = 0;
    // Empty means no row overrides the default height.
    std::optional<long> tallRow;
    std::vector<NSIndexPath> selections;
};

class UITableViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset first so work queued by an earlier test does not run during this one.
        RunLoop::main().resetForTesting();
        window = UIWindow::create(CGRectMake(0, 0, 320, 568));
        // The table fills the window at the origin, so window and table coordinates match while
        // the offset is zero.
        table = UITableView::create(CGRectMake(0, 0, 320, 568));
        list = std::make_shared<NumberList>();
        table->setDataSource(list);
        table->setDelegate(list);
        // Attached to the window so touches sent to the window can reach the table's cells.
        window->addSubview(table);
    }
    void TearDown() override { RunLoop::main().resetForTesting(); }

    // Row numbers of indexPathsForVisibleRows with the section dropped, in the order the table
    // returns them.
    std::vector<long> visibleRows()
    {
        std::vector<long> rows;
        for (const auto& indexPath : table->indexPathsForVisibleRows())
            rows.push_back(indexPath.row());
        return rows;
    }

    // Inclusive at both ends: range(0, 12) yields 13 values.
    static std::vector<long> range(long first, long last)
    {
        std::vector<long> out;
        for (long i = first; i <= last; ++i)
            out.push_back(i);
        return out;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<NumberList> list;
};

TEST_F(UITableViewTest, CreatesOnlyTheCellsThatShow)
{
    // 568 / 44: rows 0 to 12 intersect the bounds.
    EXPECT_EQ(visibleRows(), range(0, 12));
    // One cell per visible row and no more: 13 rows shown, 13 built.
    EXPECT_EQ(list->created, 13);
    // 100 rows × 44 points = 4400.
    EXPECT_EQ(table->contentSize(), (CGSize { 320, 4400 }));
    auto first = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frame(), CGRectMake(0, 0, 320, 44));
    EXPECT_EQ(first->textLabel()->text(), "row 0");
    // Row 13 starts at 13 × 44 = 572, past the 568-point bottom, so it has no cell.
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(13, 0)), nullptr);
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(99, 0)), nullptr);
    // Rows run from 0 to 99, so row 100 does not exist and also yields null.
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(100, 0)), nullptr);
}

TEST_F(UITableViewTest, ScrollingReusesCellsThatLeftTheScreen)
{
    // Lays out before the first snapshot so the starting cells are counted.
    table->layoutIfNeeded();
    std::set<UITableViewCell*> cellsSeen;
    for (const auto& cell : table->visibleCells())
        cellsSeen.insert(cell.get());

    // Each 150-point step is smaller than the 568-point screen, so every row from 0 up to the last
    // screen appears in some snapshot.
    for (int i = 1; i <= 20; ++i) {
        table->setContentOffset({ 0, i * 150.0 });
        for (const auto& cell : table->visibleCells())
            cellsSeen.insert(cell.get());
    }
    // At offset 3000 rows 68 (y 2992) to 81 (y 3564) show.
    EXPECT_EQ(visibleRows(), range(68, 81));
    auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(70, 0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel()->text(), "row 70");
    // 70 × 44 = 3080: cell frames are in content coordinates, not shifted by the offset.
    EXPECT_EQ(cell->frame().origin.y, 3080);
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)), nullptr);
    // Never more cells than fit on the screen at once (plus the one row cut at each edge).
    EXPECT_LE(list->created, 15);
    // Cells only come from the list, so equal counts mean each cell built was on screen at some
    // point.
    EXPECT_EQ(static_cast<int>(cellsSeen.size()), list->created);
    // Off-screen cells are out of the tree.
    long cellsInTable = 0;
    for (const auto& subview : table->subviews())
        cellsInTable += std::dynamic_pointer_cast<UITableViewCell>(subview) ? 1 : 0;
    // Rows 68 to 81 inclusive are 14, the same as the visible rows.
    EXPECT_EQ(cellsInTable, 14);
}

TEST_F(UITableViewTest, ReusedCellKeepsItsSubviewsAndIsPreparedForReuse)
{
    // Adds a badge label when initialized and counts prepareForReuse calls, to show that a reused
    // cell keeps its own subviews.
    struct BadgeCell : UITableViewCell {
        static std::shared_ptr<BadgeCell> create()
        {
            std::shared_ptr<BadgeCell> cell(new BadgeCell());
            cell->initWithStyle(UITableViewCellStyleDefault, "Badge");
            return cell;
        }
        void initWithStyle(UITableViewCellStyle style, std::optional<std::string> identifier) override
        {
            UITableViewCell::initWithStyle(style, std::move(identifier));
            badge = UILabel::create(CGRectMake(280, 10, 30, 20));
            contentView()->addSubview(badge);
        }
        // Calls the base first, then counts, so the test can see how many times the table prepared
        // this cell.
        void prepareForReuse() override
        {
            UITableViewCell::prepareForReuse();
            ++prepared;
        }
        std::shared_ptr<UILabel> badge;
        int prepared = 0;
    };
    struct BadgeList : NumberList {
        std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
            const NSIndexPath& indexPath) override
        {
            // Dequeues under "Badge" and casts back to BadgeCell; a new one is made when nothing
            // is parked.
            auto cell = std::dynamic_pointer_cast<BadgeCell>(tableView->dequeueReusableCellWithIdentifier("Badge"));
            if (!cell) {
                cell = BadgeCell::create();
                ++created;
            }
            cell->badge->setText(std::to_string(indexPath.row()));
            return cell;
        }
    };
    auto badges = std::make_shared<BadgeList>();
    table->setDataSource(badges);
    // A 44-point frame shows exactly one row, so moving down a screen sends row 0's cell away
    // before row 5 needs one.
    table->setFrame(CGRectMake(0, 0, 320, 44));
    auto first = std::dynamic_pointer_cast<BadgeCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(first);
    const auto badge = first->badge;

    // Row 0 leaves as row 5 comes: row 5 gets row 0's cell, with the badge it had.
    table->setContentOffset({ 0, 220 });
    // 220 = 5 × 44, so row 5 fills the view exactly and row 0 has left it.
    auto fifth = std::dynamic_pointer_cast<BadgeCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(5, 0)));
    EXPECT_EQ(fifth, first);
    EXPECT_EQ(badges->created, 1);
    // prepareForReuse ran once, when the cell moved from row 0 to row 5.
    EXPECT_EQ(first->prepared, 1);
    EXPECT_EQ(first->badge, badge);
    EXPECT_EQ(badge->superview(), first->contentView());
    EXPECT_EQ(badge->text(), "5");
    EXPECT_EQ(first->frame(), CGRectMake(0, 220, 320, 44));
    // Relies on the one badge cell being in use, so nothing is parked under either identifier.
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("Badge"), nullptr);
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("Cell"), nullptr);
}

TEST_F(UITableViewTest, TapOnACellSelectsItsRow)
{
    // 440 = 10 × 44, so row 10 is at the top of the screen.
    table->setContentOffset({ 0, 440 });
    // Row 12 lies at 528..572, that is 88..132 on screen.
    touch::tap(window, { 100, 100 });
    ASSERT_EQ(list->selections.size(), 1u);
    EXPECT_EQ(list->selections[0], NSIndexPath::indexPathForRow(12, 0));
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath::indexPathForRow(12, 0));
    // The tapped cell itself shows the selection, not only the table's record of it.
    EXPECT_TRUE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(12, 0))->isSelected());

    // Deselecting clears both the table's selected index path and the cell's selected state.
    table->deselectRowAtIndexPath(NSIndexPath::indexPathForRow(12, 0), true);
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_FALSE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(12, 0))->isSelected());

    // A finger that slides off the cell selects nothing.
    touch::Finger finger(window, { 100, 100 });
    // Moving to y 300 leaves row 12's on-screen span of 88 to 132, so lifting there is not a tap
    // on it.
    finger.moveTo({ 100, 300 });
    finger.lift();
    EXPECT_EQ(list->selections.size(), 1u);
}

TEST_F(UITableViewTest, RowHeightsHeadersAndReload)
{
    // Two sections, each with a 13-point header view tagged 500 plus its section number.
    struct Sections : NumberList {
        long numberOfSectionsInTableView(const std::shared_ptr<UITableView>&) override { return 2; }
        std::optional<CGFloat> tableViewHeightForHeaderInSection(const std::shared_ptr<UITableView>&, long) override
        {
            return 13;
        }
        std::shared_ptr<UIView> tableViewViewForHeaderInSection(const std::shared_ptr<UITableView>&,
            long section) override
        {
            auto view = UIView::create();
            view->setTag(500 + section);
            return view;
        }
    };
    auto sections = std::make_shared<Sections>();
    sections->rows = 3;
    // NumberList matches on the row only, so row 1 of both sections is 100 points high.
    sections->tallRow = 1;
    table->setDataSource(sections);
    table->setDelegate(sections);
    auto header = UIView::create(CGRectMake(0, 0, 100, 200));
    table->setTableHeaderView(header);
    table->reloadData();

    // The table header keeps its 200-point height but is stretched to the table's 320-point width.
    EXPECT_EQ(header->frame(), CGRectMake(0, 0, 320, 200));
    // Below the 200-point table header and the 13-point section header: 213.
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)), CGRectMake(0, 213, 320, 44));
    // 213 + 44 = 257, and tallRow gives this row 100 points.
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)), CGRectMake(0, 257, 320, 100));
    // Section 0 ends at 257 + 100 + 44 = 401, and section 1's header adds 13: 414.
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)), CGRectMake(0, 414, 320, 44));
    EXPECT_EQ(table->contentSize().height, 200 + 2 * (13 + 44 + 100 + 44));
    ASSERT_TRUE(table->headerViewForSection(1));
    EXPECT_EQ(table->headerViewForSection(1)->tag(), 501);
    // Section 1's header sits at 401, where section 0's rows end.
    EXPECT_EQ(table->headerViewForSection(1)->frame(), CGRectMake(0, 401, 320, 13));

    // In the plain style a header stays on top while its section scrolls under it.
    table->setContentOffset({ 0, 300 });
    // At offset 300 section 0's header is pinned to the top edge instead of its own position at
    // 200.
    EXPECT_EQ(table->headerViewForSection(0)->frame().origin.y, 300);
    table->setContentOffset({ 0, 395 });
    // At 395 a pinned header would overlap section 1's header at 401, so it is pushed up to end
    // there: 401 - 13 = 388.
    EXPECT_EQ(table->headerViewForSection(0)->frame().origin.y, 401 - 13);

    // A header view set again with a new height moves the rows.
    header->setFrame(CGRectMake(0, 0, 320, 100));
    // Setting the same view again makes the table read its new height: 100 + 13 = 113.
    table->setTableHeaderView(header);
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).origin.y, 113);

    sections->tallRow.reset();
    // Reloading only row 1 is enough for its height to be asked for again.
    table->reloadRowsAtIndexPaths({ NSIndexPath::indexPathForRow(1, 0) }, UITableViewRowAnimationNone);
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)).size.height, 44);
    sections->rows = 1;
    // A full reload takes the row count down to 1, so the cells for rows 1 and 2 are gone.
    table->reloadData();
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0)), nullptr);
}

TEST_F(UITableViewTest, ScrollToRowPositions)
{
    // Row 20 spans 880 to 924 and the screen is 568 high: middle centers the row, 902 - 284 = 618;
    // bottom puts its lower edge at the screen's, 924 - 568 = 356; row 99 at the top would need
    // 4356, beyond the largest offset of 4400 - 568 = 3832.
    static const struct {
        const char* name;
        UITableViewScrollPosition position;
        long row;
        CGFloat expectedOffset;
    } cases[] = {
        { "top", UITableViewScrollPositionTop, 20, 880 },
        { "middle", UITableViewScrollPositionMiddle, 20, 880 + 22 - 284 },
        { "bottom", UITableViewScrollPositionBottom, 20, 924 - 568 },
        { "top past the end is clamped", UITableViewScrollPositionTop, 99, 4400 - 568 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table->setContentOffset({ 0, 0 });
        // Without animation, so the offset is final when it is read.
        table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(c.row, 0), c.position, false);
        EXPECT_EQ(table->contentOffset().y, c.expectedOffset);
        // The target row has a cell right after scrolling, with no separate layout call.
        EXPECT_TRUE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(c.row, 0)));
    }
}

TEST_F(UITableViewTest, CellAccessoriesSeparatorsAndSelectionLook)
{
    // A detached cell with a disclosure chevron; the expected frames imply a cell 320 wide and 44
    // high.
    auto cell = UITableViewCell::create(UITableViewCellStyleValue1, "Value");
    cell->textLabel()->setText("版本");
    cell->detailTextLabel()->setText("1.0");
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    cell->layoutIfNeeded();
    // The chevron sits 15 points from the right edge, the content stops 10 points before it.
    ASSERT_TRUE(cell->visibleAccessoryView());
    // 8 wide at x 297 ends at 305, 15 from 320, and is centered vertically: (44 - 13) / 2 = 15.5.
    EXPECT_EQ(cell->visibleAccessoryView()->frame(), CGRectMake(297, 15.5, 8, 13));
    // The content view stops 10 points before the chevron: 297 - 10 = 287.
    EXPECT_EQ(cell->contentView()->frame().size.width, 287);
    // The detail label ends 15 points inside the content view: 287 - 15 = 272.
    EXPECT_EQ(CGRectGetMaxX(cell->detailTextLabel()->frame()), 287 - 15);
    // The chevron is drawn with a single sublayer.
    EXPECT_EQ(cell->visibleAccessoryView()->layer().sublayers().size(), 1u);

    // A chosen row of a choice list shows the check mark in the same place; no accessory, nothing.
    auto choice = UITableViewCell::create(UITableViewCellStyleDefault, "Choice");
    choice->setAccessoryType(UITableViewCellAccessoryCheckmark);
    choice->layoutIfNeeded();
    ASSERT_TRUE(choice->visibleAccessoryView());
    EXPECT_EQ(choice->visibleAccessoryView()->frame().size, (CGSize { 14, 11 }));
    // Same right edge as the chevron: 320 - 15 = 305.
    EXPECT_EQ(CGRectGetMaxX(choice->visibleAccessoryView()->frame()), 320 - 15);
    choice->setAccessoryType(UITableViewCellAccessoryNone);
    choice->layoutIfNeeded();
    EXPECT_FALSE(choice->visibleAccessoryView());
    // With no accessory the content view takes the cell's full 320.
    EXPECT_EQ(choice->contentView()->frame().size.width, 320);

    auto custom = UIView::create(CGRectMake(0, 0, 30, 30));
    cell->setAccessoryView(custom);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->visibleAccessoryView(), custom);
    // 305 - 30 = 275 and (44 - 30) / 2 = 7: a custom view keeps the same right margin and vertical
    // centering.
    EXPECT_EQ(custom->frame(), CGRectMake(275, 7, 30, 30));

    cell->setSelected(true);
    // Selecting puts the selected background into the view tree and highlights the text label.
    ASSERT_TRUE(cell->selectedBackgroundView()->superview());
    EXPECT_TRUE(cell->textLabel()->isHighlighted());
    cell->setSelected(false);
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    cell->setSelected(true);
    // With selection style None, selecting adds no background.
    EXPECT_EQ(cell->selectedBackgroundView()->superview(), nullptr);

    // A left inset of 30 makes the separator start at 30 and span 320 - 30 = 290.
    table->setSeparatorInset(UIEdgeInsetsMake(0, 30, 0, 0));
    auto first = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    ASSERT_TRUE(first);
    first->layoutIfNeeded();
    EXPECT_FALSE(first->separatorView()->isHidden());
    // 0.5 points high, at the bottom of the 44-point row.
    EXPECT_EQ(first->separatorView()->frame(), CGRectMake(30, 43.5, 290, 0.5));
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    // The table's separator style reaches a cell that is already displayed, with no new layout
    // call.
    EXPECT_TRUE(first->separatorView()->isHidden());
}

TEST_F(UITableViewTest, TitledSectionHeaders)
{
    // Each section gets a title and no header view, so the table builds its own header with a
    // label.
    struct Titled : NumberList {
        std::optional<std::string> tableViewTitleForHeaderInSection(const std::shared_ptr<UITableView>&, long) override
        {
            return "系统消息";
        }
    };
    auto titled = std::make_shared<Titled>();
    titled->rows = 2;
    table->setDataSource(titled);
    table->reloadData();
    // A title alone gives a 22-point header, so row 0 starts at 22.
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).origin.y, 22);
    auto header = table->headerViewForSection(0);
    ASSERT_TRUE(header);
    // The built header holds exactly one subview, the label with the title.
    ASSERT_EQ(header->subviews().size(), 1u);
    auto label = std::dynamic_pointer_cast<UILabel>(header->subviews()[0]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "系统消息");
}

TEST_F(UITableViewTest, DataSourceGoneLeavesAnEmptyTable)
{
    // Drops the fixture's pointer; the expectations hold only if the table does not keep its data
    // source alive itself.
    list.reset();
    table->reloadData();
    EXPECT_EQ(table->numberOfSections(), 0);
    EXPECT_TRUE(table->visibleCells().empty());
}

} // namespace
