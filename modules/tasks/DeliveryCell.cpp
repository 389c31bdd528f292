/*
 * A table cell for one delivery, built as four white strips stacked under a clear 13-point spacer:
 * the receiver, the order details, the address, and the action buttons. `create` builds the
 * subviews once. `setDeliveryCellDataWithModel` then fills in the text and uses `currentType` (0,
 * 1 or 2) to choose which call view, buttons and status label are visible. `layoutSubviews`
 * resizes the address strip to fit the address text and moves the action strip below it, using the
 * same height rule that `rowHeight` gives the table. Button touches change the button background
 * and are forwarded to the weakly held delegate with the cell as the argument.
 */
#include "modules/tasks/DeliveryCell.h"

#include <algorithm>
#include <cstdio>

#include "Common/models/DeliveryModel.h"
#include "modules/tasks/TaskScreens.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {

// The rejected status is blue 59, not the 61 of the buttons.
platform::UIColor deliveryCellRejectedRed() { return platform::UIColor::rgb255(232, 76, 59); }

std::shared_ptr<platform::UIView> deliveryCellHairline(const platform::CGRect& frame)
{
    auto line = platform::UIView::create(frame);
    line->setBackgroundColor(TaskScreens::hairlineColor());
    return line;
}

// By default a label is left-aligned, empty, grey 64 and on a clear background.
std::shared_ptr<platform::UILabel> deliveryCellLabel(const platform::CGRect& frame, platform::CGFloat fontSize,
    const std::string& text = {}, platform::NSTextAlignment alignment = platform::NSTextAlignmentLeft)
{
    auto label = platform::UILabel::create(frame);
    label->setBackgroundColor(platform::UIColor::clearColor());
    label->setFont(platform::UIFont::systemFontOfSize(fontSize));
    label->setTextColor(TaskScreens::grey(64));
    label->setTextAlignment(alignment);
    label->setText(text);
    return label;
}

std::string deliveryCellMoneyText(float money)
{
    char text[64];
    // For example, 12.5 gives "12.50 元".
    std::snprintf(text, sizeof text, "%0.2f 元", static_cast<double>(money));
    return text;
}

} // namespace

std::shared_ptr<DeliveryCell> DeliveryCell::create(platform::UITableViewCellStyle style,
    std::optional<std::string> reuseIdentifier)
{
    // The cell must already be owned by a shared pointer before `initWithStyle` runs, because the
    // build steps call `sharedAs` to register the cell as the call views' delegate and as the
    // buttons' target.
    std::shared_ptr<DeliveryCell> cell(new DeliveryCell());
    cell->initWithStyle(style, std::move(reuseIdentifier));
    return cell;
}

void DeliveryCell::initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    UITableViewCell::initWithStyle(style, std::move(reuseIdentifier));
    // `w` is the cell's width at creation and `W` is the screen width; the address label and
    // address strip are sized with `W`, and the other parts with `w`.
    const platform::CGFloat w = frame().size.width;
    const platform::CGFloat W = TaskScreens::screenWidth();
    setBackgroundColor(platform::UIColor::clearColor());
    contentView()->setBackgroundColor(platform::UIColor::clearColor());

    // The clear spacer draws a hairline along its bottom edge, so the white strips below start at
    // y = 13.
    auto spacer = platform::UIView::create({ 0, 0, w, 13 });
    spacer->setBackgroundColor(platform::UIColor::clearColor());
    spacer->addSubview(deliveryCellHairline({ 0, 12.5, w, 0.5 }));
    contentView()->addSubview(spacer);

    buildUserView(w, W);
    buildOrderView(w);
    buildAddressView(w, W);
    buildOperatingView(w);
}

void DeliveryCell::buildUserView(platform::CGFloat w, platform::CGFloat W)
{
    // The strips follow one another: 13 + 44 = 57 for the order strip, 57 + 86 = 143 for the
    // address strip, and 143 + 44 = 187 for the action strip.
    _userView = platform::UIView::create({ 0, 13, w, 44 });
    _userView->setBackgroundColor(platform::UIColor::whiteColor());
    _nameLab = deliveryCellLabel({ 15, 0, 100, 44 }, 14, "姓     名");
    _userView->addSubview(_nameLab);
    _userNameLab = deliveryCellLabel({ w - 115, 0, 100, 44 }, 14, {}, platform::NSTextAlignmentRight);
    _userView->addSubview(_userNameLab);
    // The status label has the same frame as the receiver-name label and is shown only for type 2.
    _statusLab = deliveryCellLabel({ w - 115, 0, 100, 44 }, 14, {}, platform::NSTextAlignmentRight);
    _statusLab->setFont(platform::UIFont::boldSystemFontOfSize(14));
    _statusLab->setHidden(true);
    _userView->addSubview(_statusLab);
    _topCallView = CallPhoneView::create({ W - 70, 10, 55, 23 }, 2);
    // The cell registers itself as the delegate through its call-view delegate interface.
    _topCallView->setDelegate(std::static_pointer_cast<CallPhoneViewDelegate>(sharedAs<DeliveryCell>()));
    _topCallView->setHidden(true);
    _userView->addSubview(_topCallView);
    _userView->addSubview(deliveryCellHairline({ 15, 43.5, w - 15, 0.5 }));
    contentView()->addSubview(_userView);
}

