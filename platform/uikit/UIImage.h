#pragma once

// An image: its size in points and scale, and where its pixels come from — a file of the
// application's resources (named images, through UIImageCatalog), encoded bytes (a picture that
// arrived over the network) or raw RGBA pixels made in code. Immutable and shared; the operations
// that derive an image (stretchable caps, rendering mode) answer a new image over the same pixels.
// Nothing here decodes or draws pixels: layout needs sizes, and the simulator draws from the source.

#include "platform/device/Bitmap.h"
#include "platform/uikit/CGGeometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum UIImageRenderingMode {
    UIImageRenderingModeAutomatic = 0,
    UIImageRenderingModeAlwaysOriginal,
    UIImageRenderingModeAlwaysTemplate,
};

enum UIImageResizingMode {
    UIImageResizingModeTile = 0,
    UIImageResizingModeStretch,
};

class UIImage : public std::enable_shared_from_this<UIImage> {
public:
    // The application's image of that name ("name", "name.png"; the "@2x" file preferred), or null
    // when the catalogue has none.
    static std::shared_ptr<const UIImage> imageNamed(const std::string& name);
    // A PNG or JPEG file; null when it cannot be read or is not an image.
    static std::shared_ptr<const UIImage> imageWithContentsOfFile(const std::string& path);
    // Encoded PNG or JPEG bytes (any byte values in the string); null for anything else.
    static std::shared_ptr<const UIImage> imageWithData(std::string data, CGFloat scale = 1);
    // Pixels made in code; null for an empty bitmap.
    static std::shared_ptr<const UIImage> imageWithBitmap(Bitmap bitmap, CGFloat scale = 1);
    // Raw pixels, 4 bytes (R, G, B, A) each, row by row; null when the buffer does not match.
    static std::shared_ptr<const UIImage> imageWithRGBA(int pixelWidth, int pixelHeight, CGFloat scale,
        std::vector<std::uint8_t> rgba);

    UIImage& operator=(const UIImage&) = delete;

    CGSize size() const;
    CGFloat scale() const { return scale_; }
    int pixelWidth() const { return source_->pixelWidth; }
    int pixelHeight() const { return source_->pixelHeight; }

    // The catalogue name the image was found under (empty for other images) and its file.
    const std::string& name() const { return source_->name; }
    const std::string& filePath() const { return source_->filePath; }
    // Encoded bytes (imageWithData) or pixels (imageWithBitmap, imageWithRGBA); empty otherwise.
    const std::string& data() const { return source_->data; }
    const Bitmap& bitmap() const { return source_->bitmap; }

    std::shared_ptr<const UIImage> resizableImageWithCapInsets(const UIEdgeInsets& capInsets,
        UIImageResizingMode resizingMode = UIImageResizingModeTile) const;
    std::shared_ptr<const UIImage> stretchableImageWithLeftCapWidth(long leftCapWidth, long topCapHeight) const;
    std::shared_ptr<const UIImage> imageWithRenderingMode(UIImageRenderingMode mode) const;
    bool isResizable() const { return resizable_; }
    const UIEdgeInsets& capInsets() const { return capInsets_; }
    UIImageResizingMode resizingMode() const { return resizingMode_; }
    UIImageRenderingMode renderingMode() const { return renderingMode_; }

    // Record the image into the current drawing context (inside drawRect only).
    void drawInRect(const CGRect& rect) const;
    void drawAtPoint(CGPoint point) const;

    struct Source {
        std::string name;
        std::string filePath;
        std::string data;
        Bitmap bitmap;
        int pixelWidth = 0;
        int pixelHeight = 0;
    };
    // For the catalogue: an image over a source.
    static std::shared_ptr<const UIImage> imageWithSource(std::shared_ptr<const Source> source, CGFloat scale);

private:
    UIImage(std::shared_ptr<const Source> source, CGFloat scale);
    // Derived images copy every property and then change one.
    UIImage(const UIImage& other)
        : std::enable_shared_from_this<UIImage>()
        , source_(other.source_)
        , scale_(other.scale_)
        , resizable_(other.resizable_)
        , capInsets_(other.capInsets_)
        , resizingMode_(other.resizingMode_)
        , renderingMode_(other.renderingMode_)
    {
    }

    std::shared_ptr<const Source> source_;
    CGFloat scale_ = 1;
    bool resizable_ = false;
    UIEdgeInsets capInsets_;
    UIImageResizingMode resizingMode_ = UIImageResizingModeTile;
    UIImageRenderingMode renderingMode_ = UIImageRenderingModeAutomatic;
};

} // namespace platform
