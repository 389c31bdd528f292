#include "modules/promoter/clients/ClientCell.h"

#include "Common/categories/UILabelNumberAnimation.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

std::shared_ptr<ClientCell> ClientCell::create(platform::UITableViewCellStyle style,
    std::optional<std::string> reuseIdentifier)
{
    std::shared_ptr<ClientCell> cell(new ClientCell());
    cell->initWithStyle(style, std::move(reuseIdentifier));
    return cell;
}

void ClientCell::initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    platform::UITableViewCell::initWithStyle(style, std::move(reuseIdentifier));
    using namespace CommissionScreens;
    const platform::CGFloat width = platform::UIScreen::mainScreen().bounds().size.width;
    auto frame = this->frame();
    frame.size = { width, rowHeight };
    setFrame(frame);
    iconImage_ = platform::UIImageView::create({ 25, 23, 35, 25 });
    iconImage_->setBackgroundColor(platform::UIColor::clearColor());
    contentView()->addSubview(iconImage_);
    titleLab_ = label({ 66, 23, width - 70, 25 }, 14, grey(64));
    contentView()->addSubview(titleLab_);
    numberLab_ = label({ 66, 58, width - 113, 60 }, 50, brandRed());
    contentView()->addSubview(numberLab_);
    auto arrow = platform::UIImageView::create({ width - 42, 60, 20, 20 });
    arrow->setImage(platform::UIImage::imageNamed("go_right"));
    contentView()->addSubview(arrow);
    bottomLine_ = filledView({ 25, rowHeight - 0.5, width - 25, 0.5 }, hairlineColor());
    contentView()->addSubview(bottomLine_);
}

void ClientCell::setClientCellTitle(const std::string& title) { titleLab_->setText(title); }

void ClientCell::setClientCellNumber(const std::string& number, const std::string& imageName,
    platform::CGFloat fontSize, bool isEnd)
{
    // A reused cell may still be counting toward the figure it showed before.
    UILabelNumberAnimation::cancelNumberAnimation(*numberLab_);
    if (number.rfind("加", 0) == 0) {
        numberLab_->setFont(platform::UIFont::systemFontOfSize(35));
    } else {
        UILabelNumberAnimation::setAnimationSpeed(*numberLab_, 10);
        UILabelNumberAnimation::setNumberSizeBlock(*numberLab_, [](double) {});
        UILabelNumberAnimation::changeFromNumber(numberLab_, 1, platform::NSString::intValue(number), 0.005, true);
        numberLab_->setFont(platform::UIFont::systemFontOfSize(fontSize));
    }
    const platform::CGFloat width = frame().size.width;
    bottomLine_->setFrame(isEnd ? platform::CGRect { 0, rowHeight - 0.5, width, 0.5 }
                                : platform::CGRect { 25, rowHeight - 0.5, width - 25, 0.5 });
    numberLab_->setText(number);
    iconImage_->setImage(platform::UIImage::imageNamed(imageName));
}
