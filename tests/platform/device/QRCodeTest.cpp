/*
 * Checks QR encoding end to end. QRCode::encode turns text into a module grid, and bitmapOfSize
 * renders that grid with a quiet zone. A real reader, zbar fed a PNG in a temporary folder, must
 * read the same text back. Further cases pin the module-count formula, the pixel layout at three
 * pixels per module, transparent light modules, a zero-size render and the two encode errors.
 */
#include "DeviceTestSupport.h"

#include "platform/device/PNGImageCodec.h"
#include "platform/device/QRCode.h"
#include "platform/foundation/NSData.h"
#include "tests/support/ZbarReader.h"

using namespace platform;

namespace {

// What a real reader makes of the image: zbarimg's raw output, or nothing when it finds no code.
std::optional<std::string> readWithZbar(const Bitmap& image, const std::filesystem::path& file)
{
    std::string png = PNGImageCodec::encode(image).value();
    // A failed write reads as "no code", so the comparison with the expected text fails instead of
    // the test crashing.
    if (!NSData::writeToFile(png, file, true))
        return std::nullopt;
    return readCodeWithZbar(file);
}

TEST(QRCodeTest, ARealReaderDecodesTheTextBack)
{
    TemporaryDirectory folder;
    // Four hundred characters pushes the encoder to a much larger version than the short cases.
    std::string longText(400, 'x');
    const struct {
        const char* name;
        std::string text;
        long size;
    } cases[] = {
        { "promotion link at the screen's size", "http://m.qihuai.test/promote/index.html?tgId=8827301&from=app", 129 },
        { "promotion link, large", "http://m.qihuai.test/promote/index.html?tgId=8827301&from=app", 300 },
        { "Chinese text", "禾岭通推广链接：栖槐街好货", 240 },
        { "long text", longText, 400 },
        { "one character", "a", 50 },
    };
    // Each case gets its own numbered file, so no case overwrites another's PNG.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Result<QRCode> code = QRCode::encode(c.text, QRErrorCorrectionLevel::M);
        ASSERT_TRUE(code.hasValue()) << code.error().localizedDescription();
        Bitmap image = code.value().bitmapOfSize(c.size);
        // The render must fill exactly the requested size, even when the size is not a multiple of
        // the module count, as with 129.
        ASSERT_EQ(image.width(), c.size);
        ASSERT_EQ(image.height(), c.size);
        EXPECT_EQ(readWithZbar(image, folder.path() / ("code" + std::to_string(index++) + ".png")), c.text);
    }
}

TEST(QRCodeTest, DrawingMapsModulesWithAQuietZone)
{
    QRCode code = QRCode::encode("http://m.qihuai.test/p?tgId=1").value();
    long modules = code.moduleCount();
    // A version v code has 17 + 4v modules per side; version 3, for example, gives 29.
    EXPECT_EQ(modules, 17 + 4 * code.version());
    // Finder pattern: the top-left module is dark, the one inside its ring light.
    EXPECT_TRUE(code.isDark(0, 0));
    EXPECT_FALSE(code.isDark(1, 1));
    // Coordinates outside the grid read as light.
    EXPECT_FALSE(code.isDark(-1, 0));

    // Three pixels per module with the default quiet zone of four modules.
    long size = 3 * (modules + 8);
    // Eight extra modules come from four of quiet zone on each side. At three pixels each, pixels
    // 0 to 11 are quiet zone and module (0,0) covers pixels 12 to 14; a 25-module code gives 99
    // pixels.
    Bitmap image = code.bitmapOfSize(size);
    EXPECT_EQ(image.pixelAt(0, 0), (Rgba { 255, 255, 255, 255 }));
    EXPECT_EQ(image.pixelAt(11, 11), (Rgba { 255, 255, 255, 255 })) << "still quiet zone";
    EXPECT_EQ(image.pixelAt(12, 12), (Rgba { 0, 0, 0, 255 })) << "first module";
    EXPECT_EQ(image.pixelAt(14, 14), (Rgba { 0, 0, 0, 255 }));
    // Pixel 15 falls in module (1,1), the light ring inside the finder pattern.
    EXPECT_EQ(image.pixelAt(15, 15), (Rgba { 255, 255, 255, 255 })) << "second ring is light";

    QRCode::RenderOptions options;
    options.quietZoneModules = 0;
    options.light = { 0, 0, 0, 0 };
    // With no quiet zone and one pixel per module, pixel (x,y) is module (x,y).
    Bitmap transparent = code.bitmapOfSize(modules, options);
    EXPECT_EQ(transparent.pixelAt(0, 0), (Rgba { 0, 0, 0, 255 }));
    EXPECT_EQ(transparent.pixelAt(1, 1).a, 0) << "light modules may be transparent";
    // A zero size gives an empty bitmap, not an error.
    EXPECT_TRUE(code.bitmapOfSize(0).isEmpty());
}

TEST(QRCodeTest, TextsWithoutACode)
{
    EXPECT_EQ(QRCode::encode("").error().code(), QRCodeErrorEmptyInput);
    // 2500 bytes exceed the largest byte-mode capacity at level M, but fit within the 2953 bytes
    // that version 40 holds at level L.
    EXPECT_EQ(QRCode::encode(std::string(2500, 'z'), QRErrorCorrectionLevel::M).error().code(),
        QRCodeErrorInputTooLong);
    EXPECT_TRUE(QRCode::encode(std::string(2500, 'z'), QRErrorCorrectionLevel::L).hasValue())
        << "the same text fits at the lowest level";
}

} // namespace
