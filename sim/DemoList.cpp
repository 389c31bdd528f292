/*
 * Backs the developer applications' call lists and their "结果" page. A DemoList is a view
 * controller that also serves as its own table data source and delegate. It keeps one title and
 * one answer per row, and optional status labels in a table header. A tap hands the row to the
 * `Tap` callback, which reports back through `setAnswer`. The free functions put a fresh
 * NatterPage over the navigation root; `showDemoResults` fills one with entries, newest first.
 */
#include "sim/DemoList.h"

#include "counterparts/natter/NatterScreens.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableViewCell.h"

namespace sim {

using namespace platform;

namespace {

constexpr double kStatusLineHeight = 20;

} // namespace

std::shared_ptr<DemoList> DemoList::create(std::string title, std::vector<std::string> rowTitles, Tap tap)
{
    // The constructor is private, so every list is made here and owned by a shared_ptr, which the
    // `shared_from_this` calls in `viewDidLoad` and on tap depend on.
    std::shared_ptr<DemoList> list(new DemoList());
    list->initWithNibName({}, nullptr);
    list->setTitle(std::move(title));
    list->titles_ = std::move(rowTitles);
    // One answer slot per row, all blank at first, so `setAnswer` and `answer` can bound-check
    // against the row count.
    list->answers_.assign(list->titles_.size(), std::string());
    list->tap_ = std::move(tap);
    return list;
}

void DemoList::setStatusLineCount(int lines) { statusLineCount_ = lines; }

// Before the view loads there are no labels yet, so this only stores the lines, and `viewDidLoad`
// applies them later.
void DemoList::showStatus(std::vector<std::string> lines)
{
    status_ = std::move(lines);
    applyStatus();
}

void DemoList::setAnswer(std::size_t row, std::string answer)
{
    if (row >= answers_.size())
        return;
    answers_[row] = std::move(answer);
    // `table_` stays null until the view loads; reloading redraws each cell, so the new answer
    // appears under its row.
    if (table_)
        table_->reloadData();
}

const std::string& DemoList::answer(std::size_t row) const
{
    // A static empty string keeps the returned reference valid for rows out of range.
    static const std::string none;
    return row < answers_.size() ? answers_[row] : none;
}

void DemoList::viewDidLoad()
{
    table_ = UITableView::create(view()->bounds());
    // The view takes its size from the navigation controller only after this.
    table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table_->setRowHeight(50);
    if (statusLineCount_ > 0) {
        const auto width = view()->bounds().size.width;
        // One 20-point line per status line plus 8 points of padding. For example, 3 lines give a
        // 68-point header with labels at y 4, 24 and 44, inset 12 points on each side.
        auto header = UIView::create({ { 0, 0 }, { width, statusLineCount_ * kStatusLineHeight + 8 } });
        for (int i = 0; i < statusLineCount_; ++i) {
            auto label = UILabel::create({ { 12, 4 + i * kStatusLineHeight }, { width - 24, kStatusLineHeight } });
            label->setFont(UIFont::systemFontOfSize(12));
            header->addSubview(label);
            labels_.push_back(label);
        }
        table_->setTableHeaderView(header);
    }
    const auto self = std::static_pointer_cast<DemoList>(shared_from_this());
    table_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    table_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    view()->addSubview(table_);
    // Fills the labels just made with any status set before the view loaded.
    applyStatus();
}

void DemoList::applyStatus()
{
    for (std::size_t i = 0; i < labels_.size(); ++i)
        labels_[i]->setText(i < status_.size() ? status_[i] : std::string());
}

long DemoList::tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long)
{
    return static_cast<long>(titles_.size());
}

std::shared_ptr<UITableViewCell> DemoList::tableViewCellForRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
    const NSIndexPath& indexPath)
{
    static const std::string identifier = "row";
    auto cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell)
        cell = UITableViewCell::create(UITableViewCellStyleSubtitle, identifier);
    const auto row = static_cast<std::size_t>(indexPath.row());
    cell->textLabel()->setText(row < titles_.size() ? titles_[row] : std::string());
    cell->detailTextLabel()->setText(answer(row));
    return cell;
}

void DemoList::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>&, const NSIndexPath& indexPath)
{
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= titles_.size() || !tap_)
        return;
    // Holds a strong reference for the whole tap, so the list survives even if the call replaces
    // or pops it.
    const auto self = shared_from_this();
    tap_(*this, row);
}

std::shared_ptr<counterparts::natter::NatterPage> pushDemoPage(UINavigationController& navigation,
    const std::string& title)
{
    // Returns to the root first, so a new page replaces the one that was over the list instead of
    // stacking on it.
    navigation.popToRootViewControllerAnimated(false);
    auto page = counterparts::natter::NatterPage::create(title);
    navigation.pushViewController(page, false);
    page->clear();
    return page;
}

void showDemoResults(UINavigationController& navigation, const std::vector<DemoEntry>& entries)
{
    auto page = pushDemoPage(navigation, "结果");
    if (entries.empty())
        page->addText("（无）");
    // Walks the entries backwards to put the newest first. For example, entries A then B show B's
    // heading and lines above A's.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        page->addHeading(entry->title);
        for (const auto& line : entry->lines)
            page->addText(line);
    }
}

} // namespace sim
