#include "platform/device/Bitmap.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

constexpr Rgba black { 0, 0, 0, 255 };
constexpr Rgba white { 255, 255, 255, 255 };
constexpr Rgba red { 255, 0, 0, 255 };
constexpr Rgba clear { 0, 0, 0, 0 };

// A 4 × 2 bitmap whose pixel (x, y) has red = x and green = y, so every pixel says where it came from.
Bitmap coordinates(long width, long height)
{
    Bitmap bitmap(width, height);
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            bitmap.setPixel(x, y, { static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255 });
    return bitmap;
}

TEST(BitmapTest, CroppingGeometry)
{
    Bitmap source = coordinates(10, 8);
    const struct {
        const char* name;
        PixelRect rect;
        long width, height;
        long firstX, firstY; // the source pixel that lands at (0, 0)
    } cases[] = {
        { "inside", { 2, 3, 4, 2 }, 4, 2, 2, 3 },
        { "whole", { 0, 0, 10, 8 }, 10, 8, 0, 0 },
        { "over the top-left corner", { -3, -2, 5, 5 }, 2, 3, 0, 0 },
        { "over the bottom-right corner", { 8, 6, 5, 5 }, 2, 2, 8, 6 },
        { "outside", { 10, 0, 3, 3 }, 0, 0, 0, 0 },
        { "empty", { 1, 1, 0, 4 }, 0, 0, 0, 0 },
        { "negative size", { 5, 5, -2, -2 }, 0, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap cropped = source.cropped(c.rect);
        EXPECT_EQ(cropped.width(), c.width);
        EXPECT_EQ(cropped.height(), c.height);
        if (!cropped.isEmpty()) {
            EXPECT_EQ(cropped.pixelAt(0, 0), source.pixelAt(c.firstX, c.firstY));
            EXPECT_EQ(cropped.pixelAt(c.width - 1, c.height - 1),
                source.pixelAt(c.firstX + c.width - 1, c.firstY + c.height - 1));
        }
    }
}

TEST(BitmapTest, NearestScalingTakesThePixelUnderEachCentre)
{
    Bitmap source = coordinates(4, 2);
    const struct {
        const char* name;
        long width, height;
        std::vector<long> sourceXs; // the source column of each target column
        std::vector<long> sourceYs;
    } cases[] = {
        { "double", 8, 4, { 0, 0, 1, 1, 2, 2, 3, 3 }, { 0, 0, 1, 1 } },
        { "halve", 2, 1, { 1, 3 }, { 1 } },
        { "same size", 4, 2, { 0, 1, 2, 3 }, { 0, 1 } },
        { "odd factor", 6, 2, { 0, 1, 1, 2, 3, 3 }, { 0, 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap scaled = source.scaledTo(c.width, c.height, ScalingFilter::Nearest);
        ASSERT_EQ(scaled.width(), c.width);
        ASSERT_EQ(scaled.height(), c.height);
        for (long y = 0; y < c.height; ++y)
            for (long x = 0; x < c.width; ++x)
                EXPECT_EQ(scaled.pixelAt(x, y), source.pixelAt(c.sourceXs[x], c.sourceYs[y])) << x << "," << y;
    }
    EXPECT_TRUE(source.scaledTo(0, 5, ScalingFilter::Nearest).isEmpty());
    EXPECT_TRUE(Bitmap().scaledTo(5, 5, ScalingFilter::Bilinear).isEmpty());
}

TEST(BitmapTest, BilinearScalingBlendsNeighboursAndWeighsAlpha)
{
    Bitmap ramp(2, 1);
    ramp.setPixel(0, 0, black);
    ramp.setPixel(1, 0, white);
    Bitmap wide = ramp.scaledTo(4, 1, ScalingFilter::Bilinear);
    // Target centres fall at source positions -0.25 (clamped), 0.25, 0.75 and 1.25 (clamped).
    const std::uint8_t expected[] = { 0, 64, 191, 255 };
    for (long x = 0; x < 4; ++x)
        EXPECT_EQ(wide.pixelAt(x, 0).r, expected[x]) << x;

    // A transparent neighbour does not darken an opaque colour: only its coverage fades.
    Bitmap edge(2, 1);
    edge.setPixel(0, 0, red);
    edge.setPixel(1, 0, clear);
    Rgba middle = edge.scaledTo(4, 1, ScalingFilter::Bilinear).pixelAt(1, 0);
    EXPECT_EQ(middle.r, 255);
    EXPECT_EQ(middle.a, 191);
}

TEST(BitmapTest, AspectFitGeometry)
{
    const struct {
        const char* name;
        long sourceWidth, sourceHeight, boxWidth, boxHeight;
        PixelRect expected;
    } cases[] = {
        { "wide into square", 200, 100, 100, 100, { 0, 25, 100, 50 } },
        { "tall into square", 100, 200, 100, 100, { 25, 0, 50, 100 } },
        { "same proportions, larger box", 64, 48, 320, 240, { 0, 0, 320, 240 } },
        { "odd remainder centres down", 3, 1, 10, 10, { 0, 3, 10, 3 } },
        { "extreme stays one pixel", 1000, 1, 10, 10, { 0, 4, 10, 1 } },
        { "empty source", 0, 10, 10, 10, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bitmap::aspectFitRect(c.sourceWidth, c.sourceHeight, c.boxWidth, c.boxHeight), c.expected);
    }

    Bitmap picture(4, 2, red);
    Bitmap fitted = picture.aspectFitTo(8, 8, white, ScalingFilter::Nearest);
    ASSERT_EQ(fitted.width(), 8);
    EXPECT_EQ(fitted.pixelAt(4, 0), white) << "band above";
    EXPECT_EQ(fitted.pixelAt(4, 1), white);
    EXPECT_EQ(fitted.pixelAt(0, 2), red) << "the picture fills the width";
    EXPECT_EQ(fitted.pixelAt(7, 5), red);
    EXPECT_EQ(fitted.pixelAt(4, 6), white) << "band below";
}

TEST(BitmapTest, DrawingBlendsByAlphaAndClips)
{
    Bitmap canvas(4, 4, white);
    Bitmap half(1, 1, { 0, 0, 0, 128 });
    canvas.drawImageInRect(half, { 2, 2, 5, 5 }, ScalingFilter::Nearest);
    EXPECT_EQ(canvas.pixelAt(1, 1), white) << "outside the rectangle";
    Rgba blended = canvas.pixelAt(3, 3);
    EXPECT_NEAR(blended.r, 127, 1);
    EXPECT_EQ(blended.a, 255);

    Bitmap transparentCanvas(1, 1, clear);
    transparentCanvas.drawImageInRect(half, { 0, 0, 1, 1 }, ScalingFilter::Nearest);
    EXPECT_EQ(transparentCanvas.pixelAt(0, 0), (Rgba { 0, 0, 0, 128 })) << "over nothing the source stays as it is";
}

TEST(BitmapTest, SizesAndPixelBuffers)
{
    EXPECT_TRUE(Bitmap(-1, 5).isEmpty());
    EXPECT_TRUE(Bitmap(1L << 20, 1L << 20).isEmpty()) << "a size past the limit takes no memory";
    Bitmap bitmap;
    EXPECT_FALSE(bitmap.setPixels(2, 2, std::vector<std::uint8_t>(15)));
    EXPECT_TRUE(bitmap.isEmpty());
    EXPECT_TRUE(bitmap.setPixels(2, 2, std::vector<std::uint8_t>(16, 9)));
    EXPECT_EQ(bitmap.pixelAt(1, 1), (Rgba { 9, 9, 9, 9 }));
    EXPECT_EQ(bitmap.pixelAt(2, 0), clear) << "outside reads as transparent";
    bitmap.setPixel(-1, 0, red);
    EXPECT_EQ(bitmap.pixels(), std::vector<std::uint8_t>(16, 9)) << "and writes nothing";
}

} // namespace
