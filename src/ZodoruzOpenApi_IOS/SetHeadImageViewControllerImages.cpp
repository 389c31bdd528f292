// The head-image editor's image arithmetic: display size, redrawing, cropping, and the nick's
// shortening.

#include "src/ZodoruzOpenApi_IOS/SetHeadImageViewController.h"

#include <cmath>

#include "platform/foundation/NSStringUTF16.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageRepresentation.h"

namespace {

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

} // namespace

std::string SetHeadImageViewController::stringByTCOSDKTruncateWithDotAtLimit(int limit, const std::string& string)
{
    const std::u16string units = platform::NSString::utf16(string);
    int left = limit;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const int cost = units[i] < 256 ? 1 : 2;
        if (cost <= left) {
            left -= cost;
            continue;
        }
        // Cut one unit before the one that does not fit, and never inside a surrogate pair: a
        // lone half would show as a broken character.
        std::size_t keep = i == 0 ? 0 : i - 1;
        if (keep > 0 && isHighSurrogate(units[keep - 1]))
            --keep;
        return platform::NSString::stringWithCharacters(std::u16string_view(units).substr(0, keep)) + "…";
    }
    return string;
}

platform::CGSize SetHeadImageViewController::ajustDisplaySize(const std::shared_ptr<const platform::UIImage>& image)
{
    if (!image)
        return {};
    const auto size = image->size();
    if (size.width <= 0 || size.height <= 0)
        return {};
    if (size.width > size.height)
        return { size.width * kFrameSide / size.height, kFrameSide };
    return { kFrameSide, size.height * kFrameSide / size.width };
}

std::shared_ptr<const platform::UIImage> SetHeadImageViewController::imageWithImage(const std::shared_ptr<
                                                                                        const platform::UIImage>& image,
    platform::CGSize scaledToSize)
{
    const auto bitmap = platform::UIImageBitmap(image);
    if (!bitmap)
        return nullptr;
    const long width = std::lround(scaledToSize.width * image->scale());
    const long height = std::lround(scaledToSize.height * image->scale());
    return platform::UIImage::imageWithBitmap(bitmap->scaledTo(width, height, platform::ScalingFilter::Bilinear),
        image->scale());
}

std::shared_ptr<const platform::UIImage> SetHeadImageViewController::getSubImage(const std::shared_ptr<
                                                                                     const platform::UIImage>& image,
    platform::CGRect subRect)
{
    if (!std::isfinite(subRect.origin.x) || !std::isfinite(subRect.origin.y) || !std::isfinite(subRect.size.width)
        || !std::isfinite(subRect.size.height))
        return nullptr;
    const auto bitmap = platform::UIImageBitmap(image);
    if (!bitmap)
        return nullptr;
    const double scale = image->scale();
    // Whole pixels that cover the rectangle, as the platform's crop takes them; an edge a rounding
    // error away from a whole pixel is taken as that pixel, so a zoom of 1 crops exactly.
    const auto snapped = [](double value) {
        const double whole = std::round(value);
        return std::abs(value - whole) < 1e-6 ? whole : value;
    };
    const double left = std::floor(snapped(subRect.origin.x * scale));
    const double top = std::floor(snapped(subRect.origin.y * scale));
    const double right = std::ceil(snapped((subRect.origin.x + subRect.size.width) * scale));
    const double bottom = std::ceil(snapped((subRect.origin.y + subRect.size.height) * scale));
    const auto part = bitmap->cropped({ static_cast<long>(left), static_cast<long>(top),
        static_cast<long>(right - left), static_cast<long>(bottom - top) });
    return platform::UIImage::imageWithBitmap(part, scale);
}
