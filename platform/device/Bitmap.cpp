#include "platform/device/Bitmap.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// No bitmap grows past this many pixels (256 MiB of RGBA); larger requests give an empty one.
constexpr long maximumPixelCount = 1L << 26;

bool sizeIsAllowed(long width, long height)
{
    return width > 0 && height > 0 && width <= maximumPixelCount && height <= maximumPixelCount
        && width * height <= maximumPixelCount;
}

struct Premultiplied {
    double r = 0, g = 0, b = 0, a = 0;
};

Premultiplied premultiply(Rgba c)
{
    double a = c.a / 255.0;
    return { c.r * a, c.g * a, c.b * a, static_cast<double>(c.a) };
}

std::uint8_t clampByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

Rgba unpremultiply(const Premultiplied& p)
{
    if (p.a <= 0.0)
        return {};
    double scale = 255.0 / p.a;
    return { clampByte(p.r * scale), clampByte(p.g * scale), clampByte(p.b * scale), clampByte(p.a) };
}

// The source colour seen by the target pixel whose centre lies at (sx, sy) in source pixel
// coordinates (pixel centres at integer + 0.5).
Rgba sample(const Bitmap& source, double sx, double sy, ScalingFilter filter)
{
    long w = source.width();
    long h = source.height();
    if (filter == ScalingFilter::Nearest) {
        long x = std::clamp(static_cast<long>(std::floor(sx)), 0L, w - 1);
        long y = std::clamp(static_cast<long>(std::floor(sy)), 0L, h - 1);
        return source.pixelAt(x, y);
    }
    double fx = std::clamp(sx - 0.5, 0.0, static_cast<double>(w - 1));
    double fy = std::clamp(sy - 0.5, 0.0, static_cast<double>(h - 1));
    long x0 = static_cast<long>(std::floor(fx));
    long y0 = static_cast<long>(std::floor(fy));
    long x1 = std::min(x0 + 1, w - 1);
    long y1 = std::min(y0 + 1, h - 1);
    double tx = fx - x0;
    double ty = fy - y0;
    Premultiplied c00 = premultiply(source.pixelAt(x0, y0));
    Premultiplied c10 = premultiply(source.pixelAt(x1, y0));
    Premultiplied c01 = premultiply(source.pixelAt(x0, y1));
    Premultiplied c11 = premultiply(source.pixelAt(x1, y1));
    auto mix = [&](double Premultiplied::*channel) {
        double top = c00.*channel * (1 - tx) + c10.*channel * tx;
        double bottom = c01.*channel * (1 - tx) + c11.*channel * tx;
        return top * (1 - ty) + bottom * ty;
    };
    return unpremultiply(
        { mix(&Premultiplied::r), mix(&Premultiplied::g), mix(&Premultiplied::b), mix(&Premultiplied::a) });
}

Rgba sourceOver(Rgba source, Rgba destination)
{
    if (source.a == 255)
        return source;
    if (source.a == 0)
        return destination;
    double sa = source.a / 255.0;
    double da = destination.a / 255.0;
    double outA = sa + da * (1 - sa);
    auto channel = [&](std::uint8_t s, std::uint8_t d) { return clampByte((s * sa + d * da * (1 - sa)) / outA); };
    return { channel(source.r, destination.r), channel(source.g, destination.g), channel(source.b, destination.b),
        clampByte(outA * 255.0) };
}

} // namespace

Bitmap::Bitmap(long width, long height, Rgba fill)
{
    if (!sizeIsAllowed(width, height))
        return;
    width_ = width;
    height_ = height;
    pixels_.resize(static_cast<std::size_t>(width * height) * 4);
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = fill.r;
        pixels_[i + 1] = fill.g;
        pixels_[i + 2] = fill.b;
        pixels_[i + 3] = fill.a;
    }
}

bool Bitmap::setPixels(long width, long height, std::vector<std::uint8_t> pixels)
{
    if (width == 0 && height == 0 && pixels.empty()) {
        *this = Bitmap();
        return true;
    }
    if (!sizeIsAllowed(width, height) || pixels.size() != static_cast<std::size_t>(width * height) * 4)
        return false;
    width_ = width;
    height_ = height;
    pixels_ = std::move(pixels);
    return true;
}

