#include "platform/uikit/UIImage.h"

#include "platform/uikit/CGContext.h"
#include "platform/uikit/ImageHeader.h"
#include "platform/uikit/UIImageCatalog.h"

#include <cmath>

namespace platform {

UIImage::UIImage(std::shared_ptr<const Source> source, CGFloat scale)
    : source_(std::move(source))
    , scale_(std::isfinite(scale) && scale > 0 ? scale : 1)
{
}

std::shared_ptr<const UIImage> UIImage::imageWithSource(std::shared_ptr<const Source> source, CGFloat scale)
{
    if (!source || source->pixelWidth <= 0 || source->pixelHeight <= 0)
        return nullptr;
    return std::shared_ptr<const UIImage>(new UIImage(std::move(source), scale));
}

std::shared_ptr<const UIImage> UIImage::imageNamed(const std::string& name)
{
    return UIImageCatalog::shared().imageNamed(name);
}

std::shared_ptr<const UIImage> UIImage::imageWithContentsOfFile(const std::string& path)
{
    const auto size = detail::pixelSizeOfImageFile(path);
    if (!size)
        return nullptr;
    auto source = std::make_shared<Source>();
    source->filePath = path;
    source->pixelWidth = size->width;
    source->pixelHeight = size->height;
    return imageWithSource(std::move(source), UIImageCatalog::scaleOfFileName(path));
}

std::shared_ptr<const UIImage> UIImage::imageWithData(std::string data, CGFloat scale)
{
    const auto size = detail::pixelSizeOfImageData(data);
    if (!size)
        return nullptr;
    auto source = std::make_shared<Source>();
    source->data = std::move(data);
    source->pixelWidth = size->width;
    source->pixelHeight = size->height;
    return imageWithSource(std::move(source), scale);
}

std::shared_ptr<const UIImage> UIImage::imageWithBitmap(Bitmap bitmap, CGFloat scale)
{
    if (bitmap.isEmpty())
        return nullptr;
    auto source = std::make_shared<Source>();
    source->pixelWidth = static_cast<int>(bitmap.width());
    source->pixelHeight = static_cast<int>(bitmap.height());
    source->bitmap = std::move(bitmap);
    return imageWithSource(std::move(source), scale);
}

std::shared_ptr<const UIImage> UIImage::imageWithRGBA(int pixelWidth, int pixelHeight, CGFloat scale,
    std::vector<std::uint8_t> rgba)
{
    Bitmap bitmap;
    if (!bitmap.setPixels(pixelWidth, pixelHeight, std::move(rgba)))
        return nullptr;
    return imageWithBitmap(std::move(bitmap), scale);
}

CGSize UIImage::size() const { return { source_->pixelWidth / scale_, source_->pixelHeight / scale_ }; }

std::shared_ptr<const UIImage> UIImage::resizableImageWithCapInsets(const UIEdgeInsets& capInsets,
    UIImageResizingMode resizingMode) const
{
    auto image = std::shared_ptr<UIImage>(new UIImage(*this));
    image->resizable_ = true;
    image->capInsets_ = capInsets;
    image->resizingMode_ = resizingMode;
    return image;
}

std::shared_ptr<const UIImage> UIImage::stretchableImageWithLeftCapWidth(long leftCapWidth, long topCapHeight) const
{
    // The platform stretches the one column after the left cap and the one row after the top cap.
    const CGSize imageSize = size();
    const CGFloat left = static_cast<CGFloat>(leftCapWidth);
    const CGFloat top = static_cast<CGFloat>(topCapHeight);
    const CGFloat right = leftCapWidth > 0 ? std::max<CGFloat>(0, imageSize.width - left - 1) : 0;
    const CGFloat bottom = topCapHeight > 0 ? std::max<CGFloat>(0, imageSize.height - top - 1) : 0;
    return resizableImageWithCapInsets({ top, left, bottom, right }, UIImageResizingModeStretch);
}

std::shared_ptr<const UIImage> UIImage::imageWithRenderingMode(UIImageRenderingMode mode) const
{
    auto image = std::shared_ptr<UIImage>(new UIImage(*this));
    image->renderingMode_ = mode;
    return image;
}

void UIImage::drawInRect(const CGRect& rect) const
{
    if (CGContext* context = UIGraphicsGetCurrentContext())
        context->target().append(DrawImage { shared_from_this(), rect });
}

void UIImage::drawAtPoint(CGPoint point) const { drawInRect({ point, size() }); }

} // namespace platform
