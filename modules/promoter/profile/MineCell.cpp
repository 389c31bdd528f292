/*
 * Draws one profile menu row. initWithStyle builds the icon, title, arrow and two hairlines once,
 * placing them from the cell's frame at that moment. setMineCellWithTitle fills in the text and
 * icon for each use and decides which hairlines show. A section's first row gets a full-width top
 * line; the other rows get one starting under the icon. Only a section's last row shows the bottom
 * line.
 */
#include "modules/promoter/profile/MineCell.h"

#include "modules/promoter/profile/ProfileStyle.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

using platform::CGRectMake;

std::shared_ptr<MineCell> MineCell::create(platform::UITableViewCellStyle style,
    std::optional<std::string> reuseIdentifier)
{
    std::shared_ptr<MineCell> cell(new MineCell());
    cell->initWithStyle(style, std::move(reuseIdentifier));
    return cell;
}

void MineCell::initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    UITableViewCell::initWithStyle(style, std::move(reuseIdentifier));
    const auto size = frame().size;
    // A 30×30 icon, 15 points from the left and centred vertically in the starting height.
    _iconIV = platform::UIImageView::create(CGRectMake(15, (size.height - 30) / 2, 30, 30));
    contentView()->addSubview(_iconIV);

    // The title starts 9 points past the icon (15 + 30 + 9 = 54) and fills the row's height, so
    // its text is vertically centred.
    _titleLabel = ProfileStyle::label(CGRectMake(15 + 30 + 9, 0, 200, size.height), "", 14, ProfileStyle::grey(146));
    contentView()->addSubview(_titleLabel);

    // A 20×20 arrow, 15 points in from the right edge.
    auto arrow = platform::UIImageView::create(CGRectMake(size.width - 15 - 20, (size.height - 20) / 2, 20, 20));
    arrow->setImage(platform::UIImage::imageNamed("my_right_icon"));
    contentView()->addSubview(arrow);

    _topLine = ProfileStyle::line(CGRectMake(0, 0, size.width, 0.5), ProfileStyle::grey(204));
    contentView()->addSubview(_topLine);
    _endLine = ProfileStyle::line(CGRectMake(0, size.height - 0.5, size.width, 0.5), ProfileStyle::grey(204));
    contentView()->addSubview(_endLine);
}

void MineCell::setMineCellWithTitle(const std::string& title, const std::string& iconImage, bool isTop, bool isEnd)
{
    _titleLabel->setText(title);
    _iconIV->setImage(platform::UIImage::imageNamed(iconImage));
    const auto width = frame().size.width;
    const auto iconX = _iconIV->frame().origin.x;
    // Rows after the first start their top line at the icon's x (15), which leaves a gap under the
    // icons between rows.
    _topLine->setFrame(isTop ? CGRectMake(0, 0, width, 0.5) : CGRectMake(iconX, 0, width - iconX, 0.5));
    // The bottom line shows only on a section's last row, so rows inside a section share a single
    // line between them.
    _endLine->setHidden(!isEnd);
}
