#include "modules/promoter/clients/ClientDetailVC.h"

#include "Common/CFunction.h"
#include "Common/categories/NSDateBBExtensions.h"
#include "Common/categories/YRSafeCategory.h"
#include "Common/models/ClientDetailModel.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/VcNetManager.h"
#include "modules/promoter/clients/ClientDetailCell.h"
#include "modules/promoter/shared/ClientTimeView.h"
#include "platform/libs/UIScrollViewMJRefresh.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"

namespace {

// The periods by index, as the title and the drop-down name them.
const char* const kClientDetailPeriods[] = { "本周新增", "本月新增", "全部" };

// The band's icon stands beside where this first caption was centred, whatever caption shows.
constexpr char kClientDetailFirstCaption[] = "本周新增客户(个)";

} // namespace

std::shared_ptr<ClientDetailVC> ClientDetailVC::create()
{
    std::shared_ptr<ClientDetailVC> controller(new ClientDetailVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

ClientDetailVC::~ClientDetailVC()
{
    // The session would otherwise keep the manager; a running request completes as cancelled and
    // its completion finds no screen.
    if (vcNetManger_)
        vcNetManger_->invalidateSessionCancelingTasks(true);
}

void ClientDetailVC::viewDidLoad()
{
    platform::UIViewController::viewDidLoad();
    view()->setBackgroundColor(platform::UIColor::whiteColor());
    detailArray_.clear();
    categoryArray_.assign(std::begin(kClientDetailPeriods), std::end(kClientDetailPeriods));
    isShowCategoryView_ = false;
    vcNetManger_ = VcNetManager::initWithVc(sharedAs<ClientDetailVC>());
    addClientDetailList();
    addCategoryView();
    addNavViewWithTitle(periodName());
    refreshView();
    platform::UIScrollViewMJRefresh::headerBeginRefreshing(detailTableView_);
}

void ClientDetailVC::viewWillAppear(bool animated)
{
    platform::UIViewController::viewWillAppear(animated);
    CommissionScreens::sendPageView("kehu3", "kehu1");
}

std::string ClientDetailVC::periodName() const
{
    if (selectType_ < 0 || static_cast<std::size_t>(selectType_) >= categoryArray_.size())
        return "";
    return categoryArray_[static_cast<std::size_t>(selectType_)];
}

void ClientDetailVC::addClientDetailList()
{
    using namespace CommissionScreens;
    const auto bounds = view()->bounds();
    const platform::CGFloat screenWidth = platform::UIScreen::mainScreen().bounds().size.width;
    detailTableView_ = makeList({ 0, 0, bounds.size.width, listHeight(bounds.size.height) }, sharedAs<ClientDetailVC>(),
        sharedAs<ClientDetailVC>());
    const platform::CGFloat captionWidth = CFunction::getTextSize(std::string(kClientDetailFirstCaption),
        platform::UIFont::systemFontOfSize(12), { 10000, 12 })
                                               .width;
    customerIcon_ = platform::UIImageView::create({ (screenWidth - captionWidth) / 2 - 28, 13, 15, 15 });
    customerIcon_->setImage(platform::UIImage::imageNamed("clitent_customer_icon"));
    const auto band = makeTotalBand(detailTableView_->frame().size.width, customerIcon_);
    tableTitleLab_ = band.caption;
    tableTitleLab_->setText(std::string(kClientDetailFirstCaption));
    totalNumLab_ = band.total;
    totalNumLab_->setText(std::string("0"));
    detailTableView_->setTableHeaderView(band.header);
    view()->addSubview(detailTableView_);

    platform::UIScrollViewMJRefresh::addHeaderWithTarget(detailTableView_, sharedAs<ClientDetailVC>(),
        &ClientDetailVC::headerRereshing);
    platform::UIScrollViewMJRefresh::addFooterWithTarget(detailTableView_, sharedAs<ClientDetailVC>(),
        &ClientDetailVC::loadMoreData);
}

void ClientDetailVC::addCategoryView()
{
    timeListView_ = CommissionScreens::addChoiceList(view(), detailTableView_->frame(), sharedAs<ClientDetailVC>(),
        categoryArray_, selectType_);
}

void ClientDetailVC::addNavViewWithTitle(const std::string& title)
{
    navTitle_ = CommissionScreens::addDropDownTitle(sharedAs<ClientDetailVC>(), title);
}

void ClientDetailVC::refreshView()
{
    tableTitleLab_->setText(std::string("数量 (个)"));
    refreshNavView();
}

void ClientDetailVC::refreshNavView()
{
    CommissionScreens::layoutDropDownTitle(navTitle_, periodName(), view()->bounds().size.width);
}

void ClientDetailVC::clickedCategoryBtn()
{
    isShowCategoryView_ = !isShowCategoryView_;
    CommissionScreens::setDropDownOpen(navTitle_, timeListView_, isShowCategoryView_);
}

void ClientDetailVC::selectClientWithIndex(long index)
{
    const bool samePeriod = index == selectType_;
    selectType_ = index;
    if (isShowCategoryView_)
        clickedCategoryBtn();
    refreshView();
    if (samePeriod) {
        headerRereshing();
        return;
    }
    // One period's customers never stand under another period's title, not even while the new
    // period's first page is on its way.
    detailArray_.clear();
    totalCount_ = 0;
    showTotal();
    detailTableView_->reloadData();
    requestPage(pager_.beginFirstPageOfNewList());
}

void ClientDetailVC::headerRereshing() { requestPage(pager_.beginFirstPage()); }

void ClientDetailVC::loadMoreData() { requestPage(pager_.beginNextPage()); }

void ClientDetailVC::backVC()
{
    if (const auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void ClientDetailVC::requestPage(const CommissionPager::Ticket& ticket)
{
    ScreenRequest::send(*vcNetManger_, DeliveryNetAPI::getMyClientDetailStartPage(ticket.page, pageSize, selectType_),
        sharedAs<ClientDetailVC>(), &ClientDetailVC::handlePage, ticket);
}

void ClientDetailVC::handlePage(const CommissionPager::Ticket& ticket, const std::optional<nlohmann::json>& reply)
{
    const auto outcome = pager_.finish(ticket, reply);
    CommissionPager::applyToRefreshControls(detailTableView_, ticket, outcome);
    if (!outcome.accepted)
        return;
    if (outcome.replace) {
        detailArray_.clear();
        // A first page counts from nothing: without the page's count the total reads 0.
        totalCount_ = 0;
    }
    for (const auto& element : outcome.items)
        if (auto customer = customerOfElement(element))
            detailArray_.push_back(std::move(customer));
    if (outcome.totalRow)
        totalCount_ = *outcome.totalRow;
    showTotal();
    detailTableView_->reloadData();
}

void ClientDetailVC::showTotal() { totalNumLab_->setText(std::to_string(totalCount_)); }

std::shared_ptr<ClientDetailModel> ClientDetailVC::customerOfElement(const nlohmann::json& element)
{
    if (!element.is_object())
        return nullptr;
    auto customer = ClientDetailModel::create();
    customer->setQhAccount(YRSafeCategory::stringForKeySafe(element, "qhAccount").value_or(""));
    const auto time = element.find("createTime");
    const long long millis = time == element.end() ? 0 : YRSafeCategory::longLongValueSafe(*time);
    customer->setCreateTime(CFunction::stringFromDate(NSDateBBExtensions::dateFromMillis(millis)));
    return customer;
}

long ClientDetailVC::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long)
{
    return static_cast<long>(detailArray_.size());
}

std::shared_ptr<platform::UITableViewCell> ClientDetailVC::
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath)
{
    auto cell = CommissionScreens::dequeueCell<ClientDetailCell>(tableView, ClientDetailCell::reuseIdentifier);
    const long row = indexPath.row();
    if (row >= 0 && static_cast<std::size_t>(row) < detailArray_.size()) {
        const auto& customer = detailArray_[static_cast<std::size_t>(row)];
        cell->setClientDetailDate(customer->createTime().value_or(""), customer->qhAccount().value_or(""));
    }
    return cell;
}

std::optional<platform::CGFloat> ClientDetailVC::tableViewHeightForRowAtIndexPath(const std::shared_ptr<
                                                                                      platform::UITableView>&,
    const platform::NSIndexPath&)
{
    return ClientDetailCell::rowHeight;
}
