/*
 * Lays a fee-type row out once in initWithStyle: a grey title, a large red figure, a right arrow
 * and a bottom hairline. setMothCellTitle then only replaces the two texts, so a reused cell keeps
 * its layout.
 */
#include "modules/promoter/commission/MonthCell.h"

#include "Common/models/CommissionMonthModel.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

std::shared_ptr<MonthCell> MonthCell::create(platform::UITableViewCellStyle style,
    std::optional<std::string> reuseIdentifier)
{
    std::shared_ptr<MonthCell> cell(new MonthCell());
    cell->initWithStyle(style, std::move(reuseIdentifier));
    return cell;
}

void MonthCell::initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    platform::UITableViewCell::initWithStyle(style, std::move(reuseIdentifier));
    using namespace CommissionScreens;
    const platform::CGFloat width = platform::UIScreen::mainScreen().bounds().size.width;
    auto arrow = platform::UIImageView::create({ width - 45, 60, 20, 20 });
    arrow->setImage(platform::UIImage::imageNamed("go_right"));
    contentView()->addSubview(arrow);
    _titleLab = label({ 25, 20, width - 50, 13 }, 13, grey(129));
    contentView()->addSubview(_titleLab);
    _numberLab = label({ 25, 58, width - 50, 60 }, 55, brandRed());
    contentView()->addSubview(_numberLab);
    // The hairline runs from x 25 across the cell's width at creation, while the labels and arrow
    // follow the screen width.
    contentView()->addSubview(filledView({ 25, 139.5, frame().size.width - 25, 0.5 }, hairlineColor()));
}

void MonthCell::setMothCellTitle(const std::string& title, const std::shared_ptr<CommissionMonthModel>& model)
{
    _titleLab->setText(title);
    // A null model shows "0" rather than a formatted sum.
    _numberLab->setText(model ? CommissionScreens::money(model->sumMoney()) : "0");
}
