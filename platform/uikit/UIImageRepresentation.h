#pragma once

// An image's pixels and its encoded forms: the platform's UIImageJPEGRepresentation, and the
// decoded bitmap of an image whatever it was made from (pixels, or PNG or JPEG bytes, or a file of
// the catalogue).
//
//   auto jpeg = UIImageJPEGRepresentation(image, 0.7);   // nothing for an image without pixels

#include <memory>
#include <optional>
#include <string>

#include "platform/device/Bitmap.h"

namespace platform {

class UIImage;

// The image's pixels, at its pixel size; nothing when it has none that decode.
std::optional<Bitmap> UIImageBitmap(const std::shared_ptr<const UIImage>& image);
// JPEG bytes at the quality (0 smallest, 1 best; clamped); nothing for no image or one whose
// pixels cannot be read.
std::optional<std::string> UIImageJPEGRepresentation(const std::shared_ptr<const UIImage>& image, double compressionQuality);

} // namespace platform
