/*
 * A packed RGB raster with smoothed shape filling. Each shape passes an inside test to
 * `fillShape`, which samples four points in every pixel of the shape's bounding box, clipped to
 * the canvas. It then blends the colour by alpha times the share of hits. `blend` does the
 * per-channel mixing and ignores pixels off the canvas. `artworkMix` moves colours towards white
 * or black channel by channel.
 */
#include "backend/artwork/ArtworkCanvas.h"

#include <algorithm>
#include <cmath>

namespace backend {

// Each size is clamped to at least 1, so the buffer is never empty: a 0×5 request becomes 1×5, or
// 15 bytes. The background's top byte is ignored.
ArtworkCanvas::ArtworkCanvas(int width, int height, uint32_t background)
    : width_(std::max(width, 1))
    , height_(std::max(height, 1))
    , pixels_(size_t(width_) * height_ * 3)
{
    for (size_t i = 0; i < pixels_.size(); i += 3) {
        pixels_[i] = static_cast<uint8_t>(background >> 16);
        pixels_[i + 1] = static_cast<uint8_t>(background >> 8);
        pixels_[i + 2] = static_cast<uint8_t>(background);
    }
}

// Reads outside the canvas answer 0 rather than failing.
uint32_t ArtworkCanvas::pixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    const uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// Each channel moves from p towards the source by `coverage` and is rounded. With p = 100, source
// 200 and coverage 0.25, the result is 125. The difference is computed as int, so a darker source
// works too.
void ArtworkCanvas::blend(int x, int y, uint32_t colour, double coverage)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0)
        return;
    coverage = std::min(coverage, 1.0);
    uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 3];
    const uint8_t source[3]
        = { static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour) };
    for (int c = 0; c < 3; ++c)
        p[c] = static_cast<uint8_t>(std::lround(p[c] + (source[c] - p[c]) * coverage));
}

// The box is widened to whole pixels and clipped, so a shape wholly off the canvas runs no loop.
// Coverage is alpha × hits / 4: three hits at alpha 0.8 give 0.6.
template <typename Inside>
void ArtworkCanvas::fillShape(double x0, double y0, double x1, double y1, uint32_t colour, double alpha, Inside inside)
{
    // Four samples a pixel smooth the edges enough for pictures shown at half their size.
    static constexpr double offsets[4][2] = { { 0.25, 0.25 }, { 0.75, 0.25 }, { 0.25, 0.75 }, { 0.75, 0.75 } };
    const int left = std::max(0, static_cast<int>(std::floor(x0)));
    const int top = std::max(0, static_cast<int>(std::floor(y0)));
    const int right = std::min(width_, static_cast<int>(std::ceil(x1)));
    const int bottom = std::min(height_, static_cast<int>(std::ceil(y1)));
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            int hits = 0;
            for (const auto& o : offsets)
                hits += inside(x + o[0], y + o[1]) ? 1 : 0;
            if (hits)
                blend(x, y, colour, alpha * hits / 4.0);
        }
}

// The half-open test keeps two rectangles that share an edge from both covering the same sample.
void ArtworkCanvas::fillRect(double x, double y, double w, double h, uint32_t colour, double alpha)
{
    fillShape(x, y, x + w, y + h, colour, alpha,
        [&](double px, double py) { return px >= x && px < x + w && py >= y && py < y + h; });
}

// The radius is capped at half the shorter side, so w 10, h 4, radius 5 gives radius 2. Each
// sample is clamped into the rectangle shrunk by the radius and counts when it lies within the
// radius of that point, so only the corners round.
void ArtworkCanvas::fillRoundRect(double x, double y, double w, double h, double radius, uint32_t colour, double alpha)
{
    radius = std::clamp(radius, 0.0, std::min(w, h) / 2);
    fillShape(x, y, x + w, y + h, colour, alpha, [&](double px, double py) {
        if (px < x || px >= x + w || py < y || py >= y + h)
            return false;
        const double cx = std::clamp(px, x + radius, x + w - radius);
        const double cy = std::clamp(py, y + radius, y + h - radius);
        return std::hypot(px - cx, py - cy) <= radius;
    });
}

// Tests the sample in coordinates scaled to a unit circle. A zero or negative radius draws
// nothing.
void ArtworkCanvas::fillEllipse(double cx, double cy, double rx, double ry, uint32_t colour, double alpha)
{
    if (rx <= 0 || ry <= 0)
        return;
    fillShape(cx - rx, cy - ry, cx + rx, cy + ry, colour, alpha, [&](double px, double py) {
        const double u = (px - cx) / rx, v = (py - cy) / ry;
        return u * u + v * v <= 1;
    });
}

// Fewer than three points draws nothing. The sampling box spans the vertices.
void ArtworkCanvas::fillPolygon(const std::vector<ArtworkPoint>& points, uint32_t colour, double alpha)
{
    if (points.size() < 3)
        return;
    double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const auto& p : points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    fillShape(x0, y0, x1, y1, colour, alpha, [&](double px, double py) {
        // Even-odd rule.
        bool inside = false;
        // Counts the edges that a ray to the right of the sample crosses, and `j` trails `i` so
        // the last edge closes the outline. The straddle test leaves out horizontal edges, so the
        // division never has b.y == a.y.
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const ArtworkPoint& a = points[i];
            const ArtworkPoint& b = points[j];
            if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
        return inside;
    });
}

// Draws a capsule. The sample is projected onto the segment with t clamped to [0, 1], which rounds
// the ends. A zero-length line becomes a disc of radius `half` around `from`.
void ArtworkCanvas::strokeLine(ArtworkPoint from, ArtworkPoint to, double lineWidth, uint32_t colour, double alpha)
{
    const double half = lineWidth / 2;
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double lengthSquared = dx * dx + dy * dy;
    fillShape(std::min(from.x, to.x) - half, std::min(from.y, to.y) - half, std::max(from.x, to.x) + half,
        std::max(from.y, to.y) + half, colour, alpha, [&](double px, double py) {
            double t = lengthSquared > 0 ? ((px - from.x) * dx + (py - from.y) * dy) / lengthSquared : 0;
            t = std::clamp(t, 0.0, 1.0);
            return std::hypot(px - (from.x + t * dx), py - (from.y + t * dy)) <= half;
        });
}

namespace {

// Mixes each byte towards the target, with `amount` clamped. Lightening 0x808080 by 0.5 gives 128
// + 127 × 0.5 = 191.5, which rounds to 192, so the result is 0xC0C0C0.
uint32_t artworkMix(uint32_t colour, uint32_t towards, double amount)
{
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double from = (colour >> shift) & 0xFF, to = (towards >> shift) & 0xFF;
        out |= static_cast<uint32_t>(std::lround(from + (to - from) * std::clamp(amount, 0.0, 1.0))) << shift;
    }
    return out;
}

} // namespace

uint32_t artworkLighter(uint32_t colour, double amount) { return artworkMix(colour, 0xFFFFFF, amount); }
uint32_t artworkDarker(uint32_t colour, double amount) { return artworkMix(colour, 0x000000, amount); }

} // namespace backend
