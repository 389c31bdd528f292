/*
 * Builds and fills one pickup list row. Construction lays out the labels, icons, call button and
 * hairlines inside a white panel at fixed heights. setPickupCellWithModel keeps the model, writes
 * the texts and asks for layout. layoutSubviews then resizes the panel, the address label, the
 * arrow and the bottom line from the measured address height. getTableCellHeight is static, so the
 * list can size a row without a cell.
 */
#include "modules/tasks/PickupCell.h"

#include <algorithm>

#include "Common/CFunction.h"
#include "Common/models/PickupModel.h"
#include "modules/tasks/TaskScreens.h"
#include "platform/foundation/NSDate.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {

std::shared_ptr<platform::UILabel> pickupCellLabel(const platform::CGRect& frame, const std::string& text)
{
    auto label = platform::UILabel::create(frame);
    label->setBackgroundColor(platform::UIColor::clearColor());
    label->setFont(platform::UIFont::systemFontOfSize(14));
    label->setTextColor(TaskScreens::grey(64));
    label->setText(text);
    return label;
}

// The y where a view ends; each label is stacked 5 points below the one before it.
platform::CGFloat pickupCellBottom(const std::shared_ptr<platform::UIView>& view)
{
    return view->frame().origin.y + view->frame().size.height;
}

} // namespace

std::shared_ptr<PickupCell> PickupCell::create(platform::UITableViewCellStyle style,
    std::optional<std::string> reuseIdentifier)
{
    std::shared_ptr<PickupCell> cell(new PickupCell());
    cell->initWithStyle(style, std::move(reuseIdentifier));
    return cell;
}

void PickupCell::initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    UITableViewCell::initWithStyle(style, std::move(reuseIdentifier));
    const platform::CGFloat W = TaskScreens::screenWidth();
    setBackgroundColor(platform::UIColor::clearColor());
    contentView()->setBackgroundColor(platform::UIColor::clearColor());

    // Starts at the short height; layoutSubviews resizes it once the address is known.
    _backgroundView = platform::UIView::create({ 0, 13, W, shortPanelHeight });
    _backgroundView->setBackgroundColor(platform::UIColor::whiteColor());
    contentView()->addSubview(_backgroundView);

    _userNameLab = pickupCellLabel({ 15, 15, 280, 14 }, "姓       名 :  ");
    _pickupNumLab = pickupCellLabel({ 15, pickupCellBottom(_userNameLab) + 5, 280, 14 }, "取件单号 :  ");
    _reserveDateLab = pickupCellLabel({ 15, pickupCellBottom(_pickupNumLab) + 5, 300, 14 }, "预约时间 :  ");
    const platform::CGFloat timeBottom = pickupCellBottom(_reserveDateLab);
    // The icon and the address hang from the time label's bottom at 67 (15+14+5+14+5+14), with the
    // icon 3 points lower than the text.
    _mapIV = platform::UIImageView::create({ 15, timeBottom + 8, 11, 18 });
    _mapIV->setImage(platform::UIImage::imageNamed("position_icon"));
    _addressLab = pickupCellLabel({ 36, timeBottom + 5, W - 50, 14 }, "");
    _addressLab->setTextColor(TaskScreens::grey(190));
    _addressLab->setNumberOfLines(0);
    _callPhoneNum = CallPhoneView::create({ W - 105, 15, 55, 23 }, 1);
    _callPhoneNum->setDelegate(std::static_pointer_cast<CallPhoneViewDelegate>(sharedAs<PickupCell>()));
    // Centred in the short panel: (112 - 20) / 2 = 46.
    _rightIV = platform::UIImageView::create({ W - 22, (shortPanelHeight - 20) / 2, 7, 20 });
    _rightIV->setImage(platform::UIImage::imageNamed("right_pickup_icon"));
    auto topLine = platform::UIView::create({ 0, 0, W, 0.5 });
    topLine->setBackgroundColor(TaskScreens::hairlineColor());
    _bottomLine = platform::UIView::create({ 0, shortPanelHeight - 0.5, W, 0.5 });
    _bottomLine->setBackgroundColor(TaskScreens::hairlineColor());
    // Everything goes into the panel, so all these frames are relative to the panel, not to the
    // row.
    for (const std::shared_ptr<platform::UIView>& view :
        std::initializer_list<std::shared_ptr<platform::UIView>> { _userNameLab, _pickupNumLab, _reserveDateLab, _mapIV,
            _addressLab, _callPhoneNum, _rightIV, topLine, _bottomLine })
        _backgroundView->addSubview(view);
}

