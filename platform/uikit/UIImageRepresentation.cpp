#include "platform/uikit/UIImageRepresentation.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/device/Device.h"
#include "platform/device/JPEGImageCodec.h"
#include "platform/device/PNGImageCodec.h"
#include "platform/device/PhotoAlbum.h"
#include "platform/uikit/UIImage.h"

namespace platform {

namespace {

std::optional<Bitmap> representationDecode(const std::string& data)
{
    auto decoded = PNGImageCodec::hasPNGSignature(data) ? PNGImageCodec::decode(data) : JPEGImageCodec::decode(data);
    if (!decoded.hasValue())
        return std::nullopt;
    return decoded.value();
}

} // namespace

std::optional<Bitmap> UIImageBitmap(const std::shared_ptr<const UIImage>& image)
{
    if (!image)
        return std::nullopt;
    if (!image->bitmap().isEmpty())
        return image->bitmap();
    if (!image->data().empty())
        return representationDecode(image->data());
    if (!image->filePath().empty()) {
        std::ifstream in(image->filePath(), std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return representationDecode(bytes.str());
    }
    return std::nullopt;
}

std::optional<std::string> UIImageJPEGRepresentation(const std::shared_ptr<const UIImage>& image,
    double compressionQuality)
{
    const auto bitmap = UIImageBitmap(image);
    if (!bitmap || bitmap->isEmpty())
        return std::nullopt;
    auto encoded = JPEGImageCodec::encode(*bitmap, std::clamp(compressionQuality, 0.0, 1.0));
    if (!encoded.hasValue())
        return std::nullopt;
    return encoded.value();
}

std::optional<std::string> UIImagePNGRepresentation(const std::shared_ptr<const UIImage>& image)
{
    const auto bitmap = UIImageBitmap(image);
    if (!bitmap || bitmap->isEmpty())
        return std::nullopt;
    auto encoded = PNGImageCodec::encode(*bitmap);
    if (!encoded.hasValue())
        return std::nullopt;
    return encoded.value();
}

void UIImageWriteToSavedPhotosAlbum(const std::shared_ptr<const UIImage>& image,
    std::function<void(std::optional<NSError> error)> completion)
{
    // An image without pixels reaches the album as an empty bitmap, which it refuses as invalid.
    Device::current()->photoAlbum().writeImageToSavedPhotosAlbum(UIImageBitmap(image).value_or(Bitmap()),
        std::move(completion));
}

} // namespace platform
