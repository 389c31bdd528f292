#include "platform/libs/SDWebImageDecoder.h"

#include "platform/device/JPEGImageCodec.h"
#include "platform/device/PNGImageCodec.h"
#include "platform/uikit/UIImage.h"

namespace platform {

std::shared_ptr<const UIImage> SDWebImageDecoder::decodedImageWithData(const std::string& data)
{
    std::optional<Result<Bitmap>> decoded;
    if (PNGImageCodec::hasPNGSignature(data))
        decoded = PNGImageCodec::decode(data);
    else if (JPEGImageCodec::hasJPEGSignature(data))
        decoded = JPEGImageCodec::decode(data);
    if (!decoded || !decoded->hasValue() || decoded->value().isEmpty())
        return nullptr;
    // The image keeps both the pixels and the bytes they came from, which a drawer can hand on as
    // they are.
    auto source = std::make_shared<UIImage::Source>();
    source->bitmap = std::move(*decoded).value();
    source->pixelWidth = static_cast<int>(source->bitmap.width());
    source->pixelHeight = static_cast<int>(source->bitmap.height());
    source->data = data;
    return UIImage::imageWithSource(std::move(source), 1);
}

} // namespace platform
