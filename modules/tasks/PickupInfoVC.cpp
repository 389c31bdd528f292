/*
 * Runs the pickup detail screen. Loading builds the page through the layout methods, and
 * refreshView copies the task's fields into the labels and check marks. The stop and finish
 * buttons each open a tagged confirmation, and its "确定" sends one request through the screen's
 * network manager. The reply's code chooses the new status, which is stored with the current time
 * in the pickup store before the screen pops back to the list. A call to the customer dials
 * through the call web view and is counted on the task.
 */
#include "modules/tasks/PickupInfoVC.h"

#include "Common/CFunction.h"
#include "Common/models/PickupModel.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/HVKReplyEnvelope.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/VcNetManager.h"
#include "Common/stores/PickupReceiverManager.h"
#include "Common/widgets/CallWebView.h"
#include "Common/widgets/CustomAlertView.h"
#include "modules/tasks/MsgPageView.h"
#include "modules/tasks/TaskScreens.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSLog.h"
#include "platform/net/NSURLError.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"

namespace {

// The darker red of the pressed finish button.
platform::UIColor pickupInfoPressedRed() { return platform::UIColor::rgb255(177, 29, 15); }

} // namespace

std::shared_ptr<PickupInfoVC> PickupInfoVC::initPickupInfoWithType(int type)
{
    std::shared_ptr<PickupInfoVC> controller(new PickupInfoVC());
    controller->initWithNibName({}, nullptr);
    controller->_currentType = type;
    return controller;
}

PickupInfoVC::~PickupInfoVC()
{
    // A running finish or stop completes as cancelled, and its completion finds no screen.
    if (_vcNetManger)
        _vcNetManger->invalidateSessionCancelingTasks(true);
}

std::optional<std::string> PickupInfoVC::getCurrentQMAKeyWithType(int type)
{
    if (type == 1)
        return "quhuo1";
    if (type == 2)
        return "quhuo2";
    return std::nullopt;
}

std::string PickupInfoVC::statusText(int status)
{
    switch (status) {
    case 0:
        return "待取件";
    case 1:
        return "已取件";
    case 2:
        return "已终止";
    default:
        return "";
    }
}

platform::CGFloat PickupInfoVC::getTextHeight(const std::optional<std::string>& text, const platform::UIFont& font,
    platform::CGFloat width)
{
    return CFunction::getTextSize(text, font, { width, 1e7 }).height;
}

void PickupInfoVC::viewDidLoad()
{
    UIViewController::viewDidLoad();
    setTitle(std::string("取件信息"));
    view()->setBackgroundColor(TaskScreens::listBackground());
    // Seven captions, in the same order as the seven check marks and the flags refreshView reads.
    // addGoodsInfoView lays out one row per caption, so they must be set before addBackgroundView
    // runs.
    _infoArray = { "发       票", "取  件  单", "发票复印", "换  新  单", "配送拆包", "外  包  装", "检测报告" };
    // requestFetchOrderAction does nothing while this is null.
    _vcNetManger = VcNetManager::initWithVc(sharedAs<PickupInfoVC>());
    addBackgroundView();
    addCallView();
    // Only a task opened from the pending list (type 1) gets the stop and finish bar.
    if (_currentType == 1)
        addPointView();
    // Fills the labels if the task was set before loading; earlier calls returned early because
    // the view was not loaded yet.
    refreshView();
}

void PickupInfoVC::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // The current page name is fixed; the previous one depends on which list opened the screen,
    // and is none for an unknown type.
    MsgPageView::send("quhuo3", getCurrentQMAKeyWithType(_currentType));
}

std::vector<std::shared_ptr<platform::UIImageView>> PickupInfoVC::checkMarks() const
{
    return { _invoiceIV, _pickupIV, _invoiceCopyIV, _changeOrderIV, _unpackingIV, _outerPackingIV, _detectionIV };
}

void PickupInfoVC::refreshView()
{
    const auto& model = pickupInfomodel_;
    if (!model || !isViewLoaded())
        return;
    _userName->setText("姓名 :  " + model->customName().value_or(""));
    _addressLab->setText(model->customAddress().value_or(""));
    _callPhoneNum->setCallPhoneNumber(model->callPhoneNum());
    _pickupOrderLab->setText("取件单号 :   " + model->waybillCode().value_or(""));
    _statusLab->setText(statusText(model->status()));
    // _orderLab exists only on a pending task's page, which has the order-number row.
    if (_orderLab)
        _orderLab->setText(model->orderId().value_or(""));
    // Same millisecond time as the list row; zero shows "未知".
    _pickupTimeLab->setText(model->estimateFetchTime() == 0
            ? std::string("未知")
            : CFunction::stringFromDate(
                platform::NSDate::dateWithTimeIntervalSince1970(model->estimateFetchTime() / 1000)));
    _itemNumLab->setText(std::to_string(model->goodsAmount()));
    _aftermarket->setText(PickupModel::supportTypeName(model->supportType()));
    _goodsNameLab->setText(model->goodsDetailList().value_or(""));
    _attachmentLab->setText(model->attachDetail().value_or(""));
    _remarkLab->setText(model->remark().value_or(""));
    // The flags follow checkMarks' order, so flag i drives mark i: zero hides the mark and any
    // other value shows it.
    const int flags[] = { model->haveReceipt(), model->haveFetchBill(), model->haveReceiptCopy(), model->isNewBill(),
        model->isUnpack(), model->havePack(), model->havenExaminingReport() };
    const auto marks = checkMarks();
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (marks[i])
            marks[i]->setHidden(flags[i] == 0);
    }
}

