#pragma once

// An image's pixels and its encoded forms: the platform's UIImageJPEGRepresentation, and the
// decoded bitmap of an image whatever it was made from (pixels, or PNG or JPEG bytes, or a file of
// the catalogue).
//
//   auto jpeg = UIImageJPEGRepresentation(image, 0.7);   // nothing for an image without pixels

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/device/Bitmap.h"

namespace platform {

class NSError;
class UIImage;

// The image's pixels, at its pixel size; nothing when it has none that decode.
std::optional<Bitmap> UIImageBitmap(const std::shared_ptr<const UIImage>& image);
// JPEG bytes at the quality (0 smallest, 1 best; clamped); nothing for no image or one whose
// pixels cannot be read.
std::optional<std::string> UIImageJPEGRepresentation(const std::shared_ptr<const UIImage>& image,
    double compressionQuality);
// PNG bytes of the image's pixels; nothing as for JPEG.
std::optional<std::string> UIImagePNGRepresentation(const std::shared_ptr<const UIImage>& image);
// Saves the image to the current device's photo album; `completion` hears, on the main queue,
// nothing or the album's error (permission denied, an image without pixels, a failed write).
void UIImageWriteToSavedPhotosAlbum(const std::shared_ptr<const UIImage>& image,
    std::function<void(std::optional<NSError> error)> completion);

} // namespace platform
