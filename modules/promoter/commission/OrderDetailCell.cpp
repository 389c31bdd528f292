/*
 * Lays out a fee line cell as four captioned, right-aligned grey values with a thin rule near the
 * bottom. setDetailOrder only writes text into the labels built at init.
 */
#include "modules/promoter/commission/OrderDetailCell.h"

#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

std::shared_ptr<OrderDetailCell> OrderDetailCell::create(platform::UITableViewCellStyle style,
    std::optional<std::string> reuseIdentifier)
{
    std::shared_ptr<OrderDetailCell> cell(new OrderDetailCell());
    cell->initWithStyle(style, std::move(reuseIdentifier));
    return cell;
}

void OrderDetailCell::initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    platform::UITableViewCell::initWithStyle(style, std::move(reuseIdentifier));
    using namespace CommissionScreens;
    const platform::CGFloat cellWidth = frame().size.width;
    const platform::CGFloat screenWidth = platform::UIScreen::mainScreen().bounds().size.width;
    CaptionedValues look;
    // Values start 165 points left of the right edge of the frame the cell has while it is being
    // initialised.
    look.valueX = cellWidth - 165;
    look.valueColor = grey(204);
    look.valueAlignment = platform::NSTextAlignmentRight;
    // The four assignments below take the returned labels in the same order as the captions passed
    // here.
    const auto values
        = addCaptionedValues(contentView(), { "订  单 号:", "商品金额:", "提       成:", "费用类型:" }, look);
    _orderLab = values[0];
    _moneyLab = values[1];
    _commissionLab = values[2];
    _costTypeLab = values[3];
    // The rule runs from y 98.5 to 99, which is the bottom of the 99-point row that OrderDetailVC
    // asks for.
    contentView()->addSubview(filledView({ 15, 98.5, screenWidth - 15, 0.5 }, grey(204)));
}

void OrderDetailCell::setDetailOrder(const std::string& order, const std::string& money, const std::string& commission,
    const std::string& typeString)
{
    _orderLab->setText(order);
    _moneyLab->setText(money);
    _commissionLab->setText(commission);
    _costTypeLab->setText(typeString);
}
