/*
 * Shows one settlement's fee lines. The owner sets the history model before the view loads;
 * viewDidLoad then builds the table with its total band, fills the band from that model and starts
 * a pull-down refresh. Each refresh or load-more asks CommissionPager for a ticket and sends the
 * page request with it. The ticket and reply then go back to the pager, which updates _dataArray
 * and the refresh controls; the table reloads only when the pager reports it applied the page.
 */
#include "modules/promoter/commission/OrderDetailVC.h"

#include "Common/CFunction.h"
#include "Common/models/BusinessTypeName.h"
#include "Common/models/CommissionHistoryModel.h"
#include "Common/models/OrderDetailModel.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/VcNetManager.h"
#include "modules/promoter/commission/OrderDetailCell.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/libs/MTLJSONAdapter.h"
#include "platform/libs/UIScrollViewMJRefresh.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

std::shared_ptr<OrderDetailVC> OrderDetailVC::create()
{
    std::shared_ptr<OrderDetailVC> controller(new OrderDetailVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

OrderDetailVC::~OrderDetailVC()
{
    if (_vcNetManager)
        _vcNetManager->invalidateSessionCancelingTasks(true);
}

void OrderDetailVC::viewDidLoad()
{
    platform::UIViewController::viewDidLoad();
    view()->setBackgroundColor(platform::UIColor::whiteColor());
    _vcNetManager = VcNetManager::initWithVc(sharedAs<OrderDetailVC>());
    // refreshView uses the caption, icon and total labels that addMonthList creates, so the table
    // must be built first.
    addMonthList();
    // The header is filled only here, so a history model set after the view has loaded leaves the
    // placeholder caption.
    refreshView();
    // Starting the header refresh runs headerRereshing through the target registered in
    // addMonthList, which loads the first page.
    platform::UIScrollViewMJRefresh::headerBeginRefreshing(_orderTableView);
}

void OrderDetailVC::viewWillAppear(bool animated)
{
    platform::UIViewController::viewWillAppear(animated);
    CommissionScreens::sendPageView("lishi3", "lishi2");
}

void OrderDetailVC::addMonthList()
{
    using namespace CommissionScreens;
    const auto bounds = view()->bounds();
    const platform::CGFloat screenWidth = platform::UIScreen::mainScreen().bounds().size.width;
    _orderTableView = makeList({ 0, 0, bounds.size.width, listHeight(bounds.size.height) }, sharedAs<OrderDetailVC>(),
        sharedAs<OrderDetailVC>());
    const platform::CGFloat tableWidth = _orderTableView->frame().size.width;
    const std::string placeholder = "结算单金额(元)";
    // This measures the caption at the 12-point system font, bounded by the table width, to place
    // the icon beside it.
    const platform::CGFloat titleWidth
        = CFunction::getTextSize(placeholder, platform::UIFont::systemFontOfSize(12), { tableWidth, 12 }).width;
    // The 33-point icon sits just left of a centred caption. With a 375-point screen and a
    // 100-point caption, x = (375 - 100) / 2 - 33 = 104.5.
    _menuIV = platform::UIImageView::create({ (screenWidth - titleWidth) / 2 - 33, 13, 33, 20 });
    _menuIV->setImage(platform::UIImage::imageNamed("money_y"));
    const auto band = makeTotalBand(tableWidth, _menuIV);
    _tableTitleLab = band.caption;
    _tableTitleLab->setText(placeholder);
    _totalNumLab = band.total;
    _orderTableView->setTableHeaderView(band.header);
    view()->addSubview(_orderTableView);

    platform::UIScrollViewMJRefresh::addHeaderWithTarget(_orderTableView, sharedAs<OrderDetailVC>(),
        &OrderDetailVC::headerRereshing);
    platform::UIScrollViewMJRefresh::addFooterWithTarget(_orderTableView, sharedAs<OrderDetailVC>(),
        &OrderDetailVC::loadMoreData);
}

void OrderDetailVC::refreshView()
{
    if (!_historyModel)
        return;
    // The caption now includes the settlement number, so its width changes and the icon is moved
    // with the same formula.
    _tableTitleLab->setText(platform::NSString::stringWithFormat("结算单%i金额(元)", _historyModel->orderID()));
    const platform::CGFloat screenWidth = platform::UIScreen::mainScreen().bounds().size.width;
    const platform::CGFloat titleWidth = CFunction::getTextSize(_tableTitleLab->text(),
        platform::UIFont::systemFontOfSize(12), { _orderTableView->frame().size.width, 12 })
                                             .width;
    auto icon = _menuIV->frame();
    icon.origin.x = (screenWidth - titleWidth) / 2 - 33;
    _menuIV->setFrame(icon);
    // The band shows payable minus receivable, so an apMoney of 120 and an arMoney of 20 show as
    // 100, formatted by money().
    _totalNumLab->setText(CommissionScreens::money(_historyModel->apMoney() - _historyModel->arMoney()));
}

void OrderDetailVC::headerRereshing() { requestPage(pager_.beginFirstPage()); }

void OrderDetailVC::loadMoreData() { requestPage(pager_.beginNextPage()); }

void OrderDetailVC::requestPage(const CommissionPager::Ticket& ticket)
{
    // Without a history model the request asks for settlement 0.
    const int settlementId = _historyModel ? _historyModel->orderID() : 0;
    ScreenRequest::sendWithoutProgressView(*_vcNetManager,
        DeliveryNetAPI::getConfirmedFeeDetailBySettlementId(settlementId, static_cast<int>(ticket.page)),
        sharedAs<OrderDetailVC>(), &OrderDetailVC::handlePage, ticket);
}

void OrderDetailVC::handlePage(const CommissionPager::Ticket& ticket, const std::optional<nlohmann::json>& reply)
{
    // The pager merges the page into _dataArray and settles the refresh controls; this method only
    // reloads when the pager reports true.
    if (pager_.finishInto(ticket, reply, _orderTableView, _dataArray))
        _orderTableView->reloadData();
}

long OrderDetailVC::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long)
{
    return static_cast<long>(_dataArray.size());
}

std::shared_ptr<platform::UITableViewCell> OrderDetailVC::
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath)
{
    auto cell = CommissionScreens::dequeueCell<OrderDetailCell>(tableView, "OrderDetailCell");
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row < _dataArray.size()) {
        const auto& line = _dataArray[row];
        // A missing order id or a fee type with no name shows as empty text, and both amounts go
        // through money().
        cell->setDetailOrder(line->orderID().value_or(""), CommissionScreens::money(line->orderAmount()),
            CommissionScreens::money(line->money()), businessTypeName(line->businessType()).value_or(""));
    }
    return cell;
}

std::optional<platform::CGFloat> OrderDetailVC::tableViewHeightForRowAtIndexPath(const std::shared_ptr<
                                                                                     platform::UITableView>&,
    const platform::NSIndexPath&)
{
    // The 99-point height matches the rule that OrderDetailCell draws at y 98.5.
    return 99;
}
