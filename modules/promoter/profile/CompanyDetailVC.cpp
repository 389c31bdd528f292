/*
 * Lists the sheets handed in through setCompanyArray. viewDidLoad builds the table with this
 * controller as both data source and delegate; rows come from _companyArray and are all 128 high.
 * A tap pushes an OrderDetailVC for that row's model. setCompanyArray reloads nothing, so the
 * array has to be set before the view loads, or companyTableView has to be reloaded afterwards.
 */
#include "modules/promoter/profile/CompanyDetailVC.h"

#include "modules/promoter/commission/OrderDetailVC.h"
#include "modules/promoter/profile/CompanyDetailCell.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/uikit/UINavigationController.h"

std::shared_ptr<CompanyDetailVC> CompanyDetailVC::create()
{
    std::shared_ptr<CompanyDetailVC> controller(new CompanyDetailVC());
    // No nib name and no bundle: the whole view is built in code in viewDidLoad.
    controller->initWithNibName({}, nullptr);
    return controller;
}

void CompanyDetailVC::viewDidLoad()
{
    platform::UIViewController::viewDidLoad();
    view()->setBackgroundColor(CommissionScreens::pageBackground());
    addClientDetailList();
}

void CompanyDetailVC::viewWillAppear(bool animated)
{
    platform::UIViewController::viewWillAppear(animated);
    // Sent on every appearance, not only the first.
    CommissionScreens::sendPageView("lishi2", "lishi1");
}

void CompanyDetailVC::addClientDetailList()
{
    const auto bounds = view()->bounds();
    // The same shared controller is passed twice, once as data source and once as delegate; the
    // height comes from listHeight applied to the view's height.
    _companyTableView
        = CommissionScreens::makeList({ 0, 0, bounds.size.width, CommissionScreens::listHeight(bounds.size.height) },
            sharedAs<CompanyDetailVC>(), sharedAs<CompanyDetailVC>());
    // A clear 10-pt header leaves a gap above the first row.
    auto header = platform::UIView::create({ 0, 0, _companyTableView->frame().size.width, 10 });
    header->setBackgroundColor(platform::UIColor::clearColor());
    _companyTableView->setTableHeaderView(header);
    view()->addSubview(_companyTableView);
}

long CompanyDetailVC::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long)
{
    return static_cast<long>(_companyArray.size());
}

std::shared_ptr<platform::UITableViewCell> CompanyDetailVC::
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath)
{
    auto cell = CommissionScreens::dequeueCell<CompanyDetailCell>(tableView, "CompanyDetailCell");
    const auto row = static_cast<std::size_t>(indexPath.row());
    // An out-of-range row returns the dequeued cell without filling it.
    if (row < _companyArray.size())
        cell->setCompanyDeailWithData(_companyArray[row]);
    return cell;
}

std::optional<platform::CGFloat> CompanyDetailVC::tableViewHeightForRowAtIndexPath(const std::shared_ptr<
                                                                                       platform::UITableView>&,
    const platform::NSIndexPath&)
{
    // Matches the cell's bottom hairline, which ends at 128.
    return 128;
}

void CompanyDetailVC::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<platform::UITableView>&,
    const platform::NSIndexPath& indexPath)
{
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= _companyArray.size())
        return;
    auto detail = OrderDetailVC::create();
    // The detail screen takes this screen's title.
    detail->setTitle(title());
    detail->setHistoryModel(_companyArray[row]);
    // Without a navigation controller the detail is built and then dropped.
    if (auto navigation = navigationController())
        navigation->pushViewController(detail, true);
}