void DeliveryCell::buildOrderView(platform::CGFloat w)
{
    _orderView = platform::UIView::create({ 0, 57, w, 86 });
    _orderView->setBackgroundColor(platform::UIColor::whiteColor());
    _deliveryTime = deliveryCellLabel({ 15, 15, 100, 12 }, 12, "下发时间");
    _orderView->addSubview(_deliveryTime);
    _orderTime = deliveryCellLabel({ w - 165, 15, 150, 14 }, 14, {}, platform::NSTextAlignmentRight);
    _orderView->addSubview(_orderTime);
    _orderView->addSubview(deliveryCellLabel({ 15, 37, 100, 12 }, 12, "订  单  号"));
    _orderNum = deliveryCellLabel({ w - 165, 37, 150, 14 }, 14, {}, platform::NSTextAlignmentRight);
    _orderView->addSubview(_orderNum);
    _orderView->addSubview(deliveryCellLabel({ 15, 59, 100, 12 }, 12, "收       款"));
    _orderCollection = deliveryCellLabel({ w - 165, 59, 150, 14 }, 14, {}, platform::NSTextAlignmentRight);
    _orderView->addSubview(_orderCollection);
    _orderView->addSubview(deliveryCellHairline({ 15, 85.5, w - 15, 0.5 }));
    contentView()->addSubview(_orderView);
}

void DeliveryCell::buildAddressView(platform::CGFloat w, platform::CGFloat W)
{
    _addressView = platform::UIView::create({ 0, 143, W, 44 });
    _addressView->setBackgroundColor(platform::UIColor::whiteColor());
    _addrIV = platform::UIImageView::create({ 15, 13, 11, 18 });
    _addrIV->setImage(platform::UIImage::imageNamed("position_icon"));
    _addressView->addSubview(_addrIV);
    _addressLab = deliveryCellLabel({ 36, 0, W - 50, 44 }, 14);
    _addressLab->setTextColor(TaskScreens::grey(190));
    _addressLab->setNumberOfLines(0);
    _addressView->addSubview(_addressLab);
    _addressLine = deliveryCellHairline({ 15, 43.5, w - 15, 0.5 });
    _addressView->addSubview(_addressLine);
    contentView()->addSubview(_addressView);
}

void DeliveryCell::buildOperatingView(platform::CGFloat w)
{
    _operatingView = platform::UIView::create({ 0, 187, w, 49 });
    _operatingView->setBackgroundColor(platform::UIColor::whiteColor());
    // The bottom call view is used for types 0 and 2, and the top call view for type 1.
    _bottomCallView = CallPhoneView::create({ w - 150, 9.5, 135, 30 }, 3);
    _bottomCallView->setDelegate(std::static_pointer_cast<CallPhoneViewDelegate>(sharedAs<DeliveryCell>()));
    _bottomCallView->setHidden(true);
    _operatingView->addSubview(_bottomCallView);

    const auto self = sharedAs<DeliveryCell>();
    // Pressing a button fills it red, dragging outside clears the fill, and lifting inside clears
    // it and notifies the delegate.
    _doneBtn = makeActionButton({ w - 115, 9.5, 100, 30 }, "right_icon", "完成送货");
    _doneBtn->addTarget(self, &DeliveryCell::clickedDoneDown, platform::UIControlEventTouchDown);
    _doneBtn->addTarget(self, &DeliveryCell::clickedDoneDragOutside, platform::UIControlEventTouchDragOutside);
    _doneBtn->addTarget(self, &DeliveryCell::clickedDoneUpInside, platform::UIControlEventTouchUpInside);
    // Refuse sits to the left of Done: it ends at w − 125, leaving a 10-point gap before Done at w
    // − 115.
    _refuseBtn = makeActionButton({ w - 225, 9.5, 100, 30 }, "refuse_icon", "拒收");
    _refuseBtn->addTarget(self, &DeliveryCell::clickedRefuseDown, platform::UIControlEventTouchDown);
    _refuseBtn->addTarget(self, &DeliveryCell::clickedRefuseDragOutside, platform::UIControlEventTouchDragOutside);
    _refuseBtn->addTarget(self, &DeliveryCell::clickedRefuseUpInside, platform::UIControlEventTouchUpInside);
    _operatingView->addSubview(_doneBtn);
    _operatingView->addSubview(_refuseBtn);

    _bottomLine = deliveryCellHairline({ 0, 48.5, w, 0.5 });
    _operatingView->addSubview(_bottomLine);
    contentView()->addSubview(_operatingView);
}

