#pragma once

// Remote pictures in image views (a category of UIImageView): the placeholder shows at once and
// the picture replaces it when it has come — from the image cache's memory before the call
// returns, else later on the main queue. A view asked for another address drops the load it had;
// a view that has gone is never touched. With a null or failing address the placeholder stays.
// Main thread only.
//
//   UIImageViewWebCache::sd_setImageWithURL(iconView, NSURL::URLWithString(model.imageUrl),
//       UIImage::imageNamed("notice_icon"));

#include "platform/libs/SDWebImageManager.h"

#include <functional>
#include <memory>

namespace platform {

class NSURL;
class UIImage;
class UIImageView;

// (image, error, cacheType, imageURL)
using SDWebImageCompletionBlock = std::function<void(std::shared_ptr<const UIImage> image, std::optional<NSError> error,
    SDImageCacheType cacheType, std::shared_ptr<NSURL> imageURL)>;

namespace UIImageViewWebCache {

// sd_setImageWithURL:placeholderImage:options:completed: and its shorter forms. The completion
// runs once the load is over, on the main queue, unless the view has gone or was asked for
// another address meanwhile.
void sd_setImageWithURL(const std::shared_ptr<UIImageView>& imageView, const std::shared_ptr<NSURL>& url,
    std::shared_ptr<const UIImage> placeholder = nullptr, SDWebImageOptions options = 0,
    SDWebImageCompletionBlock completedBlock = nullptr);
// The address of the view's last load, or null.
std::shared_ptr<NSURL> sd_imageURL(const std::shared_ptr<UIImageView>& imageView);
void sd_cancelCurrentImageLoad(const std::shared_ptr<UIImageView>& imageView);

} // namespace UIImageViewWebCache

} // namespace platform
