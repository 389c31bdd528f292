/*
 * Builds this month's commission screen. viewDidLoad creates the network manager, the table and
 * five placeholder rows from kMonthRows, then asks once for the current month's unconfirmed sums.
 * handleMonthReply matches each returned model to its row by fee type code and reloads the table;
 * a row with no match keeps a null object. A tap hands the row index and the shared row list to
 * MonthDetailVC, so the order of kMonthRows fixes both the table order and the index the detail
 * screen receives.
 */
#include "modules/promoter/commission/MonthVC.h"

#include "Common/categories/YRSafeCategory.h"
#include "Common/models/CommissionMonthModel.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/HVKReplyEnvelope.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/VcNetManager.h"
#include "modules/promoter/commission/MonthCell.h"
#include "modules/promoter/commission/MonthDetailVC.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/libs/MTLJSONAdapter.h"
#include "platform/uikit/UINavigationController.h"

namespace {

// The rows in their fixed order, with the fee type code that fills each.
const struct {
    const char* title;
    std::int32_t businessType;
} kMonthRows[] = {
    { "代购订单提成", 1 },
    { "推广客户订单提成", 2 },
    { "代购订单退货代扣", 11 },
    { "推广客户订单退货代扣", 12 },
    { "调账", 6 },
};

} // namespace

std::shared_ptr<MonthVC> MonthVC::create()
{
    std::shared_ptr<MonthVC> controller(new MonthVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

MonthVC::~MonthVC()
{
    if (_vcNetManager)
        _vcNetManager->invalidateSessionCancelingTasks(true);
}

void MonthVC::viewDidLoad()
{
    platform::UIViewController::viewDidLoad();
    view()->setBackgroundColor(CommissionScreens::pageBackground());
    _vcNetManager = VcNetManager::initWithVc(sharedAs<MonthVC>());
    // The row list is made before initDataArray and loadData because a reply only writes into rows
    // that already exist, found by index; without the five placeholders every model would be
    // dropped.
    _monthArray = std::make_shared<CommissionMonthRows>();
    addMonthList();
    initDataArray();
    loadData();
}

void MonthVC::viewWillAppear(bool animated)
{
    platform::UIViewController::viewWillAppear(animated);
    CommissionScreens::sendPageView("benyue1", "yongjin");
}

void MonthVC::addMonthList()
{
    const auto bounds = view()->bounds();
    _monthTableView
        = CommissionScreens::makeList({ 0, 0, bounds.size.width, CommissionScreens::listHeight(bounds.size.height) },
            sharedAs<MonthVC>(), sharedAs<MonthVC>());
    auto header = platform::UIView::create({ 0, 0, _monthTableView->frame().size.width, 10 });
    header->setBackgroundColor(platform::UIColor::clearColor());
    _monthTableView->setTableHeaderView(header);
    view()->addSubview(_monthTableView);
}

void MonthVC::initDataArray()
{
    for (const auto& row : kMonthRows)
        _monthArray->push_back({ row.title, nullptr });
}

void MonthVC::loadData()
{
    ScreenRequest::send(*_vcNetManager,
        DeliveryNetAPI::getUnconfirmFeeSum(CommissionScreens::stationCode(), "CURRENTMONTH"), sharedAs<MonthVC>(),
        &MonthVC::handleMonthReply);
}

void MonthVC::handleMonthReply(const std::optional<nlohmann::json>& reply)
{
    // Only a present reply whose code is non-zero returns early, without a reload; any other
    // reply, including none, goes on to the parse below and ends with a reload.
    if (reply && HVKReplyEnvelope::code(reply).value_or(0) != 0)
        return;
    if (const auto payload = HVKReplyEnvelope::gatewayPayload(reply)) {
        if (const auto sums = YRSafeCategory::arrayForKeySafe(*payload, "data")) {
            for (const auto& element : *sums) {
                // An element the adapter cannot turn into a model is skipped, and the other
                // elements are still read.
                if (auto model = platform::MTLJSONAdapter::modelOfClass<CommissionMonthModel>(element))
                    handleModelAddToArrayWithModel(model);
            }
        }
    }
    // The reload runs even when no row changed, so the placeholders show without an amount.
    _monthTableView->reloadData();
}

void MonthVC::handleModelAddToArrayWithModel(const std::shared_ptr<CommissionMonthModel>& model)
{
    // Row i is kMonthRows[i], and the bound on both sizes keeps the write in range. The first row
    // whose code matches takes the model, so code 6 lands in row 4. A second model with the same
    // code replaces the first, and a code listed nowhere is dropped.
    for (std::size_t i = 0; i < std::size(kMonthRows) && i < _monthArray->size(); ++i) {
        if (kMonthRows[i].businessType == model->businessType()) {
            (*_monthArray)[i].object = model;
            return;
        }
    }
}

long MonthVC::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long)
{
    return static_cast<long>(_monthArray->size());
}

std::shared_ptr<platform::UITableViewCell> MonthVC::
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath)
{
    auto cell = CommissionScreens::dequeueCell<MonthCell>(tableView, "MonthCell");
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row < _monthArray->size()) {
        const auto& shown = (*_monthArray)[row];
        // The title gets the currency unit appended; the object is still null for a row the reply
        // has not filled.
        cell->setMothCellTitle(platform::NSString::stringWithFormat("%@(单位:元)", shown.title), shown.object);
    }
    return cell;
}

std::optional<platform::CGFloat> MonthVC::tableViewHeightForRowAtIndexPath(const std::shared_ptr<
                                                                               platform::UITableView>&,
    const platform::NSIndexPath&)
{
    // Every row has the same fixed height.
    return 140;
}

void MonthVC::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<platform::UITableView>&,
    const platform::NSIndexPath& indexPath)
{
    auto detail = MonthDetailVC::create();
    // The detail screen gets the row's position in kMonthRows, not the fee code: index 2 stands
    // for code 11.
    detail->setSelectType(indexPath.row());
    detail->setSectionArray(_monthArray);
    // Without a navigation controller the detail screen is built and then dropped.
    if (auto navigation = navigationController())
        navigation->pushViewController(detail, true);
}
