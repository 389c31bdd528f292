/*
 * Lays out a commission row and fills it. initWithStyle places an icon, a title, a large figure
 * label, a hidden arrow and a bottom hairline; setCommissionCellNumber then switches the figure
 * between a counting number and a plain fallback text, resizes the line for the last row and sets
 * the row's icon.
 */
#include "modules/promoter/commission/CommissionCell.h"

#include <cstdlib>

#include "Common/categories/UILabelNumberAnimation.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

namespace {

platform::CGFloat commissionCellScreenWidth() { return platform::UIScreen::mainScreen().bounds().size.width; }

// Texts starting with 加 or 暂 are shown as text rather than counted.
bool commissionCellIsFallback(const std::string& text) { return text.starts_with("加") || text.starts_with("暂"); }

} // namespace

std::shared_ptr<CommissionCell> CommissionCell::create(platform::UITableViewCellStyle style,
    std::optional<std::string> reuseIdentifier)
{
    std::shared_ptr<CommissionCell> cell(new CommissionCell());
    cell->initWithStyle(style, std::move(reuseIdentifier));
    return cell;
}

void CommissionCell::initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    platform::UITableViewCell::initWithStyle(style, std::move(reuseIdentifier));
    using namespace CommissionScreens;
    const platform::CGFloat width = commissionCellScreenWidth();

    _iconImage = platform::UIImageView::create({ 15, 25, 33, 20 });
    _iconImage->setBackgroundColor(platform::UIColor::clearColor());
    contentView()->addSubview(_iconImage);

    _titleLab = label({ 58, 29, width - 58, 12 }, 12, grey(64));
    contentView()->addSubview(_titleLab);

    // Initial frame only; setCommissionCellNumber resizes it for each figure.
    _numberLab = label({ 58, 51, width - 105, 60 }, 40, brandRed());
    contentView()->addSubview(_numberLab);

    _rightImage = platform::UIImageView::create({ width - 42, 60, 20, 20 });
    _rightImage->setImage(platform::UIImage::imageNamed("go_right"));
    _rightImage->setHidden(true);
    contentView()->addSubview(_rightImage);

    // Inset 15 from the left by default; setCommissionCellNumber widens it to full width for the
    // last row.
    _bottomLine = filledView({ 15, 139.5, frame().size.width - 15, 0.5 }, hairlineColor());
    contentView()->addSubview(_bottomLine);
}

void CommissionCell::setCommissionCellTitle(const std::string& title, bool isShowRightIcon)
{
    _titleLab->setText(title);
    _rightImage->setHidden(!isShowRightIcon);
}

void CommissionCell::setCommissionCellNumber(const std::string& number, const std::string& imageNmae, bool isEnd)
{
    const platform::CGFloat width = commissionCellScreenWidth();
    if (commissionCellIsFallback(number)) {
        // The label may still be counting towards the figure of the row it showed before.
        UILabelNumberAnimation::cancelNumberAnimation(*_numberLab);
        // Fallback text gets 35-point type in a 40-high frame, a counted figure 45-point type in a
        // 50-high frame.
        _numberLab->setFont(platform::UIFont::systemFontOfSize(35));
        _numberLab->setFrame({ 58, 51, width - 45, 40 });
    } else {
        UILabelNumberAnimation::setAnimationSpeed(*_numberLab, 10);
        // Counts from 1.0 up to the parsed amount; strtod gives 0 for text with no leading number,
        // so such a text counts down to 0.
        UILabelNumberAnimation::changeFromNumber(_numberLab, 1.0, std::strtod(number.c_str(), nullptr), 0.005, false);
        _numberLab->setFont(platform::UIFont::systemFontOfSize(45));
        _numberLab->setFrame({ 58, 51, width - 85, 50 });
    }
    const platform::CGFloat cellWidth = frame().size.width;
    // isEnd draws the line edge to edge; the other rows keep the 15-point inset.
    _bottomLine->setFrame(
        isEnd ? platform::CGRect { 0, 139.5, cellWidth, 0.5 } : platform::CGRect { 15, 139.5, cellWidth - 15, 0.5 });
    _numberLab->setText(number);
    _iconImage->setImage(platform::UIImage::imageNamed(imageNmae));
}
