/*
 * Shows one kind's goods as a paged list, two goods per table row. viewDidLoad makes the network
 * manager and the table, then asks for the first page. Pull-down asks for page 0 again and pull-up
 * asks for the next page. Each request carries a pager ticket, and handleGoodsReply gives the
 * ticket back to the shared pager, which decides whether the reply is stale, whether it is
 * accepted and whether it replaces the rows. Row r shows goods 2r and 2r + 1, and the cell's tag
 * carries r, so pushGoodsWebView can tell which good a tap means.
 */
#include "modules/promoter/street/QHStreetListVC.h"

#include "Common/CFunction.h"
#include "Common/models/StreetItem.h"
#include "Common/models/StreetKindModel.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/HVKReplyEnvelope.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/VcNetManager.h"
#include "modules/promoter/HomeEntries.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "modules/promoter/web/PublicWebViewVC.h"
#include "platform/libs/UIScrollViewMJRefresh.h"
#include "platform/uikit/UIColor.h"

std::shared_ptr<QHStreetListVC> QHStreetListVC::create()
{
    return std::shared_ptr<QHStreetListVC>(new QHStreetListVC());
}

QHStreetListVC::~QHStreetListVC()
{
    // The session would otherwise keep the manager; a running request completes as cancelled and
    // its completion finds no list.
    if (vcNetManger_)
        vcNetManger_->invalidateSessionCancelingTasks(true);
}

void QHStreetListVC::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // If no kind was set, the title is empty.
    setTitle(currentModel_ ? currentModel_->name() : std::nullopt);
    view()->setBackgroundColor(platform::UIColor::whiteColor());
    // The manager is made before the table and the first request, because the request is sent
    // through it and its reply handler reloads the table.
    vcNetManger_ = VcNetManager::initWithVc(sharedAs<QHStreetListVC>());
    isHaveMove_ = true;
    goodsArray_.clear();
    addGoodsTableView();
    loadGoodsRequest(false);
}

void QHStreetListVC::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    CommissionScreens::sendPageView("qihuaijie2", "qihuaijie1");
}

void QHStreetListVC::addGoodsTableView()
{
    const auto bounds = view()->bounds();
    goodsTableView_
        = CommissionScreens::makeList({ 0, 0, bounds.size.width, CommissionScreens::listHeight(bounds.size.height) },
            sharedAs<QHStreetListVC>(), sharedAs<QHStreetListVC>());
    view()->addSubview(goodsTableView_);
    platform::UIScrollViewMJRefresh::addHeaderWithTarget(goodsTableView_, sharedAs<QHStreetListVC>(),
        &QHStreetListVC::headerRereshing);
    platform::UIScrollViewMJRefresh::addFooterWithTarget(goodsTableView_, sharedAs<QHStreetListVC>(),
        &QHStreetListVC::footerRereshing);
}

void QHStreetListVC::loadGoodsRequest(bool nextPage)
{
    // Reading view() on a screen that is not yet loaded runs viewDidLoad, which is where the
    // manager is made.
    if (!vcNetManger_)
        view();
    // The ticket records the page number and which kind of pull made the request; the pager uses
    // it again when the reply arrives.
    const auto ticket = nextPage ? pager_.beginNextPage() : pager_.beginFirstPage();
    // A kind without one of its ids asks with the empty text for it.
    const auto id = [&](const std::optional<std::string>& (StreetKindModel::*field)() const) {
        return currentModel_ ? ((*currentModel_).*field)().value_or("") : std::string();
    };
    ScreenRequest::send(*vcNetManger_,
        DeliveryNetAPI::getQHStreetListWithStartPage(static_cast<int>(ticket.page), pageSize,
            id(&StreetKindModel::cid1s), id(&StreetKindModel::cid2s), id(&StreetKindModel::cid3s)),
        sharedAs<QHStreetListVC>(), &QHStreetListVC::handleGoodsReply, ticket);
}

