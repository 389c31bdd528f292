#pragma once

// One pickup task ("取件信息") on a scrolling page of three white blocks: the customer (name,
// address, a call button with the calls made), the order (pickup number and status, order number,
// time, items, after-sales type) and the goods (description, attachments, remark and seven check
// marks). Opened from the pending list, a bar offers "取件终止" and "完成取件": each asks for
// confirmation, sends its request, records the outcome on the task in the pickup store, shows a
// notice and returns to the pickup screen. Replies are read through the shared envelope reader: no
// reply, a body that is not JSON or one without `code` changes nothing.
//
// Pushed by a pickup list, which it tells through its weak delegate; it shows the list's own task
// object. Its requests' completions hold it weakly and find nothing to do once it has gone. Main
// thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Common/widgets/CallPhoneView.h"
#include "platform/foundation/NSError.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIViewController.h"

class CallWebView;
class PickupModel;
class VcNetManager;

namespace platform {
class UIButton;
class UIFont;
class UIImageView;
class UILabel;
class UIScrollView;
}

class PickupInfoVCDelegate {
public:
    virtual ~PickupInfoVCDelegate() = default;
    // A task was finished or stopped (the detail sends 1).
    virtual void showPickupTableWithType(int type) = 0;
};

class PickupInfoVC : public platform::UIViewController,
                     public CallPhoneViewDelegate,
                     public platform::UIAlertViewDelegate {
public:
    static constexpr long stopAlertTag = 100;
    static constexpr long finishAlertTag = 101;

    // -[PickupInfoVC initPickupInfoWithType:]: 1 from the pending list, 2 from the done one.
    static std::shared_ptr<PickupInfoVC> initPickupInfoWithType(int type);
    ~PickupInfoVC() override;

    // The page name of the list it was opened from: 1 "quhuo1", 2 "quhuo2", nothing otherwise.
    static std::optional<std::string> getCurrentQMAKeyWithType(int type);
    // "待取件", "已取件", "已终止" by status; empty for another.
    static std::string statusText(int status);
    // The text's height in the font at the width, with unlimited height.
    static platform::CGFloat getTextHeight(const std::optional<std::string>& text, const platform::UIFont& font,
        platform::CGFloat width);

    void refreshView();
    void clickedCanleDown(const std::shared_ptr<platform::UIButton>& button);
    void clickedCanleHighlight(const std::shared_ptr<platform::UIButton>& button);
    void clickedDoneDown(const std::shared_ptr<platform::UIButton>& button);
    void clickedDoneHighlight(const std::shared_ptr<platform::UIButton>& button);
    void requestStopFetchOrder();
    void requestFinishFetchOrder();
    void backPickupTableDone();
    void savePicupInfomodel();

    // CallPhoneViewDelegate.
    void callPhone(const std::shared_ptr<platform::UIButton>& button) override;
    // UIAlertViewDelegate: "确定" of the stop or finish confirmation.
    void alertViewClickedButtonAtIndex(const std::shared_ptr<platform::UIAlertView>& alertView,
        long buttonIndex) override;

    const std::shared_ptr<PickupModel>& pickupInfomodel() const { return pickupInfomodel_; }
    void setPickupInfomodel(std::shared_ptr<PickupModel> model) { pickupInfomodel_ = std::move(model); }
    std::shared_ptr<PickupInfoVCDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PickupInfoVCDelegate> delegate) { delegate_ = std::move(delegate); }
    int currentType() const { return _currentType; }
    const std::shared_ptr<platform::UIScrollView>& backgroundSV() const { return _backgroundSV; }
    const std::shared_ptr<platform::UIView>& orderView() const { return _orderView; }
    const std::shared_ptr<platform::UIView>& goodsView() const { return _goodsView; }
    const std::shared_ptr<platform::UIView>& pointView() const { return _pointView; }
    const std::shared_ptr<platform::UILabel>& statusLab() const { return _statusLab; }
    const std::shared_ptr<platform::UILabel>& pickupTimeLab() const { return _pickupTimeLab; }
    const std::shared_ptr<platform::UILabel>& aftermarket() const { return _aftermarket; }
    const std::shared_ptr<platform::UILabel>& goodsNameLab() const { return _goodsNameLab; }
    const std::shared_ptr<CallPhoneView>& callPhoneNum() const { return _callPhoneNum; }
    const std::shared_ptr<CallWebView>& callView() const { return _callView; }
    // The seven check marks in caption order.
    std::vector<std::shared_ptr<platform::UIImageView>> checkMarks() const;
    const std::shared_ptr<VcNetManager>& vcNetManger() const { return _vcNetManger; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

protected:
    PickupInfoVC() = default;

private:
    // Layout (PickupInfoVCLayout.cpp).
    void addBackgroundView();
    void addUserInfoView();
    void addOrderInfoView();
    void addGoodsInfoView();
    void addPointView();
    void addCallView();
    // The finish or stop request; its reply sets the status by the result code.
    void requestFetchOrderAction(bool finishing);
    void takeFetchOrderReply(bool finishing, const std::optional<nlohmann::json>& reply,
        const std::optional<platform::NSError>& error);
    void showConfirmation(const std::string& message, long tag);

    int _currentType = 1;
    std::shared_ptr<CallWebView> _callView;
    std::shared_ptr<platform::UIScrollView> _backgroundSV;
    std::shared_ptr<platform::UIView> _userView;
    std::shared_ptr<platform::UIView> _orderView;
    std::shared_ptr<platform::UIView> _goodsView;
    std::shared_ptr<platform::UILabel> _userName;
    std::shared_ptr<platform::UILabel> _addressLab;
    std::shared_ptr<CallPhoneView> _callPhoneNum;
    std::shared_ptr<platform::UILabel> _pickupOrderLab;
    std::shared_ptr<platform::UILabel> _statusLab;
    std::shared_ptr<platform::UILabel> _orderLab;
    std::shared_ptr<platform::UILabel> _pickupTimeLab;
    std::shared_ptr<platform::UILabel> _itemNumLab;
    std::shared_ptr<platform::UILabel> _aftermarket;
    std::shared_ptr<platform::UILabel> _goodsNameLab;
    std::shared_ptr<platform::UILabel> _attachmentLab;
    std::shared_ptr<platform::UILabel> _remarkLab;
    std::shared_ptr<platform::UIImageView> _invoiceIV;
    std::shared_ptr<platform::UIImageView> _pickupIV;
    std::shared_ptr<platform::UIImageView> _invoiceCopyIV;
    std::shared_ptr<platform::UIImageView> _changeOrderIV;
    std::shared_ptr<platform::UIImageView> _unpackingIV;
    std::shared_ptr<platform::UIImageView> _outerPackingIV;
    std::shared_ptr<platform::UIImageView> _detectionIV;
    std::shared_ptr<platform::UIView> _pointView;
    std::vector<std::string> _infoArray;
    std::shared_ptr<VcNetManager> _vcNetManger;
    std::shared_ptr<PickupModel> pickupInfomodel_;
    std::weak_ptr<PickupInfoVCDelegate> delegate_;
};
