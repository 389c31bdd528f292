#include "platform/libs/UIButtonWebCache.h"

#include "platform/libs/SDWebImageOperation.h"
#include "platform/libs/UIViewWebCacheOperation.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"

#include <string>

namespace platform::UIButtonWebCache {

namespace {

enum class Kind { Image, Background };

std::string loadKey(Kind kind, UIControlState state)
{
    return (kind == Kind::Image ? "UIButtonImageLoad" : "UIButtonBackgroundImageLoad") + std::to_string(state);
}

void apply(UIButton& button, Kind kind, std::shared_ptr<const UIImage> image, UIControlState state)
{
    if (kind == Kind::Image)
        button.setImage(std::move(image), state);
    else
        button.setBackgroundImage(std::move(image), state);
}

void load(const std::shared_ptr<UIButton>& button, Kind kind, const std::shared_ptr<NSURL>& url, UIControlState state,
    std::shared_ptr<const UIImage> placeholder, SDWebImageOptions options, SDWebImageCompletionBlock completedBlock)
{
    if (!button)
        return;
    const std::string key = loadKey(kind, state);
    UIViewWebCacheOperation::sd_cancelImageLoadOperationWithKey(button, key);
    apply(*button, kind, std::move(placeholder), state);

    std::weak_ptr<UIButton> weak = button;
    // The load holds the button weakly: a button that goes before its picture comes is left alone.
    auto operation = SDWebImageManager::sharedManager()->downloadImageWithURL(url, options,
        [weak, kind, state, completedBlock = std::move(completedBlock)](std::shared_ptr<const UIImage> image,
            std::optional<NSError> error, SDImageCacheType cacheType, bool finished, std::shared_ptr<NSURL> imageURL) {
            auto strong = weak.lock();
            if (!strong)
                return;
            if (image)
                apply(*strong, kind, image, state);
            if (completedBlock && finished)
                completedBlock(std::move(image), std::move(error), cacheType, std::move(imageURL));
        });
    UIViewWebCacheOperation::sd_setImageLoadOperation(button, std::move(operation), key, url);
}

} // namespace

void sd_setImageWithURL(const std::shared_ptr<UIButton>& button, const std::shared_ptr<NSURL>& url,
    UIControlState forState, std::shared_ptr<const UIImage> placeholder, SDWebImageOptions options,
    SDWebImageCompletionBlock completedBlock)
{
    load(button, Kind::Image, url, forState, std::move(placeholder), options, std::move(completedBlock));
}

void sd_setBackgroundImageWithURL(const std::shared_ptr<UIButton>& button, const std::shared_ptr<NSURL>& url,
    UIControlState forState, std::shared_ptr<const UIImage> placeholder, SDWebImageOptions options,
    SDWebImageCompletionBlock completedBlock)
{
    load(button, Kind::Background, url, forState, std::move(placeholder), options, std::move(completedBlock));
}

} // namespace platform::UIButtonWebCache