std::optional<std::string> PickupCell::statusWord(int status)
{
    switch (status) {
    case 0:
        return "预约时间";
    case 1:
        return "取件完成";
    case 2:
        return "取件终止";
    default:
        return std::nullopt;
    }
}

// A zero time gives "未知" whatever the status. The time is in milliseconds, so it is divided by
// 1000 before becoming a date: 1500000000000 becomes 1500000000 seconds. An unknown status drops
// the word and its colon, leaving only the date.
std::string PickupCell::reserveDateText(const PickupModel& model)
{
    if (model.estimateFetchTime() == 0)
        return "未知";
    const auto when
        = CFunction::stringFromDate(platform::NSDate::dateWithTimeIntervalSince1970(model.estimateFetchTime() / 1000));
    const auto word = statusWord(model.status());
    return word ? *word + " :  " + when : when;
}

void PickupCell::setPickupCellWithModel(const std::shared_ptr<PickupModel>& model)
{
    // The model is stored even when null, so layoutSubviews then measures no address and uses the
    // short panel. The labels keep their previous texts in that case.
    _curModel = model;
    if (!model)
        return;
    _userNameLab->setText("姓       名 :  " + model->customName().value_or(""));
    _pickupNumLab->setText("取件单号 :  " + model->waybillCode().value_or(""));
    _addressLab->setText(model->customAddress().value_or(""));
    _reserveDateLab->setText(reserveDateText(*model));
    _callPhoneNum->setCallPhoneNumber(model->callPhoneNum());
    setNeedsLayout();
}

platform::CGFloat PickupCell::getTableCellHeight(const std::optional<std::string>& address)
{
    // A missing or empty address still counts as one 14-point line, so the row never lays out
    // smaller than the short panel.
    return std::max<platform::CGFloat>(TaskScreens::addressTextHeight(address), 14);
}

void PickupCell::layoutSubviews()
{
    UITableViewCell::layoutSubviews();
    const platform::CGFloat W = TaskScreens::screenWidth();
    const platform::CGFloat a = getTableCellHeight(_curModel ? _curModel->customAddress() : std::nullopt);
    // A short address keeps the panel that fills a 125-point row, whatever the row before it was.
    const platform::CGFloat panelHeight = a > 14 ? a + 98 : shortPanelHeight;
    // A taller address grows the panel by its height plus 98, which is 112 less one 14-point line.
    // A 34-point address gives a 132-point panel and a 36-point label; 14 or less keeps 112 and
    // 14.
    const platform::CGFloat labelHeight = a > 14 ? a + 2 : 14;
    auto address = _addressLab->frame();
    address.size.height = labelHeight;
    _addressLab->setFrame(address);
    // The arrow and the bottom line are placed from the same panel height, so they stay centred
    // and on the panel's lower edge.
    _backgroundView->setFrame({ 0, 13, W, panelHeight });
    _rightIV->setFrame({ W - 22, (panelHeight - 20) / 2, 7, 20 });
    _bottomLine->setFrame({ 0, panelHeight - 0.5, W, 0.5 });
}

void PickupCell::callPhone(const std::shared_ptr<platform::UIButton>& /*button*/)
{
    // The list may reload its table from the call: the row keeps itself alive through it.
    const auto self = sharedAs<PickupCell>();
    // If the list has already gone, the tap does nothing.
    if (const auto listener = delegate_.lock())
        listener->telephoneCall(self);
}
