#pragma once

// One row of the delivery lists: the receiver (with the call button on the list "待送货", the task's
// status on "已完成"), the hand-over or completion time, the waybill number and the amount to
// collect, the address (as many lines as it needs), and a bottom strip holding the call button or,
// on "待送货", the buttons "拒收" and "完成送货". The row only reports taps; its delegate, the list,
// finds the task by the row's tag (its row index) and does the work.
//
// Made and reused by the list's table; the delegate is held weakly. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "Common/widgets/CallPhoneView.h"
#include "platform/uikit/UITableViewCell.h"

class DeliveryCell;
class DeliveryModel;

namespace platform {
class UIButton;
class UIImageView;
class UILabel;
}

class DeliveryCellDelegate {
public:
    virtual ~DeliveryCellDelegate() = default;
    virtual void callPhoneWithDeliveryWithCell(const std::shared_ptr<DeliveryCell>& cell) = 0;
    virtual void clickedDeliveryDoneWithCell(const std::shared_ptr<DeliveryCell>& cell) = 0;
    virtual void clickedDeliveryRefuseWithCell(const std::shared_ptr<DeliveryCell>& cell) = 0;
};

class DeliveryCell : public platform::UITableViewCell, public CallPhoneViewDelegate {
public:
    static constexpr char reuseIdentifier[] = "DeliveryCell";
    // The row with an address of one or two lines: 13 + 44 + 86 + 44 + 49.
    static constexpr platform::CGFloat standardRowHeight = 236;

    // -[DeliveryCell initWithStyle:reuseIdentifier:]
    static std::shared_ptr<DeliveryCell> create(platform::UITableViewCellStyle style,
        std::optional<std::string> reuseIdentifier);

    // Keeps the task and arranges the row for the list type (0, 1, 2); any other type only keeps
    // them.
    void setDeliveryCellDataWithModel(const std::shared_ptr<DeliveryModel>& model, int currentType);
    // The address's height, at least 14.
    static platform::CGFloat getTableCellHeight(const std::optional<std::string>& address);
    // The address strip: 44 while the address fits, else the address and 16.
    static platform::CGFloat addressStripHeight(const std::optional<std::string>& address);
    // The whole row for an address.
    static platform::CGFloat rowHeight(const std::optional<std::string>& address);

    // CallPhoneViewDelegate, from either call button.
    void callPhone(const std::shared_ptr<platform::UIButton>& button) override;
    void clickedDoneDown(const std::shared_ptr<platform::UIButton>& button);
    void clickedDoneDragOutside(const std::shared_ptr<platform::UIButton>& button);
    void clickedDoneUpInside(const std::shared_ptr<platform::UIButton>& button);
    void clickedRefuseDown(const std::shared_ptr<platform::UIButton>& button);
    void clickedRefuseDragOutside(const std::shared_ptr<platform::UIButton>& button);
    void clickedRefuseUpInside(const std::shared_ptr<platform::UIButton>& button);

    std::shared_ptr<DeliveryCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<DeliveryCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<DeliveryModel>& curModel() const { return _curModel; }
    int currentType() const { return _currentType; }
    const std::shared_ptr<platform::UILabel>& nameLab() const { return _nameLab; }
    const std::shared_ptr<platform::UILabel>& userNameLab() const { return _userNameLab; }
    const std::shared_ptr<platform::UILabel>& statusLab() const { return _statusLab; }
    const std::shared_ptr<CallPhoneView>& topCallView() const { return _topCallView; }
    const std::shared_ptr<CallPhoneView>& bottomCallView() const { return _bottomCallView; }
    const std::shared_ptr<platform::UILabel>& deliveryTime() const { return _deliveryTime; }
    const std::shared_ptr<platform::UILabel>& orderTime() const { return _orderTime; }
    const std::shared_ptr<platform::UILabel>& orderNum() const { return _orderNum; }
    const std::shared_ptr<platform::UILabel>& orderCollection() const { return _orderCollection; }
    const std::shared_ptr<platform::UIView>& addressView() const { return _addressView; }
    const std::shared_ptr<platform::UILabel>& addressLab() const { return _addressLab; }
    const std::shared_ptr<platform::UIView>& operatingView() const { return _operatingView; }
    const std::shared_ptr<platform::UIButton>& doneBtn() const { return _doneBtn; }
    const std::shared_ptr<platform::UIButton>& refuseBtn() const { return _refuseBtn; }

    void layoutSubviews() override;

protected:
    DeliveryCell() = default;
    void initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier) override;

private:
    void buildUserView(platform::CGFloat w, platform::CGFloat W);
    void buildOrderView(platform::CGFloat w);
    void buildAddressView(platform::CGFloat w, platform::CGFloat W);
    void buildOperatingView(platform::CGFloat w);
    std::shared_ptr<platform::UIButton> makeActionButton(const platform::CGRect& frame, const char* image,
        const char* title);
    // Tells the delegate, keeping the row alive through the call (the list may reload its table).
    void tellDelegate(void (DeliveryCellDelegate::*call)(const std::shared_ptr<DeliveryCell>&));

    std::shared_ptr<platform::UIView> _userView;
    std::shared_ptr<platform::UILabel> _nameLab;
    std::shared_ptr<platform::UILabel> _userNameLab;
    std::shared_ptr<platform::UILabel> _statusLab;
    std::shared_ptr<CallPhoneView> _topCallView;
    std::shared_ptr<platform::UIView> _orderView;
    std::shared_ptr<platform::UILabel> _deliveryTime;
    std::shared_ptr<platform::UILabel> _orderTime;
    std::shared_ptr<platform::UILabel> _orderNum;
    std::shared_ptr<platform::UILabel> _orderCollection;
    std::shared_ptr<platform::UIView> _addressView;
    std::shared_ptr<platform::UIImageView> _addrIV;
    std::shared_ptr<platform::UILabel> _addressLab;
    std::shared_ptr<platform::UIView> _addressLine;
    std::shared_ptr<platform::UIView> _operatingView;
    std::shared_ptr<platform::UIButton> _refuseBtn;
    std::shared_ptr<platform::UIButton> _doneBtn;
    std::shared_ptr<CallPhoneView> _bottomCallView;
    std::shared_ptr<platform::UIView> _bottomLine;
    std::shared_ptr<DeliveryModel> _curModel;
    int _currentType = 0;
    std::weak_ptr<DeliveryCellDelegate> delegate_;
};
