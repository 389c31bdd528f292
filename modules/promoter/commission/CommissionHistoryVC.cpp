/*
 * Lists recent months as collapsible cards of settled commission and loads each month's sheets on
 * demand. Each month has a record in _dataArray (month, summary, sheets) and a CommissionItem in
 * _itemArray holding whether its row is expanded, both indexed by row. A tap reaches
 * showCommissionHistoryCellWithIndex, which collapses, reuses a stored summary or fetches the
 * month; the reply handler stores sheets and summary, and the refresh that follows expands the row
 * only when a summary exists.
 */
#include "modules/promoter/commission/CommissionHistoryVC.h"

#include "Common/CFunction.h"
#include "Common/categories/YRSafeCategory.h"
#include "Common/models/CommissionHistoryModel.h"
#include "Common/models/CommissionItem.h"
#include "Common/models/FeeVosModel.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/HVKReplyEnvelope.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/VcNetManager.h"
#include "Common/widgets/CustomAlertView.h"
#include "modules/promoter/profile/CompanyDetailVC.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/uikit/UINavigationController.h"

std::shared_ptr<CommissionHistoryVC> CommissionHistoryVC::create()
{
    std::shared_ptr<CommissionHistoryVC> controller(new CommissionHistoryVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

CommissionHistoryVC::~CommissionHistoryVC()
{
    // Ends the manager's session and cancels its pending requests as the screen goes away.
    if (_vcNetManager)
        _vcNetManager->invalidateSessionCancelingTasks(true);
}

void CommissionHistoryVC::viewDidLoad()
{
    platform::UIViewController::viewDidLoad();
    view()->setBackgroundColor(CommissionScreens::grey(241));
    _currentIndex = 0;
    _vcNetManager = VcNetManager::initWithVc(sharedAs<CommissionHistoryVC>());
    // Order matters: the item array is sized from the month list, and the first fetch uses the
    // network manager made just above.
    initDataArray();
    initItemArray();
    addClientDetailList();
    firstLoadData();
}

void CommissionHistoryVC::viewWillAppear(bool animated)
{
    platform::UIViewController::viewWillAppear(animated);
    CommissionScreens::sendPageView("lishi1", "yongjin");
}

void CommissionHistoryVC::initDataArray()
{
    const auto months = CFunction::getInteralArrayStartDate(platform::NSDate::date());
    // No months from the helper leaves both arrays and the table empty.
    if (!months)
        return;
    for (const auto& month : *months)
        _dataArray.push_back({ month, std::nullopt, std::nullopt });
}

void CommissionHistoryVC::initItemArray()
{
    for (std::size_t i = 0; i < _dataArray.size(); ++i) {
        auto item = CommissionItem::create();
        // One collapsed entry per month at the same index; isExpanded reads these.
        item->setIndex(static_cast<std::int32_t>(i));
        item->setIsShow(false);
        _itemArray.push_back(item);
    }
}

void CommissionHistoryVC::addClientDetailList()
{
    const auto bounds = view()->bounds();
    _detailTableView
        = CommissionScreens::makeList({ 0, 0, bounds.size.width, CommissionScreens::listHeight(bounds.size.height) },
            sharedAs<CommissionHistoryVC>(), sharedAs<CommissionHistoryVC>());
    view()->addSubview(_detailTableView);
}

void CommissionHistoryVC::firstLoadData()
{
    if (_dataArray.empty())
        return;
    const long index = _currentIndex;
    // Row _currentIndex (0 on first load) is expanded straight from a stored summary; otherwise it
    // is fetched, and a failed fetch does nothing beyond the handler's alert.
    if (_dataArray[index].item) {
        refreshCommissionHistoryCellWithIndex(index, _dataArray[index].item);
        return;
    }
    loadDataWithMonth(_dataArray[index].historyMonth,
        platform::bindWeak(sharedAs<CommissionHistoryVC>(), &CommissionHistoryVC::refreshStoredMonthWithIndex, index),
        [] {});
}

void CommissionHistoryVC::loadDataWithMonth(const std::string& month, std::function<void()> successBlock,
    std::function<void()> failBlock)
{
    // Counts requests in flight; the reply handler lowers it but never below zero.
    ++loadingMonths_;
    ScreenRequest::send(*_vcNetManager,
        DeliveryNetAPI::getConfirmedFeeByStationCode(CommissionScreens::stationCode(), month),
        sharedAs<CommissionHistoryVC>(), &CommissionHistoryVC::handleMonthReply, month, std::move(successBlock),
        std::move(failBlock));
}

void CommissionHistoryVC::handleMonthReply(const std::string& month, const std::function<void()>& successBlock,
    const std::function<void()>& failBlock, const std::optional<nlohmann::json>& reply)
{
    // Calling the blocks may end up dropping this screen; keep it until the end.
    const auto protector = sharedAs<CommissionHistoryVC>();
    if (loadingMonths_ > 0)
        --loadingMonths_;
    // A missing code counts as 0, so only an explicit non-zero code is a failure: the fail block
    // runs, an alert is shown and the stored data stays as it was.
    if (HVKReplyEnvelope::code(reply).value_or(0) != 0) {
        if (failBlock)
            failBlock();
        CustomAlertView::showAlertMessage("请求接口失败", nullptr);
        return;
    }
    const long index = indexOfMonth(month);
    const bool dataIsText = reply && reply->is_object() && reply->contains("data") && (*reply)["data"].is_string();
    // Sheets are read only when the reply's data field is a string and the month is still listed;
    // otherwise the record stays unchanged but the success block still runs.
    if (dataIsText && index >= 0) {
        Sheets sheets;
        if (const auto payload = HVKReplyEnvelope::gatewayPayload(reply)) {
            if (const auto list = YRSafeCategory::arrayForKeySafe(*payload, "data")) {
                for (const auto& element : *list)
                    if (auto sheet = CommissionHistoryModel::modelWithSettlement(element))
                        sheets.push_back(sheet);
            }
        }
        auto& record = _dataArray[static_cast<std::size_t>(index)];
        record.item = handleAllDataWithArr(sheets);
        record.objectList = std::move(sheets);
        // An empty month gets no summary from handleAllDataWithArr, so the refresh that follows
        // leaves the row collapsed and this alert is shown instead.
        if (record.objectList->empty())
            CustomAlertView::showAlertMessage("暂未结算", nullptr);
    }
    if (successBlock)
        successBlock();
}

// Adds up all sheets: apMoney and arMoney, plus for each sheet the money of its first fee with
// businessType 5. Paid is ap minus ar and the commission shown is that plus tax: for ap 100 and
// 50, ar 20 and 10 and such fees 5 and 3, tax is 8, paid 120 and commission 128. The state comes
// from the first sheet only.
std::optional<CommissionHistorySummary> CommissionHistoryVC::handleAllDataWithArr(const Sheets& sheets)
{
    if (sheets.empty())
        return std::nullopt;
    // Single precision throughout, as the sheets' amounts are.
    float ap = 0, ar = 0, tax = 0, net = 0, gross = 0;
    for (const auto& sheet : sheets) {
        ap += sheet->apMoney();
        ar += sheet->arMoney();
        for (const auto& fee : sheet->feeVosArr()) {
            if (fee->businessType() == 5) {
                tax += fee->money();
                break;
            }
        }
        net = ap - ar;
        gross = tax + (ap - ar);
    }
    return CommissionHistorySummary { CommissionScreens::money(gross), CommissionScreens::money(tax),
        CommissionScreens::money(net), sheets.front()->state() > 30 ? "已发放" : "未发放" };
}

// Expands the row when data is given and collapses it otherwise, so passing nullopt is how a row
// is closed or a failed fetch is undone.
void CommissionHistoryVC::refreshCommissionHistoryCellWithIndex(long index,
    const std::optional<CommissionHistorySummary>& data)
{
    if (index < 0 || index >= static_cast<long>(_dataArray.size()))
        return;
    const bool expanded = data.has_value();
    auto cell = std::dynamic_pointer_cast<CommissionHistoryCell>(
        _detailTableView->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(index, 0)));
    if (cell && data)
        cell->setCommissionHistoryWithData(*data);
    if (index < static_cast<long>(_itemArray.size()))
        _itemArray[static_cast<std::size_t>(index)]->setIsShow(expanded);
    if (cell)
        cell->showCommissionHistory(expanded);
    _detailTableView->reloadData();
}

void CommissionHistoryVC::refreshStoredMonthWithIndex(long index)
{
    if (index < 0 || index >= static_cast<long>(_dataArray.size()))
        return;
    refreshCommissionHistoryCellWithIndex(index, _dataArray[static_cast<std::size_t>(index)].item);
}

void CommissionHistoryVC::showCommissionHistoryCellWithIndex(long index, bool willShow)
{
    if (index < 0 || index >= static_cast<long>(_dataArray.size()))
        return;
    _currentIndex = index;
    if (!willShow) {
        refreshCommissionHistoryCellWithIndex(index, std::nullopt);
        return;
    }
    if (_dataArray[static_cast<std::size_t>(index)].item) {
        refreshCommissionHistoryCellWithIndex(index, _dataArray[static_cast<std::size_t>(index)].item);
        return;
    }
    const auto self = sharedAs<CommissionHistoryVC>();
    // Success expands from the freshly stored summary; failure collapses the row. Both are bound
    // weakly to the screen.
    loadDataWithMonth(_dataArray[static_cast<std::size_t>(index)].historyMonth,
        platform::bindWeak(self, &CommissionHistoryVC::refreshStoredMonthWithIndex, index),
        platform::bindWeak(self, &CommissionHistoryVC::refreshCommissionHistoryCellWithIndex, index, std::nullopt));
}

void CommissionHistoryVC::pushCompanyDetailVc(long index)
{
    if (index < 0 || index >= static_cast<long>(_dataArray.size()))
        return;
    const auto& record = _dataArray[static_cast<std::size_t>(index)];
    auto company = CompanyDetailVC::create();
    const auto& month = record.historyMonth;
    const auto dash = month.find('-');
    // Titled only when the month has text on both sides of a dash; with 07 after the dash the
    // title reads 7月佣金明细.
    if (dash != std::string::npos && dash > 0 && dash + 1 < month.size())
        company->setTitle(
            platform::NSString::stringWithFormat("%i月佣金明细", YRSafeCategory::intValueSafe(month.substr(dash + 1))));
    // A month not yet loaded passes an empty sheet list.
    company->setCompanyArray(record.objectList.value_or(Sheets {}));
    if (auto navigation = navigationController())
        navigation->pushViewController(company, true);
}

// Linear search giving -1 for an unlisted month, which handleMonthReply checks before storing.
long CommissionHistoryVC::indexOfMonth(const std::string& month) const
{
    for (std::size_t i = 0; i < _dataArray.size(); ++i)
        if (_dataArray[i].historyMonth == month)
            return static_cast<long>(i);
    return -1;
}

bool CommissionHistoryVC::isExpanded(long index) const
{
    return index >= 0 && index < static_cast<long>(_itemArray.size())
        && _itemArray[static_cast<std::size_t>(index)]->isShow();
}

long CommissionHistoryVC::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long)
{
    return static_cast<long>(_dataArray.size());
}

