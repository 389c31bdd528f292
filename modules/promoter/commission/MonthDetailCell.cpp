/*
 * Builds an order row once: initWithStyle adds three captioned values and takes the returned
 * labels by position as order number, goods amount and commission; setMonthDetailOrder later only
 * replaces their texts.
 */
#include "modules/promoter/commission/MonthDetailCell.h"

#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

std::shared_ptr<MonthDetailCell> MonthDetailCell::create(platform::UITableViewCellStyle style,
    std::optional<std::string> reuseIdentifier)
{
    std::shared_ptr<MonthDetailCell> cell(new MonthDetailCell());
    cell->initWithStyle(style, std::move(reuseIdentifier));
    return cell;
}

void MonthDetailCell::initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    platform::UITableViewCell::initWithStyle(style, std::move(reuseIdentifier));
    using namespace CommissionScreens;
    const platform::CGFloat cellWidth = frame().size.width;
    const platform::CGFloat screenWidth = platform::UIScreen::mainScreen().bounds().size.width;
    CaptionedValues look;
    // The values are right-aligned, starting 165 points before the cell's right edge at creation.
    look.valueX = cellWidth - 165;
    look.valueColor = brandRed();
    look.valueAlignment = platform::NSTextAlignmentRight;
    const auto values = addCaptionedValues(contentView(), { "订单号", "商品金额", "提成" }, look);
    _orderLab = values[0];
    _moneyLab = values[1];
    _commissionLab = values[2];
    // At y 76.5 the half-point line ends exactly at the 77-point row height MonthDetailVC gives
    // these cells.
    contentView()->addSubview(filledView({ 15, 76.5, screenWidth - 15, 0.5 }, grey(204)));
}

void MonthDetailCell::setMonthDetailOrder(const std::string& order, const std::string& money,
    const std::string& commission)
{
    _orderLab->setText(order);
    _moneyLab->setText(money);
    _commissionLab->setText(commission);
}
