#include "modules/promoter/clients/ClientDetailCell.h"

#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

std::shared_ptr<ClientDetailCell> ClientDetailCell::create(platform::UITableViewCellStyle style,
    std::optional<std::string> reuseIdentifier)
{
    std::shared_ptr<ClientDetailCell> cell(new ClientDetailCell());
    cell->initWithStyle(style, std::move(reuseIdentifier));
    return cell;
}

void ClientDetailCell::initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    platform::UITableViewCell::initWithStyle(style, std::move(reuseIdentifier));
    using namespace CommissionScreens;
    const platform::CGFloat screenWidth = platform::UIScreen::mainScreen().bounds().size.width;
    CaptionedValues look;
    // 150 wide, ending 15 before the cell's right edge.
    look.valueX = frame().size.width - 165;
    look.valueColor = grey(204);
    look.valueAlignment = platform::NSTextAlignmentRight;
    const auto values = addCaptionedValues(contentView(), { "栖槐账号", "注册日期" }, look);
    _accountLab = values[0];
    _dateLab = values[1];
    contentView()->addSubview(filledView({ 15, rowHeight - 0.5, screenWidth - 15, 0.5 }, grey(204)));
}

void ClientDetailCell::setClientDetailDate(const std::string& date, const std::string& account)
{
    _dateLab->setText(date);
    _accountLab->setText(account);
}
