#include "platform/device/ImageCodecError.h"
#include "platform/device/JPEGImageCodec.h"
#include "platform/device/PNGImageCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <zlib.h>

using namespace platform;

namespace {

// A picture with smooth gradients and a hard edge, so JPEG has both kinds of content.
Bitmap testPicture(long width, long height)
{
    Bitmap picture(width, height);
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            picture.setPixel(x, y,
                { static_cast<std::uint8_t>(x * 255 / (width - 1)), static_cast<std::uint8_t>(y * 255 / (height - 1)),
                    static_cast<std::uint8_t>(x < width / 2 ? 40 : 200), static_cast<std::uint8_t>((x + y) % 256) });
    return picture;
}

struct Difference {
    int largest = 0;
    double mean = 0;
};

// Colour channels only: JPEG has no alpha.
Difference channelDifference(const Bitmap& a, const Bitmap& b)
{
    Difference difference;
    long total = 0;
    for (long y = 0; y < a.height(); ++y) {
        for (long x = 0; x < a.width(); ++x) {
            Rgba p = a.pixelAt(x, y);
            Rgba q = b.pixelAt(x, y);
            for (int d : { std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b) }) {
                difference.largest = std::max(difference.largest, d);
                total += d;
            }
        }
    }
    difference.mean = static_cast<double>(total) / (a.width() * a.height() * 3);
    return difference;
}

void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

TEST(ImageCodecTest, PNGRoundTripIsExactIncludingAlpha)
{
    for (auto [width, height] : { std::pair { 1L, 1L }, std::pair { 37L, 5L }, std::pair { 129L, 129L } }) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Bitmap picture = width == 1 ? Bitmap(1, 1, { 1, 2, 3, 4 }) : testPicture(width, height);
        Result<std::string> png = PNGImageCodec::encode(picture);
        ASSERT_TRUE(png.hasValue());
        EXPECT_TRUE(PNGImageCodec::hasPNGSignature(png.value()));
        Result<Bitmap> back = PNGImageCodec::decode(png.value());
        ASSERT_TRUE(back.hasValue()) << back.error().localizedDescription();
        EXPECT_EQ(back.value(), picture);
    }
}

TEST(ImageCodecTest, JPEGRoundTripKeepsSizeAndPixelsWithinTolerance)
{
    Bitmap picture = testPicture(64, 48);
    const struct {
        const char* name;
        double quality;
        double meanTolerance;
        int largestTolerance;
    } cases[] = {
        // The largest errors sit on the hard edge, where chroma subsampling smears the colour.
        { "best", 1.0, 1.5, 48 },
        { "feedback album quality", 0.7, 3.0, 64 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Result<std::string> jpeg = JPEGImageCodec::encode(picture, c.quality);
        ASSERT_TRUE(jpeg.hasValue());
        Result<Bitmap> back = JPEGImageCodec::decode(jpeg.value());
        ASSERT_TRUE(back.hasValue()) << back.error().localizedDescription();
        ASSERT_EQ(back.value().width(), 64);
        ASSERT_EQ(back.value().height(), 48);
        Difference difference = channelDifference(back.value(), picture);
        EXPECT_LE(difference.mean, c.meanTolerance);
        EXPECT_LE(difference.largest, c.largestTolerance);
        EXPECT_EQ(back.value().pixelAt(10, 10).a, 255) << "JPEG pictures are opaque";
    }
    std::size_t smallest = JPEGImageCodec::encode(picture, 0.01).value().size();
    std::size_t best = JPEGImageCodec::encode(picture, 1.0).value().size();
    EXPECT_LT(smallest, best) << "quality 0.01 (the camera's) compresses harder";
    EXPECT_TRUE(JPEGImageCodec::encode(picture, -3).hasValue()) << "qualities outside 0..1 are clamped";
}

TEST(ImageCodecTest, EmptyImagesAreNotEncoded)
{
    EXPECT_EQ(PNGImageCodec::encode(Bitmap()).error().code(), ImageCodecErrorEmptyImage);
    EXPECT_EQ(JPEGImageCodec::encode(Bitmap(), 0.5).error().code(), ImageCodecErrorEmptyImage);
}

TEST(ImageCodecTest, DamagedBytesGiveErrorsNeverACrash)
{
    std::string png = PNGImageCodec::encode(testPicture(40, 30)).value();
    std::string jpeg = JPEGImageCodec::encode(testPicture(40, 30), 0.9).value();

    std::string badCrc = png;
    badCrc[29] ^= 0x55; // inside the IHDR checksum
    std::string badPixels = png;
    badPixels[png.size() / 2] ^= 0xFF; // inside the compressed pixels
    std::string hugePng = png;
    putBigEndian(hugePng, 16, 100000); // IHDR width
    putBigEndian(hugePng, 20, 100000); // IHDR height
    putBigEndian(hugePng, 29,
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(hugePng.data() + 12), 17)));
    std::string badJpegHeader = jpeg;
    // The start-of-frame marker's height and width (after FFC0, length, precision): zero them.
    auto sof = badJpegHeader.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    for (std::size_t i = sof + 5; i < sof + 9; ++i)
        badJpegHeader[i] = 0;

    const struct {
        const char* name;
        bool asPNG;
        std::string bytes;
        long code;
    } cases[] = {
        { "PNG: empty", true, "", ImageCodecErrorInvalidData },
        { "PNG: signature only", true, png.substr(0, 8), ImageCodecErrorInvalidData },
        { "PNG: cut in the header", true, png.substr(0, 20), ImageCodecErrorInvalidData },
        { "PNG: cut in the pixels", true, png.substr(0, png.size() / 2), ImageCodecErrorInvalidData },
        { "PNG: cut in the last pixel chunk", true, png.substr(0, png.size() - 16), ImageCodecErrorInvalidData },
        { "PNG: header checksum wrong", true, badCrc, ImageCodecErrorInvalidData },
        { "PNG: pixels damaged", true, badPixels, ImageCodecErrorInvalidData },
        { "PNG: 10^10 pixels declared", true, hugePng, ImageCodecErrorTooLarge },
        { "PNG: JPEG bytes", true, jpeg, ImageCodecErrorInvalidData },
        { "JPEG: empty", false, "", ImageCodecErrorInvalidData },
        { "JPEG: start marker only", false, jpeg.substr(0, 3), ImageCodecErrorInvalidData },
        { "JPEG: cut in the header", false, jpeg.substr(0, 100), ImageCodecErrorInvalidData },
        { "JPEG: cut in the scan", false, jpeg.substr(0, jpeg.size() * 3 / 4), ImageCodecErrorInvalidData },
        { "JPEG: zero size declared", false, badJpegHeader, ImageCodecErrorInvalidData },
        { "JPEG: PNG bytes", false, png, ImageCodecErrorInvalidData },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Result<Bitmap> decoded = c.asPNG ? PNGImageCodec::decode(c.bytes) : JPEGImageCodec::decode(c.bytes);
        ASSERT_TRUE(decoded.hasError());
        EXPECT_EQ(decoded.error().domain(), ImageCodecErrorDomain);
        EXPECT_EQ(decoded.error().code(), c.code) << decoded.error().localizedDescription();
    }
}

} // namespace
