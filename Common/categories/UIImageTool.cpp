/*
 * Builds new bitmap-backed images. pixelsOf gets a source image's pixels from its bitmap, then its
 * encoded bytes, then its file, and wholePixels turns point sizes into whole pixel counts. Scaling
 * and fitting redraw those pixels bilinearly, while stretching hands the caps to the platform's
 * stretchable image.
 */
#include "Common/categories/UIImageTool.h"

#include <algorithm>
#include <cmath>

#include "platform/device/JPEGImageCodec.h"
#include "platform/device/PNGImageCodec.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSLog.h"
#include "platform/uikit/UIImage.h"

namespace {

platform::Rgba rgbaOf(const platform::UIColor& color)
{
    const auto byte = [](double component) {
        // Components are clamped to 0-1 and rounded, so 0.5 gives 128.
        return static_cast<std::uint8_t>(std::lround(std::clamp(component, 0.0, 1.0) * 255));
    };
    return { byte(color.red()), byte(color.green()), byte(color.blue()), byte(color.alpha()) };
}

platform::Bitmap decode(const std::string& data)
{
    // The format is chosen by signature; other bytes or a failed decode give an empty bitmap.
    if (platform::PNGImageCodec::hasPNGSignature(data)) {
        auto bitmap = platform::PNGImageCodec::decode(data);
        return bitmap.hasValue() ? std::move(bitmap.value()) : platform::Bitmap {};
    }
    if (platform::JPEGImageCodec::hasJPEGSignature(data)) {
        auto bitmap = platform::JPEGImageCodec::decode(data);
        return bitmap.hasValue() ? std::move(bitmap.value()) : platform::Bitmap {};
    }
    return {};
}

// The image's pixels from wherever they are kept; empty when they cannot be had.
platform::Bitmap pixelsOf(const platform::UIImage& image)
{
    if (!image.bitmap().isEmpty())
        return image.bitmap();
    if (!image.data().empty())
        return decode(image.data());
    if (!image.filePath().empty()) {
        if (const auto file = platform::NSData::dataWithContentsOfFile(image.filePath()))
            return decode(*file);
    }
    return {};
}

// Truncates towards zero, and zero, negative and NaN sizes give 0: 10.9 gives 10.
long wholePixels(platform::CGFloat points) { return points > 0 ? static_cast<long>(points) : 0; }

} // namespace

namespace UIImageTool {

std::shared_ptr<const platform::UIImage> imageWithColor(const platform::UIColor& color, platform::CGSize size)
{
    return platform::UIImage::imageWithBitmap(
        platform::Bitmap(wholePixels(size.width), wholePixels(size.height), rgbaOf(color)));
}

std::shared_ptr<const platform::UIImage> scaleToScale(const std::shared_ptr<const platform::UIImage>& image,
    float scaleSize)
{
    if (!image)
        return nullptr;
    const auto size = image->size();
    const auto pixels = pixelsOf(*image);
    // The new size comes from the image's size in points, not its pixel count: 40 × 20 at 1.5
    // gives 60 × 30 pixels.
    return platform::UIImage::imageWithBitmap(pixels.scaledTo(wholePixels(size.width * scaleSize),
        wholePixels(size.height * scaleSize), platform::ScalingFilter::Bilinear));
}

std::shared_ptr<const platform::UIImage> resizedImageNamed(const std::string& name)
{
    return resizedImageNamedLeftScaleTopScale(name, 0.5f, 0.5f);
}

std::shared_ptr<const platform::UIImage> resizedImageNamedLeftScaleTopScale(const std::string& name, float leftScale,
    float topScale)
{
    const auto image = platform::UIImage::imageNamed(name);
    if (!image)
        return nullptr;
    const auto size = image->size();
    // Caps are truncated, so a 30 × 21 image at 0.5 gets caps of 15 and 10.
    return image->stretchableImageWithLeftCapWidth(static_cast<long>(size.width * leftScale),
        static_cast<long>(size.height * topScale));
}

std::shared_ptr<const platform::UIImage> imageByScalingToSize(const std::shared_ptr<const platform::UIImage>& image,
    platform::CGSize targetSize)
{
    const double targetWidth = targetSize.width;
    const double targetHeight = targetSize.height;
    // The canvas is made before the image is checked, so a missing image still yields a bitmap of
    // the target size with nothing drawn on it.
    platform::Bitmap canvas(wholePixels(targetWidth), wholePixels(targetHeight));
    if (image) {
        const auto size = image->size();
        double drawnWidth = targetWidth;
        double drawnHeight = targetHeight;
        double x = 0;
        double y = 0;
        // An image already of the target size, or with a zero dimension, is drawn over the whole
        // canvas from the origin.
        if ((size.width != targetWidth || size.height != targetHeight) && size.width > 0 && size.height > 0) {
            const double widthFactor = targetWidth / size.width;
            const double heightFactor = targetHeight / size.height;
            // The smaller factor makes both sides fit: 200 × 100 into 100 × 100 gives factors 0.5
            // and 1, a drawn size of 100 × 50 and y = 25.
            const double factor = std::min(widthFactor, heightFactor);
            drawnWidth = size.width * factor;
            drawnHeight = size.height * factor;
            if (widthFactor < heightFactor)
                y = (targetHeight - drawnHeight) / 2;
            else if (widthFactor > heightFactor)
                x = (targetWidth - drawnWidth) / 2;
        }
        // Position and size are each rounded to whole pixels separately.
        const platform::PixelRect rect { std::lround(x), std::lround(y), std::lround(drawnWidth),
            std::lround(drawnHeight) };
        canvas.drawImageInRect(pixelsOf(*image), rect, platform::ScalingFilter::Bilinear);
    }
    auto scaled = platform::UIImage::imageWithBitmap(std::move(canvas));
    if (!scaled)
        platform::NSLog("could not scale image");
    return scaled;
}

} // namespace UIImageTool
