#include "platform/libs/UIImageViewWebCache.h"

#include "platform/libs/SDWebImageOperation.h"
#include "platform/libs/UIViewWebCacheOperation.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"

namespace platform::UIImageViewWebCache {

namespace {
constexpr char kLoadKey[] = "UIImageViewImageLoad";
} // namespace

void sd_setImageWithURL(const std::shared_ptr<UIImageView>& imageView, const std::shared_ptr<NSURL>& url,
    std::shared_ptr<const UIImage> placeholder, SDWebImageOptions options, SDWebImageCompletionBlock completedBlock)
{
    if (!imageView)
        return;
    sd_cancelCurrentImageLoad(imageView);
    imageView->setImage(std::move(placeholder));

    std::weak_ptr<UIImageView> weak = imageView;
    // The load holds the view weakly: a view that goes before its picture comes is left alone.
    auto operation = SDWebImageManager::sharedManager()->downloadImageWithURL(url, options,
        [weak, completedBlock = std::move(completedBlock)](std::shared_ptr<const UIImage> image,
            std::optional<NSError> error, SDImageCacheType cacheType, bool finished, std::shared_ptr<NSURL> imageURL) {
            auto view = weak.lock();
            if (!view)
                return;
            if (image) {
                view->setImage(image);
                view->setNeedsLayout();
            }
            if (completedBlock && finished)
                completedBlock(std::move(image), std::move(error), cacheType, std::move(imageURL));
        });
    UIViewWebCacheOperation::sd_setImageLoadOperation(imageView, std::move(operation), kLoadKey, url);
}

std::shared_ptr<NSURL> sd_imageURL(const std::shared_ptr<UIImageView>& imageView)
{
    return UIViewWebCacheOperation::sd_imageURLForKey(imageView, kLoadKey);
}

void sd_cancelCurrentImageLoad(const std::shared_ptr<UIImageView>& imageView)
{
    UIViewWebCacheOperation::sd_cancelImageLoadOperationWithKey(imageView, kLoadKey);
}

} // namespace platform::UIImageViewWebCache