std::shared_ptr<platform::UIButton> DeliveryCell::makeActionButton(const platform::CGRect& frame, const char* image,
    const char* title)
{
    auto button = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
    button->setFrame(frame);
    button->setBackgroundColor(platform::UIColor::clearColor());
    button->layer().setCornerRadius(4);
    button->layer().setBorderWidth(1);
    button->layer().setBorderColor(TaskScreens::accentRed());
    button->titleLabel()->setFont(platform::UIFont::systemFontOfSize(14));
    // The title turns white when highlighted so that it stays readable on the red fill set at
    // touch down.
    button->setTitleColor(TaskScreens::accentRed(), platform::UIControlStateNormal);
    button->setTitleColor(platform::UIColor::whiteColor(), platform::UIControlStateHighlighted);
    button->setImage(platform::UIImage::imageNamed(image), platform::UIControlStateNormal);
    button->setTitle(std::string(title), platform::UIControlStateNormal);
    // Buttons start hidden; only type 1 shows them.
    button->setHidden(true);
    return button;
}

void DeliveryCell::setDeliveryCellDataWithModel(const std::shared_ptr<DeliveryModel>& model, int currentType)
{
    // The model and type are stored before validation, so `layoutSubviews` sizes the address strip
    // from this model even when the type is out of range, in which case the views are left
    // unchanged.
    _curModel = model;
    _currentType = currentType;
    if (!model || currentType < 0 || currentType > 2)
        return;
    // `u` is the width of the receiver strip, which is the `w` from creation.
    const platform::CGFloat u = _userView->frame().size.width;
    // Type 1 shows the top call view and the Done and Refuse buttons; types 0 and 2 show the
    // bottom call view; only type 2 shows the status label.
    const bool toDeliver = currentType == 1;
    _topCallView->setHidden(!toDeliver);
    _bottomCallView->setHidden(toDeliver);
    _doneBtn->setHidden(!toDeliver);
    _refuseBtn->setHidden(!toDeliver);
    _statusLab->setHidden(currentType != 2);
    _nameLab->setText(currentType == 0 ? "姓     名" : "姓     名 :");
    _nameLab->setFrame({ 15, 0, 62, 44 });
    // Type 0 puts the receiver name right-aligned at the strip's right edge; other types put it
    // left-aligned beside the "姓     名 :" label, starting at 15 + 62 = 77.
    if (currentType == 0) {
        _userNameLab->setTextAlignment(platform::NSTextAlignmentRight);
        _userNameLab->setFrame({ u - 165, 0, 150, 44 });
    } else {
        _userNameLab->setTextAlignment(platform::NSTextAlignmentLeft);
        _userNameLab->setFrame({ 77, 0, 150, 44 });
    }
    if (currentType == 2) {
        // A `haveRefuse` value other than 0 or 1 changes neither the time caption nor the status
        // label.
        if (model->haveRefuse() == 0) {
            _deliveryTime->setText("完成时间");
            _statusLab->setText("送完");
            _statusLab->setTextColor(TaskScreens::grey(64));
        } else if (model->haveRefuse() == 1) {
            _deliveryTime->setText("拒收时间");
            _statusLab->setText("拒收");
            _statusLab->setTextColor(deliveryCellRejectedRed());
        }
    } else {
        _deliveryTime->setText("下发时间");
    }

    // Only the visible call view is given the phone number.
    const auto& callView = toDeliver ? _topCallView : _bottomCallView;
    callView->setCallPhoneNumber(model->callPhoneNum());
    if (toDeliver) {
        // The pill widens to its count leftwards; it ends 15 points from the strip's right edge.
        auto frame = _topCallView->frame();
        // For example, with u = 375 and a pill width of 55, x = 305.
        frame.origin.x = u - frame.size.width - 15;
        _topCallView->setFrame(frame);
    }
    _userNameLab->setText(model->receiver().value_or(""));
    _orderTime->setText(model->handoverTimeStr().value_or(""));
    _orderNum->setText(model->waybillCode().value_or(""));
    _orderCollection->setText(deliveryCellMoneyText(model->receiveMoney()));
    _addressLab->setText(model->recevierAddress().value_or(""));
    setNeedsLayout();
}

