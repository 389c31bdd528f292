#include "modules/promoter/OrderDetailCell.h"

#include "modules/promoter/CommissionScreens.h"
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
    const char* captions[] = { "订  单 号:", "商品金额:", "提       成:", "费用类型:" };
    std::shared_ptr<platform::UILabel>* values[] = { &_orderLab, &_moneyLab, &_commissionLab, &_costTypeLab };
    for (int i = 0; i < 4; ++i) {
        const platform::CGFloat y = 10 + 22 * i;
        auto caption = label({ 15, y, 100, 12 }, 12, grey(129));
        caption->setText(captions[i]);
        contentView()->addSubview(caption);
        *values[i] = label({ cellWidth - 165, y, 150, 12 }, 12, grey(204), platform::NSTextAlignmentRight);
        (*values[i])->setText("");
        contentView()->addSubview(*values[i]);
    }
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
