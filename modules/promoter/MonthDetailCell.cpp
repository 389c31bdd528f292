#include "modules/promoter/MonthDetailCell.h"

#include "modules/promoter/CommissionScreens.h"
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
    const char* captions[] = { "订单号", "商品金额", "提成" };
    std::shared_ptr<platform::UILabel>* values[] = { &_orderLab, &_moneyLab, &_commissionLab };
    for (int i = 0; i < 3; ++i) {
        const platform::CGFloat y = 10 + 22 * i;
        auto caption = label({ 15, y, 100, 12 }, 12, grey(129));
        caption->setText(captions[i]);
        contentView()->addSubview(caption);
        *values[i] = label({ cellWidth - 165, y, 150, 12 }, 12, brandRed(), platform::NSTextAlignmentRight);
        (*values[i])->setText("");
        contentView()->addSubview(*values[i]);
    }
    contentView()->addSubview(filledView({ 15, 76.5, screenWidth - 15, 0.5 }, grey(204)));
}

void MonthDetailCell::setMonthDetailOrder(const std::string& order, const std::string& money, const std::string& commission)
{
    _orderLab->setText(order);
    _moneyLab->setText(money);
    _commissionLab->setText(commission);
}
