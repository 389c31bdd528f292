/*
 * Builds a fixed list row: a 44-high title label, a check image kept hidden until the row is
 * marked chosen, and a hairline along the bottom. create constructs the cell and lays out these
 * subviews before returning it, and the two setters only change the title text and the check's
 * visibility.
 */
#include "modules/promoter/clients/ClientTimeCell.h"

#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

std::shared_ptr<ClientTimeCell> ClientTimeCell::create(platform::UITableViewCellStyle style,
    std::optional<std::string> reuseIdentifier)
{
    std::shared_ptr<ClientTimeCell> cell(new ClientTimeCell());
    cell->initWithStyle(style, std::move(reuseIdentifier));
    return cell;
}

void ClientTimeCell::initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    platform::UITableViewCell::initWithStyle(style, std::move(reuseIdentifier));
    using namespace CommissionScreens;
    const platform::CGFloat width = platform::UIScreen::mainScreen().bounds().size.width;
    _titleLab = label({ 15, 0, 150, 44 }, 14, grey(129));
    contentView()->addSubview(_titleLab);
    // Placed 33 in from the right edge of the screen and 13 down, so the 18-point image sits
    // centred in the 44-point row (13 + 18 + 13).
    _accessoryIV = platform::UIImageView::create({ width - 33, 13, 18, 18 });
    _accessoryIV->setImage(platform::UIImage::imageNamed("chosen_icon"));
    _accessoryIV->setHidden(true);
    contentView()->addSubview(_accessoryIV);
    contentView()->addSubview(filledView({ 15, 43.5, width - 15, 0.5 }, grey(204)));
}

void ClientTimeCell::setClientTimeCellTitle(const std::string& title) { _titleLab->setText(title); }

void ClientTimeCell::showCheckView(bool show) { _accessoryIV->setHidden(!show); }
