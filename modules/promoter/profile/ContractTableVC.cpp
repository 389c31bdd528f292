/*
 * Fetches the promoter's contracts once in viewDidLoad, through a VcNetManager bound to this
 * controller. handleContractReply fills _contractArray, reloads the table and shows or hides the
 * hint label. Cells are fixed-height ContractCell cards reused under "Cell". The destructor
 * invalidates the manager's session, cancelling its pending tasks.
 */
#include "modules/promoter/profile/ContractTableVC.h"

#include "Common/categories/YRSafeCategory.h"
#include "Common/models/ContractModel.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/HVKReplyEnvelope.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/VcNetManager.h"
#include "Common/widgets/CustomAlertView.h"
#include "modules/promoter/profile/ContractCell.h"
#include "modules/promoter/profile/ProfileStyle.h"
#include "platform/libs/MTLJSONAdapter.h"
#include "platform/uikit/UILabel.h"

using platform::CGRectMake;

std::shared_ptr<ContractTableVC> ContractTableVC::create()
{
    std::shared_ptr<ContractTableVC> controller(new ContractTableVC());
    controller->initWithStyle(platform::UITableViewStylePlain);
    return controller;
}

ContractTableVC::~ContractTableVC()
{
    // Cancels any transfer still running as the controller goes away.
    if (_vcNetManger)
        _vcNetManger->invalidateSessionCancelingTasks(true);
}

void ContractTableVC::viewDidLoad()
{
    setTitle("我的合同");
    view()->setBackgroundColor(platform::UIColor::rgb255(236, 240, 241));
    // Must be made before asynRequestContractData runs, because that method dereferences it.
    _vcNetManger = VcNetManager::initWithVc(sharedAs<ContractTableVC>());
    _contractArray.clear();
    tableView()->setSeparatorStyle(platform::UITableViewCellSeparatorStyleNone);
    // The hint label has to exist before the request, since every reply path that shows or hides
    // it dereferences _hitLab.
    addHitView();
    asynRequestContractData();
}

void ContractTableVC::viewWillAppear(bool animated)
{
    UITableViewController::viewWillAppear(animated);
    ProfileStyle::sendPageView("wodehetong", "wode");
}

void ContractTableVC::addHitView()
{
    // Centred across the full screen width at y 200, hidden until a reply says there are no
    // contracts.
    _hitLab = ProfileStyle::label(CGRectMake(0, 200, ProfileStyle::screenWidth(), 20), noContractHint, 14,
        ProfileStyle::grey(129));
    _hitLab->setTextAlignment(platform::NSTextAlignmentCenter);
    _hitLab->setHidden(true);
    view()->addSubview(_hitLab);
}

void ContractTableVC::asynRequestContractData()
{
    ScreenRequest::send(*_vcNetManger, DeliveryNetAPI::getContractInfo(), sharedAs<ContractTableVC>(),
        &ContractTableVC::handleContractReply);
}

void ContractTableVC::handleContractReply(const std::optional<nlohmann::json>& reply)
{
    // No envelope is no answer about contracts: saying there are none would be wrong.
    const auto code = HVKReplyEnvelope::code(reply);
    if (!code) {
        CustomAlertView::showAlertMessage(loadFailedNotice, [](bool) {});
        return;
    }
    // A refusing code shows the hint and leaves any earlier array and table untouched.
    if (*code != 0) {
        _hitLab->setHidden(false);
        return;
    }
    // A missing "data" key, or one that is not an array, counts the same as an empty list.
    const auto list = YRSafeCategory::arrayForKeySafe(*reply, "data");
    if (!list || list->empty()) {
        _hitLab->setHidden(false);
        return;
    }
    // Cleared before filling, so a second reply replaces the contracts instead of appending to
    // them.
    _contractArray.clear();
    for (const auto& element : *list) {
        // Elements that do not map to a ContractModel are skipped. If every element fails, the
        // table ends up empty while the hint stays hidden.
        if (auto model = platform::MTLJSONAdapter::modelOfClass<ContractModel>(element))
            _contractArray.push_back(std::move(model));
    }
    tableView()->reloadData();
    _hitLab->setHidden(true);
}

long ContractTableVC::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long)
{
    return static_cast<long>(_contractArray.size());
}

std::shared_ptr<platform::UITableViewCell> ContractTableVC::
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath)
{
    // A dequeued cell that is not a ContractCell casts to null and is replaced by a new card.
    auto cell = std::dynamic_pointer_cast<ContractCell>(tableView->dequeueReusableCellWithIdentifier("Cell"));
    if (!cell) {
        cell = ContractCell::create(std::string("Cell"));
        cell->setSelectionStyle(platform::UITableViewCellSelectionStyleNone);
    }
    // Rows outside the array get the card without a model.
    if (indexPath.row() >= 0 && indexPath.row() < static_cast<long>(_contractArray.size()))
        cell->setContractModel(_contractArray[indexPath.row()]);
    return cell;
}

std::optional<platform::CGFloat> ContractTableVC::tableViewHeightForRowAtIndexPath(const std::shared_ptr<
                                                                                       platform::UITableView>&,
    const platform::NSIndexPath&)
{
    return ContractCell::cardHeight;
}
