#pragma once

// An image in memory: width × height pixels of 8-bit red, green, blue and alpha, row by row from
// the top-left corner, alpha not premultiplied. The codecs (PNGImageCodec, JPEGImageCodec) read
// into it and write from it, and the view layer's images are drawn from it.
//
// The geometry operations make new bitmaps and never fail: a request outside the image, or one
// for an empty size, gives an empty bitmap (0 × 0).
//  - `scaledTo` resamples to an exact size. Nearest takes, for each target pixel, the source pixel
//    under its centre (no smoothing: hard edges stay hard, as QR codes need). Bilinear weighs the
//    four source pixels around the target pixel's centre, with edges clamped; it is a plain
//    bilinear filter (no prefiltering), so strong reductions alias.
//  - `cropped` keeps the part of a rectangle that lies inside the image.
//  - `drawImageInRect` paints another bitmap scaled into a rectangle, blending by its alpha
//    ("source over"), and clips to this bitmap; `aspectFitRect` centres a size inside a box.

#include <cstdint>
#include <vector>

namespace platform {

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    bool operator==(const Rgba&) const = default;
};

struct PixelRect {
    long x = 0;
    long y = 0;
    long width = 0;
    long height = 0;
    bool operator==(const PixelRect&) const = default;
};

enum class ScalingFilter { Nearest, Bilinear };

class Bitmap {
public:
    Bitmap() = default;
    // A bitmap of the size filled with `fill`; a size that is not positive gives an empty bitmap.
    Bitmap(long width, long height, Rgba fill = {});

    long width() const { return width_; }
    long height() const { return height_; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }
    // RGBA bytes, 4 × width per row, no padding.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    std::vector<std::uint8_t>& pixels() { return pixels_; }
    // Adopts the bytes when their count is exactly 4 × width × height; false (and no change)
    // otherwise.
    bool setPixels(long width, long height, std::vector<std::uint8_t> pixels);

    // Outside the bitmap reads as transparent black and writes nothing.
    Rgba pixelAt(long x, long y) const;
    void setPixel(long x, long y, Rgba colour);
    void fillRect(PixelRect rect, Rgba colour);

    Bitmap scaledTo(long width, long height, ScalingFilter filter) const;
    Bitmap cropped(PixelRect rect) const;
    void drawImageInRect(const Bitmap& image, PixelRect rect, ScalingFilter filter);
    // A bitmap of `width` × `height` filled with `background`, the image scaled to fit and centred.
    Bitmap aspectFitTo(long width, long height, Rgba background, ScalingFilter filter) const;

    // The largest rectangle with the source's proportions inside a box, centred; sizes are rounded
    // to whole pixels and at least 1 when the source and the box are not empty.
    static PixelRect aspectFitRect(long sourceWidth, long sourceHeight, long boxWidth, long boxHeight);

    bool operator==(const Bitmap&) const = default;

private:
    long width_ = 0;
    long height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

} // namespace platform