void QHStreetListVC::handleGoodsReply(const CommissionPager::Ticket& ticket, const std::optional<nlohmann::json>& reply)
{
    // The refresh controls are updated before the stale check, so they hear about every reply,
    // including stale ones.
    const auto outcome = pager_.finish(ticket, reply);
    CommissionPager::applyToRefreshControls(goodsTableView_, ticket, outcome);
    if (outcome.stale)
        return;
    // A refusal's message is shown whether or not the pager accepts the reply; a missing message
    // shows empty text.
    if (const auto code = HVKReplyEnvelope::code(reply); code && *code != 0)
        CFunction::showMessage(HVKReplyEnvelope::message(reply).value_or(""));
    if (!outcome.accepted)
        return;
    // An accepted empty page ends the paging: the next pull-up hides the footer and sends no
    // request.
    isHaveMove_ = !outcome.items.empty();
    if (outcome.replace)
        goodsArray_.clear();
    // Items that do not map to a StreetItem are skipped, so a page can add fewer goods than it had
    // items.
    for (const auto& item : outcome.items)
        if (auto good = platform::MTLJSONAdapter::modelOfClass<StreetItem>(item))
            goodsArray_.push_back(std::move(good));
    goodsTableView_->reloadData();
}

void QHStreetListVC::headerRereshing()
{
    // The goods stay until a first page replaces them, so no row reads past the list meanwhile.
    loadGoodsRequest(false);
}

void QHStreetListVC::footerRereshing()
{
    // Once an empty page has come, pull-up sends no request and hides the footer instead.
    if (!isHaveMove_) {
        platform::UIScrollViewMJRefresh::setFooterHidden(goodsTableView_, true);
        return;
    }
    loadGoodsRequest(true);
}

// Rounds n / 2 up: 5 goods give 3 rows, and the last row holds one good.
long QHStreetListVC::getStreetLineNum() const { return static_cast<long>((goodsArray_.size() + 1) / 2); }

long QHStreetListVC::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long)
{
    return getStreetLineNum();
}

std::shared_ptr<platform::UITableViewCell> QHStreetListVC::
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<StreetGoodsCell>(
        tableView->dequeueReusableCellWithIdentifier(StreetGoodsCell::reuseIdentifier));
    if (!cell) {
        cell = StreetGoodsCell::create(platform::UITableViewCellStyleDefault,
            std::string(StreetGoodsCell::reuseIdentifier));
        // The delegate is set only on newly made cells; reused cells keep the one they already
        // have.
        cell->setDelegate(std::static_pointer_cast<StreetGoodsCellDelegate>(sharedAs<QHStreetListVC>()));
    }
    const long row = indexPath.row();
    // The tag carries the row, which pushGoodsWebView needs to find the tapped good.
    cell->setTag(row);
    std::vector<std::shared_ptr<StreetItem>> goods;
    // Row r gets goods 2r and 2r + 1 when they exist. With 5 goods, row 2 gets only good 4, so its
    // right tile is hidden.
    for (long i = 2 * row; i < 2 * row + 2; ++i)
        if (i >= 0 && static_cast<std::size_t>(i) < goodsArray_.size())
            goods.push_back(goodsArray_[static_cast<std::size_t>(i)]);
    cell->setStreetGoodsCellWithArray(goods);
    return cell;
}

std::optional<platform::CGFloat> QHStreetListVC::tableViewHeightForRowAtIndexPath(const std::shared_ptr<
                                                                                      platform::UITableView>&,
    const platform::NSIndexPath&)
{
    // Every row has the same fixed height, whatever it holds.
    return StreetGoodsCell::rowHeight;
}

void QHStreetListVC::pushGoodsWebView(long index, const std::shared_ptr<StreetGoodsCell>& cell)
{
    if (!cell)
        return;
    // Row 2's right tile gives 2 × 2 + 1 = 5. The checks below drop taps whose index no longer
    // falls inside the goods list.
    const long good = 2 * cell->tag() + index;
    if (index < 0 || index > 1 || cell->tag() < 0 || good < 0 || static_cast<std::size_t>(good) >= goodsArray_.size())
        return;
    auto page = PublicWebViewVC::create();
    page->setUrlString(goodsArray_[static_cast<std::size_t>(good)]->url());
    HomeEntries::pushHidingBottomBar(*this, page);
}
