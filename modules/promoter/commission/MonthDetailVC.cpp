/*
 * viewDidLoad builds the list with its total band, the drop-down of types and the navigation
 * title, then starts the pull-down refresh, which asks for the first page. selectType_ indexes
 * kMonthDetailTypes for the name and service code and the shared month rows for the band's caption
 * and total. Each request carries a pager ticket to handlePage, where the pager decides what
 * enters _monthDetailArray.
 */
#include "modules/promoter/commission/MonthDetailVC.h"

#include <algorithm>

#include "Common/CFunction.h"
#include "Common/models/CommissionMonthDetailModel.h"
#include "Common/models/CommissionMonthModel.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/VcNetManager.h"
#include "modules/promoter/commission/MonthDetailCell.h"
#include "modules/promoter/shared/ClientTimeView.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/libs/MTLJSONAdapter.h"
#include "platform/libs/UIScrollViewMJRefresh.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"

namespace {

// The fee types by index: the navigation title's name and the code sent to the service.
const struct {
    const char* name;
    int code;
} kMonthDetailTypes[] = {
    { "代购订单提成", 1 },
    { "推广客户订单提成", 2 },
    { "代购订单退货代扣", 11 },
    { "推广客户退货代扣", 12 },
    { "调账", 6 },
};

// Taken from the table itself, so every bounds check on selectType_ follows the table's length.
constexpr long kMonthDetailTypeCount = static_cast<long>(std::size(kMonthDetailTypes));

} // namespace