void PickupInfoVC::clickedCanleDown(const std::shared_ptr<platform::UIButton>& button)
{
    // When pressed, the outlined stop button fills with red; releasing inside it clears the fill
    // again.
    button->setBackgroundColor(TaskScreens::accentRed());
}

void PickupInfoVC::clickedCanleHighlight(const std::shared_ptr<platform::UIButton>& button)
{
    button->setBackgroundColor(platform::UIColor::clearColor());
    showConfirmation("确定终止取件?", stopAlertTag);
}

void PickupInfoVC::clickedDoneDown(const std::shared_ptr<platform::UIButton>& button)
{
    button->setBackgroundColor(pickupInfoPressedRed());
}

void PickupInfoVC::clickedDoneHighlight(const std::shared_ptr<platform::UIButton>& button)
{
    button->setBackgroundColor(TaskScreens::accentRed());
    showConfirmation("确定完成取件?", finishAlertTag);
}

void PickupInfoVC::showConfirmation(const std::string& message, long tag)
{
    auto alert = platform::UIAlertView::create(std::nullopt, message,
        std::static_pointer_cast<platform::UIAlertViewDelegate>(sharedAs<PickupInfoVC>()), std::string("取消"),
        { "确定" });
    alert->setTag(tag);
    alert->show();
}

void PickupInfoVC::alertViewClickedButtonAtIndex(const std::shared_ptr<platform::UIAlertView>& alertView,
    long buttonIndex)
{
    // Index 1 is the single "确定" after "取消" at index 0. A cancel, a missing alert or any other tag
    // does nothing.
    if (!alertView || buttonIndex != 1)
        return;
    if (alertView->tag() == stopAlertTag)
        requestStopFetchOrder();
    else if (alertView->tag() == finishAlertTag)
        requestFinishFetchOrder();
}

void PickupInfoVC::requestStopFetchOrder() { requestFetchOrderAction(false); }

void PickupInfoVC::requestFinishFetchOrder() { requestFetchOrderAction(true); }

void PickupInfoVC::requestFetchOrderAction(bool finishing)
{
    if (!pickupInfomodel_ || !_vcNetManger)
        return;
    // A task without a waybill code sends an empty one.
    const std::string waybill = pickupInfomodel_->waybillCode().value_or("");
    ScreenRequest::send(*_vcNetManger,
        finishing ? DeliveryNetAPI::finishFetchOrderWithWaybillCode(waybill)
                  : DeliveryNetAPI::stopFetchOrderWithWaybillCode(waybill),
        sharedAs<PickupInfoVC>(), &PickupInfoVC::takeFetchOrderReply, finishing);
}

void PickupInfoVC::takeFetchOrderReply(bool finishing, const std::optional<nlohmann::json>& reply,
    const std::optional<platform::NSError>& error)
{
    const auto code = HVKReplyEnvelope::code(reply);
    if (!code) {
        // Not a result: the task, the store and the screen stay as they were.
        if (!(error && error->code() == platform::NSURLErrorCancelled))
            CustomAlertView::showAlertMessage(TaskScreens::networkErrorNotice, nullptr);
        return;
    }
    int status = 0;
    std::string notice;
    switch (*code) {
    // Code 0 means the action took effect: 1 for finished, 2 for stopped. Codes -5 and -6 mean
    // another terminal has already finished or stopped the task, and that status is taken
    // whichever button was pressed.
    case 0:
        status = finishing ? 1 : 2;
        notice = finishing ? "已完成取件" : "已终止取件";
        break;
    case -5:
        status = 1;
        notice = "订单已在其他终端操作取件完成";
        break;
    case -6:
        status = 2;
        notice = "订单已在其他终端操作取件终止";
        break;
    default:
        // The reply's `msg` is not shown; the bar stays for another attempt.
        CustomAlertView::showAlertMessage("操作失败", nullptr);
        return;
    }
    // Only the three known codes get here, so the status changes only on a result the screen can
    // name.
    pickupInfomodel_->setStatus(status);
    CustomAlertView::showAlertMessage(notice, nullptr);
    backPickupTableDone();
}

void PickupInfoVC::backPickupTableDone()
{
    if (!pickupInfomodel_)
        return;
    // The action's time replaces the estimated time, stored in milliseconds like the rest:
    // 1500000000.5 seconds becomes 1500000000500.
    pickupInfomodel_->setEstimateFetchTime(platform::NSDate::date().timeIntervalSince1970() * 1000);
    platform::NSLog("%f", pickupInfomodel_->estimateFetchTime());
    // The store gets the updated task before the screen pops and the list is told.
    savePicupInfomodel();
    const auto listener = delegate_.lock();
    // Without a listener the task is still saved, but the screen stays open.
    if (!listener)
        return;
    // Popping may release this screen: it stays alive until the list has been told.
    const auto self = sharedAs<PickupInfoVC>();
    if (const auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
    listener->showPickupTableWithType(1);
}

void PickupInfoVC::savePicupInfomodel()
{
    PickupReceiverManager::sharedPickupReceiverManager()->updatePickupModel(pickupInfomodel_);
}

void PickupInfoVC::callPhone(const std::shared_ptr<platform::UIButton>& /*button*/)
{
    if (!pickupInfomodel_)
        return;
    // A task without a phone number dials an empty one.
    _callView->callTelephoneWithNumber(pickupInfomodel_->customTel().value_or(""));
    // The button keeps the count it was built with; the list shows the new one.
    pickupInfomodel_->setCallPhoneNum(pickupInfomodel_->callPhoneNum() + 1);
    // The new count is saved at once, so it is kept even if the screen is left without finishing
    // or stopping the task.
    savePicupInfomodel();
}