platform::CGFloat DeliveryCell::getTableCellHeight(const std::optional<std::string>& address)
{
    // The address text height is never less than 14, the height of one line.
    return std::max<platform::CGFloat>(TaskScreens::addressTextHeight(address), 14);
}

platform::CGFloat DeliveryCell::addressStripHeight(const std::optional<std::string>& address)
{
    const platform::CGFloat a = getTableCellHeight(address);
    // Up to 44 points of text fits the standard 44-point strip; taller text gets 16 points of
    // padding, so 50 points of text gives a 66-point strip.
    return a <= 44 ? 44 : a + 16;
}

platform::CGFloat DeliveryCell::rowHeight(const std::optional<std::string>& address)
{
    // 192 = 13 + 44 + 86 + 49, the spacer plus the three fixed strips; a 66-point address strip
    // makes the row 258.
    return 192 + addressStripHeight(address);
}

void DeliveryCell::layoutSubviews()
{
    UITableViewCell::layoutSubviews();
    const platform::CGFloat w = frame().size.width;
    const platform::CGFloat W = TaskScreens::screenWidth();
    // This uses the same rule as `rowHeight`, so the strips fill exactly the height the table gave
    // the row; without a model it falls back to the 44-point strip.
    const platform::CGFloat s = addressStripHeight(_curModel ? _curModel->recevierAddress() : std::nullopt);
    const auto icon = _addrIV->frame();
    // The label starts 10 points after the icon, at 15 + 11 + 10 = 36.
    _addressLab->setFrame({ icon.origin.x + icon.size.width + 10, 0, W - 50, s });
    const auto order = _orderView->frame();
    // The address strip is placed directly under the order strip, and the action strip directly
    // under the address strip.
    _addressView->setFrame({ 0, order.origin.y + order.size.height, W, s });
    _addressLine->setFrame({ 15, s - 0.5, w - 15, 0.5 });
    const auto address = _addressView->frame();
    _operatingView->setFrame({ 0, address.origin.y + address.size.height, w, 49 });
    _bottomLine->setFrame({ 0, 48.5, w, 0.5 });
}

void DeliveryCell::tellDelegate(void (DeliveryCellDelegate::*call)(const std::shared_ptr<DeliveryCell>&))
{
    const auto self = sharedAs<DeliveryCell>();
    // The delegate is held weakly; once it has gone, taps do nothing.
    if (const auto listener = delegate_.lock())
        ((*listener).*call)(self);
}

void DeliveryCell::callPhone(const std::shared_ptr<platform::UIButton>& /*button*/)
{
    // The button is ignored; the delegate finds the row from the cell it is passed.
    tellDelegate(&DeliveryCellDelegate::callPhoneWithDeliveryWithCell);
}

void DeliveryCell::clickedDoneDown(const std::shared_ptr<platform::UIButton>& button)
{
    button->setBackgroundColor(TaskScreens::accentRed());
}

void DeliveryCell::clickedDoneDragOutside(const std::shared_ptr<platform::UIButton>& button)
{
    button->setBackgroundColor(platform::UIColor::clearColor());
}

void DeliveryCell::clickedDoneUpInside(const std::shared_ptr<platform::UIButton>& button)
{
    button->setBackgroundColor(platform::UIColor::clearColor());
    tellDelegate(&DeliveryCellDelegate::clickedDeliveryDoneWithCell);
}

void DeliveryCell::clickedRefuseDown(const std::shared_ptr<platform::UIButton>& button)
{
    button->setBackgroundColor(TaskScreens::accentRed());
}

void DeliveryCell::clickedRefuseDragOutside(const std::shared_ptr<platform::UIButton>& button)
{
    button->setBackgroundColor(platform::UIColor::clearColor());
}

void DeliveryCell::clickedRefuseUpInside(const std::shared_ptr<platform::UIButton>& button)
{
    button->setBackgroundColor(platform::UIColor::clearColor());
    tellDelegate(&DeliveryCellDelegate::clickedDeliveryRefuseWithCell);
}