std::shared_ptr<MonthDetailVC> MonthDetailVC::create()
{
    std::shared_ptr<MonthDetailVC> controller(new MonthDetailVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

MonthDetailVC::~MonthDetailVC()
{
    if (_vcNetManager)
        _vcNetManager->invalidateSessionCancelingTasks(true);
}

void MonthDetailVC::viewDidLoad()
{
    platform::UIViewController::viewDidLoad();
    // The manager comes first, because the refresh started at the end of this method sends a
    // request through it.
    _vcNetManager = VcNetManager::initWithVc(sharedAs<MonthDetailVC>());
    view()->setBackgroundColor(platform::UIColor::whiteColor());
    _monthDetailArray.clear();
    // _timeArray is filled before addCategoryView hands it to the drop-down and before the title
    // is picked from it.
    for (const auto& type : kMonthDetailTypes)
        _timeArray.emplace_back(type.name);
    isShowCategoryView_ = false;
    // The list comes before refreshView because it creates the band labels and _menuIV, and the
    // title before it because refreshNavView lays out _navTitle.
    addMonthList();
    addCategoryView();
    addNavViewWithTitle(selectType_ >= 0 && selectType_ < kMonthDetailTypeCount ? _timeArray[selectType_] : "");
    setTotalMoneyByIndex(selectType_);
    refreshView();
    // Starting the header refresh runs headerRereshing, so the first page goes through the same
    // path as a pull-down.
    platform::UIScrollViewMJRefresh::headerBeginRefreshing(_detailTableView);
}

void MonthDetailVC::viewWillAppear(bool animated)
{
    platform::UIViewController::viewWillAppear(animated);
    CommissionScreens::sendPageView("benyue2", "benyue1");
}

void MonthDetailVC::addMonthList()
{
    using namespace CommissionScreens;
    const auto bounds = view()->bounds();
    const platform::CGFloat screenWidth = platform::UIScreen::mainScreen().bounds().size.width;
    _detailTableView = makeList({ 0, 0, bounds.size.width, listHeight(bounds.size.height) }, sharedAs<MonthDetailVC>(),
        sharedAs<MonthDetailVC>());
    // This position is only a start; refreshNavView moves the icon to suit the width of the type's
    // name.
    _menuIV = platform::UIImageView::create({ screenWidth / 2 - 28, 13, 15, 15 });
    _menuIV->setImage(platform::UIImage::imageNamed("clitent_customer_icon"));
    const auto band = makeTotalBand(_detailTableView->frame().size.width, _menuIV);
    _tableTitleLab = band.caption;
    _totalNumLab = band.total;
    _detailTableView->setTableHeaderView(band.header);
    view()->addSubview(_detailTableView);

    platform::UIScrollViewMJRefresh::addHeaderWithTarget(_detailTableView, sharedAs<MonthDetailVC>(),
        &MonthDetailVC::headerRereshing);
    platform::UIScrollViewMJRefresh::addFooterWithTarget(_detailTableView, sharedAs<MonthDetailVC>(),
        &MonthDetailVC::loadMoreData);
}

void MonthDetailVC::addCategoryView()
{
    const auto bounds = view()->bounds();
    _timeListView = CommissionScreens::addChoiceList(view(),
        { 0, 0, bounds.size.width, CommissionScreens::listHeight(bounds.size.height) }, sharedAs<MonthDetailVC>(),
        _timeArray, selectType_);
}

void MonthDetailVC::addNavViewWithTitle(const std::string& title)
{
    _navTitle = CommissionScreens::addDropDownTitle(sharedAs<MonthDetailVC>(), title);
}

void MonthDetailVC::backVC()
{
    if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void MonthDetailVC::clickedCategoryBtn()
{
    // Used both for a title tap and after a choice, so choosing from the open list also shuts it.
    isShowCategoryView_ = !isShowCategoryView_;
    CommissionScreens::setDropDownOpen(_navTitle, _timeListView, isShowCategoryView_);
}

void MonthDetailVC::selectClientWithIndex(long index)
{
    // Set first, because refreshView and requestPage both read it.
    selectType_ = index;
    clickedCategoryBtn();
    refreshView();
    // One type's orders never stand under another type's band, not even while the new type's
    // first page is on its way.
    _monthDetailArray.clear();
    _detailTableView->reloadData();
    requestPage(pager_.beginFirstPageOfNewList());
}

void MonthDetailVC::refreshView()
{
    std::string caption;
    // With no rows, or a type beyond them, the caption is empty and the band reads "(元)"; with
    // rows and selectType_ 1 it reads row 1's title followed by "(元)".
    if (sectionArray_ && selectType_ >= 0 && selectType_ < static_cast<long>(sectionArray_->size()))
        caption = (*sectionArray_)[static_cast<std::size_t>(selectType_)].title;
    _tableTitleLab->setText(platform::NSString::stringWithFormat("%@(元)", caption));
    setTotalMoneyByIndex(selectType_);
    refreshNavView();
}

void MonthDetailVC::setTotalMoneyByIndex(long index)
{
    std::shared_ptr<CommissionMonthModel> model;
    if (sectionArray_ && index >= 0 && index < static_cast<long>(sectionArray_->size()))
        model = (*sectionArray_)[static_cast<std::size_t>(index)].object;
    // A missing row, or a row whose sum is still null, shows "0".
    _totalNumLab->setText(model ? CommissionScreens::money(model->sumMoney()) : "0");
}

void MonthDetailVC::refreshNavView()
{
    const std::string name = selectType_ >= 0 && selectType_ < kMonthDetailTypeCount ? _timeArray[selectType_] : "";
    // Example: on a 375-point screen with a name 120 points wide, the icon goes to x 99.5, 28
    // points left of where the centred name starts.
    const platform::CGFloat w
        = CFunction::getTextSize(name, CommissionScreens::dropDownTitleFont(), { 10000, 44 }).width;
    const platform::CGFloat screenWidth = platform::UIScreen::mainScreen().bounds().size.width;
    _menuIV->setFrame({ (screenWidth - w) / 2 - 28, 13, 15, 15 });
    CommissionScreens::layoutDropDownTitle(_navTitle, name, view()->bounds().size.width);
}

// A pull-down starts over at the current type's first page.
void MonthDetailVC::headerRereshing() { requestPage(pager_.beginFirstPage()); }

// A pull-up asks the pager for the next page's ticket.
void MonthDetailVC::loadMoreData() { requestPage(pager_.beginNextPage()); }

void MonthDetailVC::requestPage(const CommissionPager::Ticket& ticket)
{
    // A type outside the table sends code 0; the code goes as text, the page number comes from the
    // ticket, and the ticket is passed on to handlePage.
    const int code = selectType_ >= 0 && selectType_ < kMonthDetailTypeCount ? kMonthDetailTypes[selectType_].code : 0;
    ScreenRequest::send(*_vcNetManager,
        DeliveryNetAPI::getUnconfirmFeeDetailByStationCode(CommissionScreens::stationCode(), "CURRENTMONTH",
            platform::NSString::stringWithFormat("%i", code), static_cast<int>(ticket.page)),
        sharedAs<MonthDetailVC>(), &MonthDetailVC::handlePage, ticket);
}

void MonthDetailVC::handlePage(const CommissionPager::Ticket& ticket, const std::optional<nlohmann::json>& reply)
{
    // finishInto decides from the ticket and reply whether _monthDetailArray changes; the table is
    // redrawn only on a true result.
    if (pager_.finishInto(ticket, reply, _detailTableView, _monthDetailArray))
        _detailTableView->reloadData();
}

long MonthDetailVC::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long)
{
    return static_cast<long>(_monthDetailArray.size());
}

std::shared_ptr<platform::UITableViewCell> MonthDetailVC::
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath)
{
    auto cell = CommissionScreens::dequeueCell<MonthDetailCell>(tableView, "MonthDetailCell");
    const auto row = static_cast<std::size_t>(indexPath.row());
    // The guard stops a row beyond the array from being read; an order with no number shows an
    // empty text.
    if (row < _monthDetailArray.size()) {
        const auto& order = _monthDetailArray[row];
        cell->setMonthDetailOrder(order->orderNO().value_or(""), CommissionScreens::money(order->orderAmount()),
            CommissionScreens::money(order->money()));
    }
    return cell;
}

std::optional<platform::CGFloat> MonthDetailVC::tableViewHeightForRowAtIndexPath(const std::shared_ptr<
                                                                                     platform::UITableView>&,
    const platform::NSIndexPath&)
{
    // 77 points matches the hairline each MonthDetailCell draws at y 76.5.
    return 77;
}
