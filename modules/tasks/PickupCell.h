#pragma once

// One row of the pickup lists, a white panel 13 points below the row's top: the customer's name,
// the pickup number, the status with its time ("未知" without a time), the address (as many lines
// as it needs, beside the place icon), a call button with the number of calls made, and an arrow.
// A tap on the call button goes to the delegate (the list) with the row; the list finds the task by
// the row's tag.
//
// Made and reused by the list's table; the delegate is held weakly. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "Common/widgets/CallPhoneView.h"
#include "platform/uikit/UITableViewCell.h"

class PickupCell;
class PickupModel;

namespace platform {
class UIImageView;
class UILabel;
}

class PickupCellDelegate {
public:
    virtual ~PickupCellDelegate() = default;
    virtual void telephoneCall(const std::shared_ptr<PickupCell>& cell) = 0;
};

class PickupCell : public platform::UITableViewCell, public CallPhoneViewDelegate {
public:
    static constexpr char reuseIdentifier[] = "PickCell";
    // The panel of a row whose address fits one 14-point line (or is empty): the row's 125 points
    // less the 13 above the panel.
    static constexpr platform::CGFloat shortPanelHeight = 112;

    static std::shared_ptr<PickupCell> create(platform::UITableViewCellStyle style,
        std::optional<std::string> reuseIdentifier);

    void setPickupCellWithModel(const std::shared_ptr<PickupModel>& model);
    // The address's height, at least 14.
    static platform::CGFloat getTableCellHeight(const std::optional<std::string>& address);
    // "预约时间", "取件完成", "取件终止" by status; nothing for another status.
    static std::optional<std::string> statusWord(int status);
    // The third line: "未知" without a time, else the status word and the time.
    static std::string reserveDateText(const PickupModel& model);

    // CallPhoneViewDelegate.
    void callPhone(const std::shared_ptr<platform::UIButton>& button) override;

    std::shared_ptr<PickupCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PickupCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<PickupModel>& curModel() const { return _curModel; }
    const std::shared_ptr<platform::UILabel>& userNameLab() const { return _userNameLab; }
    const std::shared_ptr<platform::UILabel>& pickupNumLab() const { return _pickupNumLab; }
    const std::shared_ptr<platform::UILabel>& reserveDateLab() const { return _reserveDateLab; }
    const std::shared_ptr<platform::UILabel>& addressLab() const { return _addressLab; }
    const std::shared_ptr<platform::UIView>& panel() const { return _backgroundView; }
    const std::shared_ptr<CallPhoneView>& callPhoneNum() const { return _callPhoneNum; }

    void layoutSubviews() override;

protected:
    PickupCell() = default;
    void initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier) override;

private:
    std::shared_ptr<platform::UILabel> _userNameLab;
    std::shared_ptr<platform::UILabel> _pickupNumLab;
    std::shared_ptr<platform::UILabel> _reserveDateLab;
    std::shared_ptr<platform::UILabel> _addressLab;
    std::shared_ptr<platform::UIView> _backgroundView;
    std::shared_ptr<platform::UIImageView> _mapIV;
    std::shared_ptr<platform::UIImageView> _rightIV;
    std::shared_ptr<platform::UIView> _bottomLine;
    std::shared_ptr<CallPhoneView> _callPhoneNum;
    std::shared_ptr<PickupModel> _curModel;
    std::weak_ptr<PickupCellDelegate> delegate_;
};
