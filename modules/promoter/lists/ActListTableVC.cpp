/*
 * Lists promotional activities from one of two slot sets. create fixes the table type, which picks
 * the slot ids, the page name and the click id. viewDidLoad makes the network manager, registers
 * pull-down refresh and loads the list at once. Each reply that passes the success check replaces
 * the whole list with the first material of each usable slot, then reloads the table. Tapping a
 * row opens its click URL in a web page and reports the click.
 */
#include "modules/promoter/lists/ActListTableVC.h"

#include "Common/CFunction.h"
#include "Common/categories/UIViewControllerHVK.h"
#include "Common/categories/YRSafeCategory.h"
#include "Common/models/PromotionModel.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/HVKReplyEnvelope.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/VcNetManager.h"
#include "Common/widgets/CustomAlertView.h"
#include "modules/promoter/HomeEntries.h"
#include "modules/promoter/lists/ActListCell.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "modules/promoter/web/PublicWebViewVC.h"
#include "platform/libs/MTLJSONAdapter.h"
#include "platform/libs/UIScrollViewMJRefresh.h"
#include "platform/uikit/UITableView.h"

std::shared_ptr<ActListTableVC> ActListTableVC::create(long tableType)
{
    std::shared_ptr<ActListTableVC> controller(new ActListTableVC());
    controller->initWithStyle(platform::UITableViewStylePlain);
    // The type is set after initWithStyle but before the view loads, and it is read only when
    // loading or reporting.
    controller->tableType_ = tableType;
    return controller;
}

ActListTableVC::~ActListTableVC()
{
    // The session would otherwise keep the manager; a running request completes as cancelled and
    // its completion finds no list.
    if (vcNetManger_)
        vcNetManger_->invalidateSessionCancelingTasks(true);
}

// Type 1 picks the first set and any other value picks the second, here and in clickId and slotIds
// alike.
std::string ActListTableVC::pageName() const { return tableType_ == 1 ? "huodong1" : "huodong2"; }

std::string ActListTableVC::clickId() const
{
    return tableType_ == 1 ? "QHcountry_i_201507214|14" : "QHcountry_i_201507214|15";
}

std::string ActListTableVC::slotIds() const
{
    return tableType_ == 1 ? "17,18,19,20,21,22,23,24,25,26" : "7,8,9,10,11,12,13,14,15,16";
}

void ActListTableVC::viewDidLoad()
{
    UITableViewController::viewDidLoad();
    const auto table = tableView();
    table->setBackgroundColor(CommissionScreens::pageBackground());
    table->setSeparatorStyle(platform::UITableViewCellSeparatorStyleNone);
    // The list is cleared so that a view that loads again starts empty.
    dataArray_.clear();
    vcNetManger_ = VcNetManager::initWithVc(sharedAs<ActListTableVC>());
    platform::UIScrollViewMJRefresh::addHeaderWithTarget(table, sharedAs<ActListTableVC>(),
        &ActListTableVC::headerRereshing);
    // The list loads once when the view loads, without waiting for a pull.
    headerRereshing();
}

void ActListTableVC::viewWillAppear(bool animated)
{
    UITableViewController::viewWillAppear(animated);
    CommissionScreens::sendPageView(pageName(), "home");
}

void ActListTableVC::headerRereshing()
{
    // The success block holds the screen weakly, so the reload is skipped if the screen is gone,
    // and isViewLoaded skips it while the view is not loaded.
    loadDataSuccessBlock(platform::bindWeak(sharedAs<ActListTableVC>(),
                             [](ActListTableVC& self) {
                                 if (self.isViewLoaded())
                                     self.tableView()->reloadData();
                             }),
        [] { CustomAlertView::showAlertMessage("加载失败", nullptr); });
    platform::UIScrollViewMJRefresh::headerEndRefreshing(tableView());
}

void ActListTableVC::loadDataSuccessBlock(std::function<void()> success, std::function<void()> failure)
{
    // Asking for the view before it has loaded runs viewDidLoad, which creates the manager that
    // the request below dereferences.
    if (!vcNetManger_)
        view();
    ScreenRequest::send(*vcNetManger_, DeliveryNetAPI::getActivitiesWithSlotIds(slotIds()), sharedAs<ActListTableVC>(),
        &ActListTableVC::handleActivitiesReply, std::move(success), std::move(failure));
}

