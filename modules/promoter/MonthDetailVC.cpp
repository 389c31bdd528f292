#include "modules/promoter/MonthDetailVC.h"

#include <algorithm>

#include "Common/CFunction.h"
#include "Common/CommissionMonthDetailModel.h"
#include "Common/CommissionMonthModel.h"
#include "Common/DeliveryNetAPI.h"
#include "Common/HVKNetShowSetup.h"
#include "Common/VcNetManager.h"
#include "modules/promoter/ClientTimeView.h"
#include "modules/promoter/CommissionScreens.h"
#include "modules/promoter/MonthDetailCell.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/libs/MTLJSONAdapter.h"
#include "platform/libs/UIScrollViewMJRefresh.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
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

constexpr long kMonthDetailTypeCount = static_cast<long>(std::size(kMonthDetailTypes));

platform::UIFont monthDetailTitleFont() { return platform::UIFont::fontWithName("Helvetica-Bold", 16); }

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
    _vcNetManager = VcNetManager::initWithVc(sharedAs<MonthDetailVC>());
    view()->setBackgroundColor(platform::UIColor::whiteColor());
    _monthDetailArray.clear();
    for (const auto& type : kMonthDetailTypes)
        _timeArray.emplace_back(type.name);
    isShowCategoryView_ = false;
    addMonthList();
    addCategoryView();
    addNavViewWithTitle(selectType_ >= 0 && selectType_ < kMonthDetailTypeCount ? _timeArray[selectType_] : "");
    setTotalMoneyByIndex(selectType_);
    refreshView();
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
    _timeListView = ClientTimeView::create({ 0, 0, bounds.size.width, CommissionScreens::listHeight(bounds.size.height) });
    _timeListView->setHidden(true);
    _timeListView->setDelegate(sharedAs<MonthDetailVC>());
    _timeListView->setTimeArray(_timeArray);
    _timeListView->setSelectType(selectType_);
    view()->addSubview(_timeListView);
}

void MonthDetailVC::addNavViewWithTitle(const std::string& title)
{
    auto back = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
    back->setFrame({ 0, 0, 44, 44 });
    back->setBackgroundColor(platform::UIColor::clearColor());
    back->setImage(platform::UIImage::imageNamed("left_up_button"), platform::UIControlStateNormal);
    back->setImage(platform::UIImage::imageNamed("left_down_button"), platform::UIControlStateHighlighted);
    back->setImageEdgeInsets({ 10, 0, 10, 20 });
    back->addTarget(sharedAs<MonthDetailVC>(), &MonthDetailVC::backVC, platform::UIControlEventTouchUpInside);
    navigationItem()->setLeftBarButtonItem(platform::UIBarButtonItem::createWithCustomView(back));

    auto right = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
    right->setFrame({ 0, 0, 44, 44 });
    right->setBackgroundColor(platform::UIColor::clearColor());
    navigationItem()->setRightBarButtonItem(platform::UIBarButtonItem::createWithCustomView(right));

    const platform::CGFloat width = view()->bounds().size.width;
    auto titleView = platform::UIView::create({ 0, 0, width, 44 });
    titleView->setAutoresizingMask(platform::UIViewAutoresizingFlexibleLeftMargin | platform::UIViewAutoresizingFlexibleWidth
        | platform::UIViewAutoresizingFlexibleRightMargin);
    titleView->setAutoresizesSubviews(true);
    _navTitleLab = platform::UILabel::create({ 0, 0, width, 44 });
    _navTitleLab->setBackgroundColor(platform::UIColor::clearColor());
    _navTitleLab->setFont(monthDetailTitleFont());
    _navTitleLab->setTextColor(platform::UIColor::whiteColor());
    _navTitleLab->setTextAlignment(platform::NSTextAlignmentCenter);
    _navTitleLab->setText(title);
    titleView->addSubview(_navTitleLab);
    _instructionsBtn = platform::UIButton::buttonWithType(platform::UIButtonTypeSystem);
    _instructionsBtn->setFrame({ 0, 0, 44, 44 });
    _instructionsBtn->setBackgroundColor(platform::UIColor::clearColor());
    _instructionsBtn->addTarget(sharedAs<MonthDetailVC>(), &MonthDetailVC::clickedCategoryBtn,
        platform::UIControlEventTouchUpInside);
    titleView->addSubview(_instructionsBtn);
    _navUpAndBottomImg = platform::UIImageView::create({ 0, 14, 15, 15 });
    _navUpAndBottomImg->setImage(platform::UIImage::imageNamed("pullDown_icon"));
    titleView->addSubview(_navUpAndBottomImg);
    navigationItem()->setTitleView(titleView);
}