Rgba Bitmap::pixelAt(long x, long y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return {};
    const std::uint8_t* p = &pixels_[static_cast<std::size_t>(y * width_ + x) * 4];
    return { p[0], p[1], p[2], p[3] };
}

void Bitmap::setPixel(long x, long y, Rgba colour)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    std::uint8_t* p = &pixels_[static_cast<std::size_t>(y * width_ + x) * 4];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = colour.a;
}

void Bitmap::fillRect(PixelRect rect, Rgba colour)
{
    long x0 = std::max(rect.x, 0L);
    long y0 = std::max(rect.y, 0L);
    long x1 = std::min(rect.x + std::max(rect.width, 0L), width_);
    long y1 = std::min(rect.y + std::max(rect.height, 0L), height_);
    for (long y = y0; y < y1; ++y)
        for (long x = x0; x < x1; ++x)
            setPixel(x, y, colour);
}

Bitmap Bitmap::scaledTo(long width, long height, ScalingFilter filter) const
{
    if (isEmpty() || !sizeIsAllowed(width, height))
        return {};
    if (width == width_ && height == height_)
        return *this;
    Bitmap out(width, height);
    double xRatio = static_cast<double>(width_) / width;
    double yRatio = static_cast<double>(height_) / height;
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            out.setPixel(x, y, sample(*this, (x + 0.5) * xRatio, (y + 0.5) * yRatio, filter));
    return out;
}

Bitmap Bitmap::cropped(PixelRect rect) const
{
    long x0 = std::max(rect.x, 0L);
    long y0 = std::max(rect.y, 0L);
    long x1 = std::min(rect.x + std::max(rect.width, 0L), width_);
    long y1 = std::min(rect.y + std::max(rect.height, 0L), height_);
    if (x1 <= x0 || y1 <= y0)
        return {};
    Bitmap out(x1 - x0, y1 - y0);
    std::size_t rowBytes = static_cast<std::size_t>(x1 - x0) * 4;
    for (long y = y0; y < y1; ++y) {
        const std::uint8_t* from = &pixels_[static_cast<std::size_t>(y * width_ + x0) * 4];
        std::copy(from, from + rowBytes, &out.pixels_[static_cast<std::size_t>(y - y0) * rowBytes]);
    }
    return out;
}

void Bitmap::drawImageInRect(const Bitmap& image, PixelRect rect, ScalingFilter filter)
{
    if (image.isEmpty() || isEmpty() || rect.width <= 0 || rect.height <= 0)
        return;
    long x0 = std::max(rect.x, 0L);
    long y0 = std::max(rect.y, 0L);
    long x1 = std::min(rect.x + rect.width, width_);
    long y1 = std::min(rect.y + rect.height, height_);
    double xRatio = static_cast<double>(image.width()) / rect.width;
    double yRatio = static_cast<double>(image.height()) / rect.height;
    for (long y = y0; y < y1; ++y) {
        for (long x = x0; x < x1; ++x) {
            Rgba source = sample(image, (x - rect.x + 0.5) * xRatio, (y - rect.y + 0.5) * yRatio, filter);
            setPixel(x, y, sourceOver(source, pixelAt(x, y)));
        }
    }
}

Bitmap Bitmap::aspectFitTo(long width, long height, Rgba background, ScalingFilter filter) const
{
    Bitmap out(width, height, background);
    if (out.isEmpty() || isEmpty())
        return out;
    out.drawImageInRect(*this, aspectFitRect(width_, height_, width, height), filter);
    return out;
}

PixelRect Bitmap::aspectFitRect(long sourceWidth, long sourceHeight, long boxWidth, long boxHeight)
{
    if (sourceWidth <= 0 || sourceHeight <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return {};
    double scale = std::min(static_cast<double>(boxWidth) / sourceWidth, static_cast<double>(boxHeight) / sourceHeight);
    long width = std::clamp(std::lround(sourceWidth * scale), 1L, boxWidth);
    long height = std::clamp(std::lround(sourceHeight * scale), 1L, boxHeight);
    return { (boxWidth - width) / 2, (boxHeight - height) / 2, width, height };
}

} // namespace platform