void ActListTableVC::handleActivitiesReply(const std::function<void()>& success, const std::function<void()>& failure,
    const std::optional<nlohmann::json>& reply)
{
    // Only a JSON object whose `code` reads 0 replaces the rows: a refusal, a failed or cancelled
    // transfer and a body that is not JSON keep them.
    if (!HVKReplyEnvelope::isSuccess(reply)) {
        if (failure)
            failure();
        return;
    }
    // The new entries replace the old ones rather than being appended, so a reply with an empty
    // data array empties the list.
    dataArray_ = entriesOfReply(*reply);
    if (success)
        success();
}

std::vector<std::shared_ptr<PromotionModel>> ActListTableVC::entriesOfReply(const nlohmann::json& reply)
{
    std::vector<std::shared_ptr<PromotionModel>> entries;
    const auto slots = YRSafeCategory::arrayForKeySafe(reply, "data");
    if (!slots)
        return entries;
    // Slot order is kept, and each slot gives at most one row.
    for (const auto& slot : *slots) {
        if (!slot.is_object())
            continue;
        // A slot of no size is switched off; a missing size is not "0".
        if (YRSafeCategory::stringForKeySafe(slot, "width") == "0"
            || YRSafeCategory::stringForKeySafe(slot, "height") == "0")
            continue;
        // A slot without materials is skipped; for the others only the first material is shown.
        const auto materials = YRSafeCategory::arrayForKeySafe(slot, "materials");
        if (!materials || materials->empty())
            continue;
        // If the adapter cannot read that first material, the slot gives no row.
        if (auto model = platform::MTLJSONAdapter::modelOfClass<PromotionModel>((*materials)[0]))
            entries.push_back(std::move(model));
    }
    return entries;
}

long ActListTableVC::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long)
{
    return static_cast<long>(dataArray_.size());
}

std::shared_ptr<platform::UITableViewCell> ActListTableVC::
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath)
{
    auto cell = ActListCell::cellForTableView(tableView);
    const long row = indexPath.row();
    // A row outside the list gets a null model, which the cell shows as the placeholder image with
    // an empty name.
    const bool inList = row >= 0 && static_cast<std::size_t>(row) < dataArray_.size();
    cell->updateCellWithModel(inList ? dataArray_[static_cast<std::size_t>(row)] : nullptr, row);
    return cell;
}

std::optional<platform::CGFloat> ActListTableVC::tableViewHeightForRowAtIndexPath(const std::shared_ptr<
                                                                                      platform::UITableView>&,
    const platform::NSIndexPath&)
{
    return ActListCell::height();
}

void ActListTableVC::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<platform::UITableView>&,
    const platform::NSIndexPath& indexPath)
{
    const long row = indexPath.row();
    // A tap on a row beyond the current list does nothing.
    if (row < 0 || static_cast<std::size_t>(row) >= dataArray_.size())
        return;
    const auto model = dataArray_[static_cast<std::size_t>(row)];
    const auto& address = model->clickUrl();
    // A missing or empty click URL shows an alert and opens nothing; the check is given the
    // address wrapped as JSON.
    if (CFunction::isEmptyForStr(address ? std::optional<nlohmann::json>(*address) : std::nullopt)) {
        CustomAlertView::showAlertMessage("链接有误", nullptr);
        return;
    }
    [[maybe_unused]] const auto self = sharedAs<ActListTableVC>();
    // The page opens first, and then the click is reported with the same URL.
    goWebViewWithModel(model);
    handleQHMAWithUrl(*address);
}

void ActListTableVC::goWebViewWithModel(const std::shared_ptr<PromotionModel>& model)
{
    auto page = PublicWebViewVC::create();
    // The web page receives the optional address as it is, unchanged.
    page->setUrlString(model->clickUrl());
    HomeEntries::pushHidingBottomBar(*this, page);
}

void ActListTableVC::handleQHMAWithUrl(const std::string& url)
{
    // The click is reported under this table type's click id and page name.
    UIViewControllerHVK::QHMAClickWithID(*this, clickId(), pageName(), url);
}
