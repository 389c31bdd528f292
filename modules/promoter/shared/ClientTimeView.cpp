/*
 * Builds a dimmed overlay that is its own list's data source and delegate. It holds the choice
 * texts and the checked row. The check is kept as an index path: setSelectType sets it and
 * reloads, a tap moves it directly on the visible cells, and cells that are dequeued later read it
 * when they are configured. The delegate learns the tapped row after the check has moved.
 */
#include "modules/promoter/shared/ClientTimeView.h"

#include "modules/promoter/clients/ClientTimeCell.h"
#include "modules/promoter/shared/ClientTimeViewDelegate.h"
#include "modules/promoter/shared/CommissionScreens.h"

// addClientTypeList needs shared_from_this, so it can only run once the shared_ptr owns the view,
// not in the constructor.
std::shared_ptr<ClientTimeView> ClientTimeView::create(const platform::CGRect& frame)
{
    std::shared_ptr<ClientTimeView> view(new ClientTimeView());
    view->initWithFrame(frame);
    view->addClientTypeList();
    return view;
}

void ClientTimeView::initWithFrame(const platform::CGRect& frame)
{
    platform::UIView::initWithFrame(frame);
    // Black at 40% opacity, so the host's content shows through.
    setBackgroundColor(platform::UIColor::colorWithWhite(0, 0.4));
}

void ClientTimeView::addClientTypeList()
{
    const auto size = frame().size;
    const auto self = std::static_pointer_cast<ClientTimeView>(shared_from_this());
    // The list height is derived from the view's height by CommissionScreens; the view is passed
    // as both data source and delegate.
    _timeTableView
        = CommissionScreens::makeList({ 0, 0, size.width, CommissionScreens::listHeight(size.height) }, self, self);
    addSubview(_timeTableView);
}

void ClientTimeView::setSelectType(long selectType)
{
    selectType_ = selectType;
    // The row is taken in section 0. An index beyond the rows matches no cell, so no row is
    // checked.
    _selectIndexPath = platform::NSIndexPath::indexPathForRow(selectType, 0);
    _timeTableView->reloadData();
}

long ClientTimeView::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long)
{
    // A single section: the section argument is ignored.
    return static_cast<long>(timeArray_.size());
}

std::shared_ptr<platform::UITableViewCell> ClientTimeView::
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath)
{
    auto cell = CommissionScreens::dequeueCell<ClientTimeCell>(tableView, "ClientTimeCell");
    const auto row = indexPath.row();
    // The guard keeps a stale index path from reading past the texts; the cell is then returned
    // unconfigured.
    if (row >= 0 && row < static_cast<long>(timeArray_.size())) {
        cell->setClientTimeCellTitle(timeArray_[static_cast<std::size_t>(row)]);
        cell->showCheckView(_selectIndexPath && *_selectIndexPath == indexPath);
    }
    return cell;
}

std::optional<platform::CGFloat> ClientTimeView::tableViewHeightForRowAtIndexPath(const std::shared_ptr<
                                                                                      platform::UITableView>&,
    const platform::NSIndexPath&)
{
    // Each row is a fixed 44 pt high.
    return 44;
}

void ClientTimeView::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
    const platform::NSIndexPath& indexPath)
{
    // Calling the delegate may change this view; keep it alive until the end.
    const auto protector = shared_from_this();
    // If the previously checked row is off screen, the cast yields null and nothing changes; its
    // cell reads _selectIndexPath when it is next dequeued.
    if (_selectIndexPath) {
        if (auto marked
            = std::dynamic_pointer_cast<ClientTimeCell>(tableView->cellForRowAtIndexPath(*_selectIndexPath)))
            marked->showCheckView(false);
    }
    if (auto tapped = std::dynamic_pointer_cast<ClientTimeCell>(tableView->cellForRowAtIndexPath(indexPath)))
        tapped->showCheckView(true);
    // Only the index path moves on a tap; selectType_ keeps the value last set by the host.
    _selectIndexPath = indexPath;
    // The host is held weakly; if it is gone, the tap only moves the check.
    if (auto host = delegate_.lock())
        host->selectClientWithIndex(indexPath.row());
}
