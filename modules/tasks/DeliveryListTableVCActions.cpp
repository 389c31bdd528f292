// The service actions of the list "待送货": delivering a task ("完成送货") and rejecting it ("拒收")
// with a reason from the service's list, the three confirmations, and what each result code does
// to the task in the store.

#include "modules/tasks/DeliveryListTableVC.h"

#include "Common/CFunction.h"
#include "Common/categories/YRSafeCategory.h"
#include "Common/models/DeliveryModel.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/HVKReplyEnvelope.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/VcNetManager.h"
#include "Common/stores/DeliveryDBManager.h"
#include "Common/widgets/CustomAlertView.h"
#include "modules/tasks/TaskScreens.h"
#include "platform/foundation/NSDate.h"
#include "platform/net/NSURLError.h"

void DeliveryListTableVC::clickedDeliveryDoneWithCell(const std::shared_ptr<DeliveryCell>& cell)
{
    // A row that is no longer in the list (its tag outside the rows) is not confirmed.
    const auto model = rowOfCell(cell);
    if (!model)
        return;
    _doneModel = model;
    showAlert("", "是否确定完成送货？", deliverAlertTag, { "确定" });
}

void DeliveryListTableVC::clickedDeliveryRefuseWithCell(const std::shared_ptr<DeliveryCell>& cell)
{
    const auto model = rowOfCell(cell);
    if (!model)
        return;
    _refuseModel = model;
    if (!_vcNetManger)
        return;
    ScreenRequest::send(*_vcNetManger, DeliveryNetAPI::getRejectReason(), sharedAs<DeliveryListTableVC>(),
        &DeliveryListTableVC::takeRejectReasons);
}

void DeliveryListTableVC::takeRejectReasons(const std::optional<nlohmann::json>& reply)
{
    const auto code = HVKReplyEnvelope::code(reply);
    if (!code)
        return;
    if (*code != 0) {
        CFunction::showMessage(HVKReplyEnvelope::message(reply).value_or(""));
        return;
    }
    _rejectArray = YRSafeCategory::arrayForKeySafe(*reply, "data").value_or(nlohmann::json::array());
    // A reason without a name would be a button without a title, one without a code would send
    // nothing usable: both are left out.
    std::vector<std::string> names;
    std::vector<std::string> codes;
    for (const auto& reason : _rejectArray) {
        const auto name = YRSafeCategory::stringForKeySafe(reason, "typeName");
        const auto reasonCode = YRSafeCategory::stringForKeySafe(reason, "typeCode");
        if (!name || name->empty() || !reasonCode || reasonCode->empty())
            continue;
        names.push_back(*name);
        codes.push_back(*reasonCode);
    }
    if (names.empty())
        return;
    _titleArray = std::move(names);
    _rejuctCodeArray = std::move(codes);
    showAlert("请选择拒收原因", "", rejectReasonAlertTag, _titleArray);
}

void DeliveryListTableVC::alertViewClickedButtonAtIndex(const std::shared_ptr<platform::UIAlertView>& alertView,
    long buttonIndex)
{
    if (!alertView || buttonIndex == 0)
        return;
    switch (alertView->tag()) {
    case handOverAlertTag:
        // The hand-over changes the store only: every task of the list moves to "待送货".
        _manager->insertDeliveryList(_dataArray);
        loadDeliveryData();
        pushQHNavBarVCWithIndex(1);
        break;
    case deliverAlertTag: {
        const auto model = _doneModel;
        if (!model || !_vcNetManger)
            return;
        ScreenRequest::send(*_vcNetManger,
            DeliveryNetAPI::deliverySignWithWaybillCode(model->waybillCode().value_or("")),
            sharedAs<DeliveryListTableVC>(), &DeliveryListTableVC::takeActionReply, model, false);
        break;
    }
    case rejectReasonAlertTag:
        if (buttonIndex >= 1 && buttonIndex < static_cast<long>(_rejuctCodeArray.size()) + 1)
            rejectNetWork(_rejuctCodeArray[static_cast<std::size_t>(buttonIndex - 1)]);
        break;
    default:
        break;
    }
}

void DeliveryListTableVC::rejectNetWork(const std::string& reasonCode)
{
    const auto model = _refuseModel;
    if (!model || !_vcNetManger)
        return;
    ScreenRequest::send(*_vcNetManger,
        DeliveryNetAPI::deliveryRejectWithWaybillCode(model->waybillCode().value_or(""), reasonCode),
        sharedAs<DeliveryListTableVC>(), &DeliveryListTableVC::takeActionReply, model, true);
}

void DeliveryListTableVC::takeActionReply(const std::shared_ptr<DeliveryModel>& model, bool rejected,
    const std::optional<nlohmann::json>& reply, const std::optional<platform::NSError>& error)
{
    const auto code = HVKReplyEnvelope::code(reply);
    if (!code) {
        // Not a result: the task stays as it was. A request the person cancelled needs no word.
        const bool cancelled = error && error->code() == platform::NSURLErrorCancelled;
        if (!cancelled)
            CustomAlertView::showAlertMessage(TaskScreens::networkErrorNotice, nullptr);
        return;
    }
    // The code decides the task's state whichever action was asked.
    switch (*code) {
    case 0:
        rejected ? haveRefusedWithModel(model) : haveFinishedWithModel(model);
        CustomAlertView::showAlertMessage("操作成功", nullptr);
        break;
    case -5:
        haveFinishedWithModel(model);
        CustomAlertView::showAlertMessage("该订单已在其他终端操作完成送货", nullptr);
        break;
    case -6:
        haveRefusedWithModel(model);
        CustomAlertView::showAlertMessage("该订单已在其他终端操作拒收", nullptr);
        break;
    case -4:
        _manager->deleteDeliveryModel(model);
        loadDeliveryData();
        CustomAlertView::showAlertMessage("此订单已删除", nullptr);
        break;
    default:
        CFunction::showMessage(HVKReplyEnvelope::message(reply).value_or(""));
        break;
    }
}

void DeliveryListTableVC::haveFinishedWithModel(const std::shared_ptr<DeliveryModel>& model) { markDone(model, 0); }

void DeliveryListTableVC::haveRefusedWithModel(const std::shared_ptr<DeliveryModel>& model) { markDone(model, 1); }

void DeliveryListTableVC::markDone(const std::shared_ptr<DeliveryModel>& model, int haveRefuse)
{
    model->setDeliveryType(2);
    model->setHaveRefuse(haveRefuse);
    model->setHandoverTimeStr(CFunction::stringFromDate(platform::NSDate::date()));
    _manager->updateDeliveryModel(model);
    loadDeliveryData();
    // The list the action was taken on, "待送货", is selected again and reloads.
    pushQHNavBarVCWithIndex(1);
}
