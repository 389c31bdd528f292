/*
 * Builds a settlement-sheet row once, at init: a right arrow, a title label, four captioned value
 * labels stacked by the shared CommissionScreens helper, and a hairline at the bottom.
 * setCompanyDeailWithData later rewrites only the five labels' texts from one
 * CommissionHistoryModel, so a reused cell keeps its layout and just changes text.
 */
#include "modules/promoter/profile/CompanyDetailCell.h"

#include "Common/CFunction.h"
#include "Common/categories/NSDateBBExtensions.h"
#include "Common/categories/YRSafeCategory.h"
#include "Common/models/CommissionHistoryModel.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

std::shared_ptr<CompanyDetailCell> CompanyDetailCell::create(platform::UITableViewCellStyle style,
    std::optional<std::string> reuseIdentifier)
{
    // The constructor is protected, so create is the only way in, and it runs initWithStyle before
    // returning so every label exists before any data is set.
    std::shared_ptr<CompanyDetailCell> cell(new CompanyDetailCell());
    cell->initWithStyle(style, std::move(reuseIdentifier));
    return cell;
}

void CompanyDetailCell::initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    platform::UITableViewCell::initWithStyle(style, std::move(reuseIdentifier));
    using namespace CommissionScreens;
    const platform::CGFloat width = platform::UIScreen::mainScreen().bounds().size.width;
    const platform::CGFloat cellWidth = frame().size.width;
    // The arrow is placed from the screen width, while the title and the divider use the cell's
    // own frame width.
    auto arrow = platform::UIImageView::create({ width - 45, 54, 20, 20 });
    arrow->setBackgroundColor(platform::UIColor::clearColor());
    arrow->setImage(platform::UIImage::imageNamed("go_right"));
    contentView()->addSubview(arrow);
    _titleLab = label({ 15, 18, cellWidth - 30, 17 }, 17, grey(64));
    contentView()->addSubview(_titleLab);
    // The first caption 12 below the title, each next 5 below the previous value.
    CaptionedValues look;
    look.captionWidth = 60;
    look.valueX = 85;
    look.valueWidth = width - 150;
    // 18 + 17 + 12 = 47: the title's top plus its height plus the gap.
    look.firstY = 18 + 17 + 12;
    look.step = 17;
    look.captionColor = grey(175);
    look.valueColor = grey(175);
    // The labels come back in caption order, which is why indices 0 to 3 map to order, money,
    // state and date.
    const auto values
        = addCaptionedValues(contentView(), { "结算单号:", "金      额:", "状      态:", "操作时间:" }, look);
    _orderLab = values[0];
    _moneyLab = values[1];
    _stateLab = values[2];
    _dateLab = values[3];
    // The hairline sits at 127.5 and is 0.5 high, so it ends at 128, the row height
    // CompanyDetailVC returns.
    contentView()->addSubview(filledView({ 15, 127.5, cellWidth - 15, 0.5 }, grey(214)));
}

void CompanyDetailCell::setCompanyDeailWithData(const std::shared_ptr<CommissionHistoryModel>& data)
{
    // With no sheet the labels keep whatever text an earlier row left in them.
    if (!data)
        return;
    _titleLab->setText(data->orgName().value_or(""));
    _orderLab->setText(platform::NSString::stringWithFormat("%i", data->orderID()));
    // Shows the difference of the two amounts; for example apMoney 100 and arMoney 30 shows
    // money(70).
    _moneyLab->setText(CommissionScreens::money(data->apMoney() - data->arMoney()));
    _stateLab->setText(CommissionHistoryModel::stateName(data->state()));
    // createTime is read as milliseconds, with the safe accessor standing between the raw value
    // and the date conversion.
    const long long millis = YRSafeCategory::longLongValueSafe(data->createTime());
    _dateLab->setText(CFunction::stringFromDate(NSDateBBExtensions::dateFromMillis(millis)));
}
