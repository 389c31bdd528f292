/*
 * Builds an activity row as a white card holding a picture above a name, and fills it from a
 * PromotionModel. Cells come from the table's reuse queue through cellForTableView.
 * updateCellWithModel is called on every reuse and resets the picture, the name and the row.
 */
#include "modules/promoter/lists/ActListCell.h"

#include "Common/models/PromotionModel.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/libs/UIImageViewWebCache.h"
#include "platform/net/NSURL.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"

std::shared_ptr<ActListCell> ActListCell::create(platform::UITableViewCellStyle style,
    std::optional<std::string> reuseIdentifier)
{
    std::shared_ptr<ActListCell> cell(new ActListCell());
    cell->initWithStyle(style, std::move(reuseIdentifier));
    return cell;
}

std::shared_ptr<ActListCell> ActListCell::cellForTableView(const std::shared_ptr<platform::UITableView>& tableView)
{
    return CommissionScreens::dequeueCell<ActListCell>(tableView, reuseIdentifier);
}

void ActListCell::initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    platform::UITableViewCell::initWithStyle(style, std::move(reuseIdentifier));
    using namespace CommissionScreens;
    const platform::CGFloat width = platform::UIScreen::mainScreen().bounds().size.width;
    auto frame = this->frame();
    // The frame is set to the screen width and the 158-point height before the subviews are added,
    // because their sizes are derived from it.
    frame.size = { width, height() };
    setFrame(frame);
    setBackgroundColor(platform::UIColor::clearColor());
    contentView()->setBackgroundColor(platform::UIColor::clearColor());
    // A white card with an 8-pt gap under it, the page's background showing between the rows.
    const auto card = filledView({ 0, 0, width, height() - 8 }, platform::UIColor::whiteColor());
    // On the 150-point card the picture spans y 10 to 120 and the name spans y 126 to 142.
    bgImageView_ = platform::UIImageView::create({ 10, 10, width - 20, 110 });
    card->addSubview(bgImageView_);
    nameLabel_ = label({ 10, 126, width - 20, 16 }, 14, grey(64));
    card->addSubview(nameLabel_);
    contentView()->addSubview(card);
}

void ActListCell::updateCellWithModel(const std::shared_ptr<PromotionModel>& model, long row)
{
    // The row is stored so that a reused cell reports the row it last showed.
    row_ = row;
    // A null model, or one without an image address, passes no URL, so only the placeholder image
    // shows.
    const auto& address = model ? model->imageUrl() : std::nullopt;
    platform::UIImageViewWebCache::sd_setImageWithURL(bgImageView_,
        address ? platform::NSURL::URLWithString(*address) : nullptr,
        platform::UIImage::imageNamed("default_act_list_img"));
    // The name is data: shown as it is, never read as a format.
    nameLabel_->setText(model ? model->promotionName().value_or("") : "");
}
