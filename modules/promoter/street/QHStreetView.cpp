/*
 * Builds a kind tile: a grey (240, 240, 240) background with an image view sized to the tile's
 * bounds at creation, into which setStreetViewTitle loads the kind's picture by URL.
 */
#include "modules/promoter/street/QHStreetView.h"

#include "platform/libs/UIImageViewWebCache.h"
#include "platform/net/NSURL.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"

std::shared_ptr<QHStreetView> QHStreetView::create(const platform::CGRect& frame)
{
    std::shared_ptr<QHStreetView> tile(new QHStreetView());
    tile->initWithFrame(frame);
    tile->setBackgroundColor(platform::UIColor::rgb255(240, 240, 240));
    tile->iconIV_ = platform::UIImageView::create(tile->bounds());
    tile->iconIV_->setBackgroundColor(platform::UIColor::clearColor());
    tile->addSubview(tile->iconIV_);
    return tile;
}

void QHStreetView::setStreetViewTitle(const std::optional<std::string>& /*title*/,
    const std::optional<std::string>& imageUrl)
{
    // The title is ignored. When there is no URL, the image view gets a null URL and only the
    // "user_icon" placeholder.
    platform::UIImageViewWebCache::sd_setImageWithURL(iconIV_,
        imageUrl ? platform::NSURL::URLWithString(*imageUrl) : nullptr, platform::UIImage::imageNamed("user_icon"));
}