std::shared_ptr<platform::UITableViewCell> CommissionHistoryVC::
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath)
{
    auto cell = CommissionScreens::dequeueCell<CommissionHistoryCell>(tableView, "CommissionHistoryCell");
    // Delegate and tag are set on every dequeue, so a reused cell reports the row it now shows.
    cell->setDelegate(sharedAs<CommissionHistoryVC>());
    const long row = indexPath.row();
    cell->setTag(row);
    if (row >= 0 && row < static_cast<long>(_dataArray.size())) {
        const auto& record = _dataArray[static_cast<std::size_t>(row)];
        std::string title = record.historyMonth;
        if (const auto dash = title.find('-'); dash != std::string::npos)
            title.replace(dash, 1, "年");
        cell->setCommissionHistoryTitle(platform::NSString::stringWithFormat("%@月", title));
        const bool expanded = isExpanded(row);
        cell->showCommissionHistory(expanded);
        if (expanded && record.item)
            cell->setCommissionHistoryWithData(*record.item);
    }
    return cell;
}

std::optional<platform::CGFloat> CommissionHistoryVC::tableViewHeightForRowAtIndexPath(const std::shared_ptr<
                                                                                           platform::UITableView>&,
    const platform::NSIndexPath& indexPath)
{
    // Card height plus its 10-point top offset: 139 + 10 expanded, 44 + 10 collapsed.
    return isExpanded(indexPath.row()) ? 149 : 54;
}