void MonthDetailVC::backVC()
{
    if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void MonthDetailVC::clickedCategoryBtn()
{
    isShowCategoryView_ = !isShowCategoryView_;
    _timeListView->setHidden(!isShowCategoryView_);
    _navUpAndBottomImg->setImage(platform::UIImage::imageNamed(isShowCategoryView_ ? "pullUp_icon" : "pullDown_icon"));
}

void MonthDetailVC::selectClientWithIndex(long index)
{
    selectType_ = index;
    clickedCategoryBtn();
    refreshView();
    // One type's orders never stand under another type's band, not even while the new type's
    // first page is on its way.
    _monthDetailArray.clear();
    _detailTableView->reloadData();
    headerRereshing();
}

void MonthDetailVC::refreshView()
{
    std::string caption;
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
    _totalNumLab->setText(model ? CommissionScreens::money(model->sumMoney()) : "0");
}

void MonthDetailVC::refreshNavView()
{
    const std::string name = selectType_ >= 0 && selectType_ < kMonthDetailTypeCount ? _timeArray[selectType_] : "";
    _navTitleLab->setText(name);
    const platform::CGFloat w = CFunction::getTextSize(name, monthDetailTitleFont(), { 10000, 44 }).width;
    const platform::CGFloat screenWidth = platform::UIScreen::mainScreen().bounds().size.width;
    _menuIV->setFrame({ (screenWidth - w) / 2 - 28, 13, 15, 15 });
    // Twice the wider bar item plus its margin: the room the navigation bar leaves the title.
    const platform::CGFloat itemsWidth = 2 * (44 + 15);
    const platform::CGFloat viewWidth = view()->bounds().size.width;
    const auto previous = _navTitleLab->frame();
    const platform::CGFloat arrowWidth = _navUpAndBottomImg->frame().size.width;
    _navTitleLab->setFrame({ (viewWidth - itemsWidth - w - arrowWidth) / 2, 0, w, previous.size.height });
    _instructionsBtn->setFrame({ previous.origin.x, previous.origin.y, viewWidth - itemsWidth, previous.size.height });
    const auto titleFrame = _navTitleLab->frame();
    _navUpAndBottomImg->setFrame({ titleFrame.origin.x + titleFrame.size.width + 5, 15, 15, 15 });
}

void MonthDetailVC::headerRereshing() { requestPage(pager_.beginFirstPage()); }

void MonthDetailVC::loadMoreData() { requestPage(pager_.beginNextPage()); }

void MonthDetailVC::requestPage(const CommissionPager::Ticket& ticket)
{
    const int code = selectType_ >= 0 && selectType_ < kMonthDetailTypeCount ? kMonthDetailTypes[selectType_].code : 0;
    auto showSet = HVKNetShowSetup::create();
    showSet->setShowHUD(true);
    showSet->setCanCancel(true);
    std::weak_ptr<MonthDetailVC> weak = sharedAs<MonthDetailVC>();
    _vcNetManager->requestWithReqSet(
        DeliveryNetAPI::getUnconfirmFeeDetailByStationCode(CommissionScreens::stationCode(), "CURRENTMONTH",
            platform::NSString::stringWithFormat("%i", code), static_cast<int>(ticket.page)),
        showSet, [weak, ticket](std::optional<nlohmann::json> reply, std::optional<platform::NSError> /*error*/) {
            if (auto self = weak.lock())
                self->handlePage(ticket, reply);
        });
}

void MonthDetailVC::handlePage(const CommissionPager::Ticket& ticket, const std::optional<nlohmann::json>& reply)
{
    if (pager_.finishInto(ticket, reply, _detailTableView, _monthDetailArray))
        _detailTableView->reloadData();
}

long MonthDetailVC::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long)
{
    return static_cast<long>(_monthDetailArray.size());
}

std::shared_ptr<platform::UITableViewCell> MonthDetailVC::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<platform::UITableView>& tableView, const platform::NSIndexPath& indexPath)
{
    auto cell = CommissionScreens::dequeueCell<MonthDetailCell>(tableView, "MonthDetailCell");
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row < _monthDetailArray.size()) {
        const auto& order = _monthDetailArray[row];
        cell->setMonthDetailOrder(order->orderNO().value_or(""), CommissionScreens::money(order->orderAmount()),
            CommissionScreens::money(order->money()));
    }
    return cell;
}

std::optional<platform::CGFloat> MonthDetailVC::tableViewHeightForRowAtIndexPath(
    const std::shared_ptr<platform::UITableView>&, const platform::NSIndexPath&)
{
    return 77;
}
