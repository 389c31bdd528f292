/*
 * Makes a QR image in three stages: createQR encodes the text,
 * createNonInterpolatedUIImageFormCIImage draws the modules black on white with no quiet zone, and
 * imageBlackToTransparent paints dark pixels in the ink colour and makes light ones transparent.
 * creatQRCodeForSize chains the three and gives nothing when encoding fails.
 */
#include "Common/categories/NSStringQRCode.h"

#include <cmath>
#include <cstdint>

#include "platform/uikit/UIImage.h"

namespace {

std::uint8_t colourByte(float component)
{
    // Non-finite or very large components give 0, which keeps the cast to long long in range;
    // otherwise the truncated value keeps its low 8 bits, so 300.9 gives 44 and -1 gives 255.
    if (!std::isfinite(component) || std::fabs(component) >= 1e15f)
        return 0;
    return static_cast<std::uint8_t>(static_cast<long long>(component) & 0xFF);
}

} // namespace

namespace NSStringQRCode {

std::shared_ptr<const platform::UIImage> creatQRCodeForSize(std::string_view text, float size, float red, float green,
    float blue)
{
    const auto code = createQR(text);
    if (!code)
        return nullptr;
    return imageBlackToTransparent(createNonInterpolatedUIImageFormCIImage(*code, size), red, green, blue);
}

std::optional<platform::QRCode> createQR(std::string_view text)
{
    auto code = platform::QRCode::encode(text, platform::QRErrorCorrectionLevel::M);
    if (!code.hasValue())
        return std::nullopt;
    return std::move(code.value());
}

platform::Bitmap createNonInterpolatedUIImageFormCIImage(const platform::QRCode& code, float size)
{
    const double extent = static_cast<double>(code.moduleCount());
    // A code without modules, or a size that is not positive (NaN included), gives an empty
    // bitmap.
    if (extent <= 0 || !(size > 0))
        return {};
    const double scale = static_cast<double>(size) / extent;
    platform::QRCode::RenderOptions grey;
    grey.quietZoneModules = 0;
    grey.dark = { 0, 0, 0, 255 };
    grey.light = { 255, 255, 255, 255 };
    // extent × scale gives back the asked size, so a 25-module code at 200 is 200 pixels wide, 8 a
    // module.
    return code.bitmapOfSize(static_cast<long>(extent * scale), grey);
}

std::shared_ptr<const platform::UIImage> imageBlackToTransparent(const platform::Bitmap& image, float red, float green,
    float blue)
{
    // Each pixel is read as the 32-bit word red, green, blue, skipped byte (high to low): at most
    // 0x999998FF is dark, which for a grey pixel means a level below 0x99.
    constexpr std::uint32_t kDarkLimit = 0x999998FF;
    const platform::Rgba ink { colourByte(red), colourByte(green), colourByte(blue), 255 };
    platform::Bitmap out = image;
    auto& pixels = out.pixels();
    // The i + 3 bound skips a trailing partial pixel; light pixels keep their colour bytes and
    // only lose their alpha.
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const std::uint32_t word = std::uint32_t { pixels[i] } << 24 | std::uint32_t { pixels[i + 1] } << 16
            | std::uint32_t { pixels[i + 2] } << 8 | 0xFF;
        if (word <= kDarkLimit) {
            pixels[i] = ink.r;
            pixels[i + 1] = ink.g;
            pixels[i + 2] = ink.b;
            pixels[i + 3] = ink.a;
        } else {
            pixels[i + 3] = 0;
        }
    }
    return platform::UIImage::imageWithBitmap(std::move(out));
}

} // namespace NSStringQRCode
