#pragma once

// A text's QR code as an image (the category NSString(QRCode)), in three steps: the code's module
// matrix at error-correction level M (the platform's QR generator's output, one unit a module),
// that matrix drawn without smoothing into a grey bitmap of about the asked size, and the grey
// bitmap recoloured: dark pixels take the given colour, fully opaque, light pixels become fully
// transparent. Colour components are 0-255, truncated and kept to their low 8 bits.
//
//   auto image = NSStringQRCode::creatQRCodeForSize(link, 200, 0, 0, 0);   // 200 × 200 pixels
//   // for a 25-module code: 8 pixels a module
//
// The image has no quiet zone; the screens show it on a light background that serves as one.

#include <memory>
#include <optional>
#include <string_view>

#include "platform/device/Bitmap.h"
#include "platform/device/QRCode.h"

namespace platform {
class UIImage;
}

namespace NSStringQRCode {

// Nothing for a text the generator refuses (empty, or too long for a code).
std::shared_ptr<const platform::UIImage> creatQRCodeForSize(std::string_view text, float size, float red, float green,
    float blue);
std::optional<platform::QRCode> createQR(std::string_view text);
// A grey bitmap of (w × f) by (h × f) pixels, truncated, where w and h are the code's extent in
// modules and f = min(size / w, size / h); empty for a size below one pixel a module.
platform::Bitmap createNonInterpolatedUIImageFormCIImage(const platform::QRCode& code, float size);
std::shared_ptr<const platform::UIImage> imageBlackToTransparent(const platform::Bitmap& image, float red, float green,
    float blue);

} // namespace NSStringQRCode
