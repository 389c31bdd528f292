/*
 * Creates empty media messages and turns a thumbnail image into JPEG bytes at thumbJPEGQuality.
 * When the conversion gives nothing, the earlier thumbnail stays.
 */
#include "natter/media/NTMediaMessage.h"

#include "natter/media/NTMediaObject.h"
#include "platform/uikit/UIImageRepresentation.h"

std::shared_ptr<NTMediaMessage> NTMediaMessage::message()
{
    return std::shared_ptr<NTMediaMessage>(new NTMediaMessage());
}

void NTMediaMessage::setThumbImage(const std::shared_ptr<const platform::UIImage>& image)
{
    if (auto jpeg = platform::UIImageJPEGRepresentation(image, thumbJPEGQuality))
        thumbData_ = std::move(jpeg);
}
