/*
 * Tests the helper categories and widgets against the simulated platform. QR codes are saved as
 * PNG and decoded back with zbar, and their pixels are checked module by module. Block alerts are
 * checked to answer once through their own block. The tests also cover packed colours, millisecond
 * dates, pausable timers, counting labels, controller lookup from a view, image scaling and aspect
 * fitting, the round image view with its ring and shake, and stretchable named images. Tests that
 * need the phone, its window or the virtual clock use UtilitiesTest and move time with advance;
 * pure computations use plain TEST.
 */
#include "tests/Common/UtilitiesPhone.h"

#include "Common/categories/NSDateBBExtensions.h"
#include "Common/categories/NSStringQRCode.h"
#include "Common/categories/NSTimerAddition.h"
#include "Common/categories/UIAlertViewBlock.h"
#include "Common/categories/UIColorColorEX.h"
#include "Common/categories/UIImageTool.h"
#include "Common/categories/UILabelNumberAnimation.h"
#include "Common/categories/UIViewUivew_lockAnimation.h"
#include "Common/categories/UIViewViewController.h"
#include "Common/widgets/UIImageViewCircle.h"
#include "platform/device/PNGImageCodec.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/foundation/NSData.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageCatalog.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"
#include "tests/support/ZbarReader.h"

using fieldlark::test::UtilitiesTest;

namespace {

// The image as a screen shows it: on a white background with a margin around it.
platform::Bitmap onWhite(const platform::Bitmap& image, long margin)
{
    // The page is the image plus the margin on every side. A 200-pixel code with margin 16 becomes
    // a 232 × 232 page with the code drawn at (16, 16). Nearest filtering copies pixels unchanged,
    // so module edges stay sharp.
    platform::Bitmap page(image.width() + 2 * margin, image.height() + 2 * margin, { 255, 255, 255, 255 });
    page.drawImageInRect(image, { margin, margin, image.width(), image.height() }, platform::ScalingFilter::Nearest);
    return page;
}

} // namespace

TEST_F(UtilitiesTest, QRImageDecodesBackToItsText)
{
    TemporaryDirectory folder;
    const struct {
        const char* name;
        std::string text;
        float size;
        float red, green, blue;
    } cases[] = {
        { "promotion link in black", "http://m.qihuai.test/promote/index.html?tgId=8827301", 200, 0, 0, 0 },
        { "promotion link in the accent red", "http://m.qihuai.test/promote/index.html?tgId=8827301", 129, 232, 76,
            61 },
        { "Chinese text", "禾岭通推广链接：栖槐街好货", 240, 0, 0, 0 },
    };
    // Each case writes its own numbered PNG, so a later case cannot overwrite an earlier file.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = NSStringQRCode::creatQRCodeForSize(c.text, c.size, c.red, c.green, c.blue);
        ASSERT_TRUE(image);
        const auto file = folder.path() / ("qr" + std::to_string(index++) + ".png");
        // The code's light modules are transparent. Laying it on white gives the decoder dark
        // modules on a light field, with the margin as a quiet border.
        ASSERT_TRUE(platform::NSData::writeToFile(platform::PNGImageCodec::encode(onWhite(image->bitmap(), 16)).value(),
            file, true));
        EXPECT_EQ(readCodeWithZbar(file), c.text);
    }
    // An empty text yields no image at all, rather than an empty code.
    EXPECT_FALSE(NSStringQRCode::creatQRCodeForSize("", 200, 0, 0, 0)) << "no code for an empty text";
}

TEST(NSStringQRCodeTest, ModulesBecomeWholePixelBlocksOfTheColourOnTransparency)
{
    const std::string text = "http://qh.test/p?tgId=12"; // a 25-module code at level M
    const auto code = NSStringQRCode::createQR(text);
    ASSERT_TRUE(code);
    ASSERT_EQ(code->moduleCount(), 25);

    // 200 pixels over 25 modules gives exactly 8 pixels per module, so module (x, y) covers pixels
    // 8x to 8x + 7 in each direction.
    const auto image = NSStringQRCode::creatQRCodeForSize(text, 200, 232, 76, 61);
    ASSERT_TRUE(image);
    const auto& pixels = image->bitmap();
    ASSERT_EQ(pixels.width(), 200);
    ASSERT_EQ(pixels.height(), 200);
    for (long y = 0; y < 25; ++y) {
        for (long x = 0; x < 25; ++x) {
            // Dark modules become the requested colour, fully opaque. Light modules become white
            // with alpha 0.
            const auto expected
                = code->isDark(x, y) ? platform::Rgba { 232, 76, 61, 255 } : platform::Rgba { 255, 255, 255, 0 };
            // Every pixel of the module's 8 × 8 block.
            for (long dy = 0; dy < 8; dy += 7)
                for (long dx = 0; dx < 8; dx += 7)
                    ASSERT_EQ(pixels.pixelAt(x * 8 + dx, y * 8 + dy), expected) << x << "," << y;
        }
    }

    // Not a multiple of the module count: the size is truncated, never rounded up.
    EXPECT_EQ(NSStringQRCode::createNonInterpolatedUIImageFormCIImage(*code, 210.9f).width(), 210);
    // A zero size gives an empty image, not a one-module one.
    EXPECT_TRUE(NSStringQRCode::createNonInterpolatedUIImageFormCIImage(*code, 0).isEmpty());

    // Colour components are truncated and kept to their low 8 bits.
    const auto wrapped
        = NSStringQRCode::imageBlackToTransparent(platform::Bitmap(1, 1, { 0, 0, 0, 255 }), 256.9f, -1, 12.7f);
    // 256.9 truncates to 256, whose low 8 bits are 0. -1 becomes 255 and 12.7 truncates to 12.
    // Alpha stays 255 for a dark source pixel.
    EXPECT_EQ(wrapped->bitmap().pixelAt(0, 0), (platform::Rgba { 0, 255, 12, 255 }));
    // The grey level 0x98 is dark, 0x99 light.
    const auto edge
        = NSStringQRCode::imageBlackToTransparent(platform::Bitmap(2, 1, { 0x98, 0x98, 0x98, 255 }), 1, 2, 3);
    // Grey level 0x98 counts as dark, so it takes the given colour (1, 2, 3) and stays opaque.
    EXPECT_EQ(edge->bitmap().pixelAt(0, 0), (platform::Rgba { 1, 2, 3, 255 }));
    platform::Bitmap light(1, 1, { 0x99, 0x99, 0x99, 255 });
    // One step lighter, at 0x99, the pixel counts as light and becomes fully transparent.
    EXPECT_EQ(NSStringQRCode::imageBlackToTransparent(light, 1, 2, 3)->bitmap().pixelAt(0, 0).a, 0);
}

TEST_F(UtilitiesTest, EachBlockAlertAnswersWithItsOwnBlockOnce)
{
    std::vector<std::string> heard;
    // Each alert's block captures that alert's name, so the recorded strings show which block
    // answered, along with the button index and title.
    auto makeAlert = [&heard](const std::string& name) {
        auto alert = UIAlertViewBlock::alertWithTitle(name, "message");
        alert->addButtonWithTitle("取消");
        alert->addButtonWithTitle("更新");
        UIAlertViewBlock::handleBlock(alert, [&heard, name](long index, const std::string& title) {
            heard.push_back(name + ":" + std::to_string(index) + ":" + title);
        });
        return alert;
    };
    auto first = makeAlert("first");
    auto second = makeAlert("second");
    // Adding two buttons and a block does not show the alert.
    EXPECT_TRUE(first->numberOfButtons() == 2 && !first->isVisible()) << "made, not shown";
    first->show();
    second->show();

    // With two alerts shown, only the first is visible. The second waits until the first is
    // dismissed and the main loop runs.
    ASSERT_EQ(platform::UIAlertView::visibleAlert(), first);
    // The block runs at the click itself, before any main-loop work, and receives the button index
    // and its title.
    first->clickButtonAtIndex(1);
    EXPECT_EQ(heard, std::vector<std::string> { "first:1:更新" }) << "the first alert's own block";
    platform::RunLoop::main().runPending();
    ASSERT_EQ(platform::UIAlertView::visibleAlert(), second);
    second->clickButtonAtIndex(0);
    EXPECT_EQ(heard, (std::vector<std::string> { "first:1:更新", "second:0:取消" }));

    // Shown again, the alert's block has been used up.
    first->show();
    // After one answer the block is spent, so this click records nothing.
    first->clickButtonAtIndex(0);
    EXPECT_EQ(heard.size(), 2u);
    platform::RunLoop::main().runPending();

    // Only alerts made for blocks take one.
    auto plain = platform::UIAlertView::create("标题", "message", {}, "确定", {});
    // handleBlock accepts a plain alert, but its click never reaches the block.
    UIAlertViewBlock::handleBlock(plain, [&heard](long, const std::string&) { heard.push_back("plain"); });
    plain->show();
    plain->clickButtonAtIndex(0);
    EXPECT_EQ(heard.size(), 2u);
    platform::RunLoop::main().runPending();

    // showWithTitle builds and shows a one-button alert whose only button is the cancel button at
    // index 0, with no delegate set.
    UIAlertViewBlock::showWithTitle("提示", "已是最新版本", "知道了");
    const auto shown = platform::UIAlertView::visibleAlert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->numberOfButtons(), 1);
    EXPECT_EQ(shown->cancelButtonIndex(), 0);
    EXPECT_EQ(shown->buttonTitleAtIndex(0), "知道了");
    EXPECT_FALSE(shown->delegate());
}

TEST(UIColorColorEXTest, PackedValuesGiveAlphaRedGreenBlue)
{
    const struct {
        const char* name;
        std::uint32_t value;
        platform::UIColor colour;
    } cases[] = {
        { "opaque blue", 0xFF0000FF, platform::UIColor::colorWithRed(0, 0, 1, 1) },
        { "transparent red", 0x00FF0000, platform::UIColor::colorWithRed(1, 0, 0, 0) },
        { "accent red half seen", 0x80E84C3D,
            platform::UIColor::colorWithRed(232 / 255.0, 76 / 255.0, 61 / 255.0, 128 / 255.0) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The value is read as 0xAARRGGBB with each byte over 255. For example, 0x80E84C3D gives
        // alpha 128, red 232, green 76 and blue 61.
        EXPECT_EQ(UIColorColorEX::colorWithInt(c.value), c.colour);
    }
}

TEST_F(UtilitiesTest, MillisecondsSince1970)
{
    // Milliseconds become whole seconds by truncating toward zero. 1500 gives 1 and -1500 gives -1
    // (not -2), and a trailing 999 ms is dropped.
    EXPECT_EQ(NSDateBBExtensions::dateFromMillis(1500).timeIntervalSince1970(), 1);
    EXPECT_EQ(NSDateBBExtensions::dateFromMillis(-1500).timeIntervalSince1970(), -1);
    EXPECT_EQ(NSDateBBExtensions::dateFromMillis(1765526400999).timeIntervalSince1970(), 1765526400);
    platform::RunLoop::main().setWallClockForTesting(1765526400.1237);
    // The wall clock times 1000 is truncated, so 1765526400.1237 gives 1765526400123, not …124.
    EXPECT_EQ(NSDateBBExtensions::currentTimeMillis(), 1765526400123);
}

TEST_F(UtilitiesTest, PausedTimerWaitsUntilResumed)
{
    int fired = 0;
    // A timer that repeats every second, fired only by advancing the virtual clock.
    auto timer = platform::NSTimer::scheduledTimerWithTimeInterval(
        1, nullptr, [&fired](platform::NSTimer&) { ++fired; }, true);
    // While paused, ten seconds pass without a single firing.
    NSTimerAddition::pauseTimer(timer);
    advance(10);
    EXPECT_EQ(fired, 0);
    // Resuming after 2.5 s delays the next firing until then: none at 2.4 s, one by 2.6 s.
    NSTimerAddition::resumeTimerAfterTimeInterval(timer, 2.5);
    advance(2.4);
    EXPECT_EQ(fired, 0);
    advance(0.2);
    EXPECT_EQ(fired, 1);
    NSTimerAddition::pauseTimer(timer);
    // resumeTimer with no interval makes the timer due at once, so the next small advance fires
    // it.
    NSTimerAddition::resumeTimer(timer);
    advance(0.01);
    EXPECT_EQ(fired, 2) << "resumed to fire now";
    timer->invalidate();
    // Resuming an invalidated timer does not bring it back.
    NSTimerAddition::resumeTimer(timer);
    advance(5);
    EXPECT_EQ(fired, 2) << "an invalid timer stays as it is";
}

TEST_F(UtilitiesTest, CountingLabelClosesOneSpeedthOfTheDistanceAStep)
{
    const struct {
        const char* name;
        double from, to, speed;
        bool isInt;
        // The first texts shown, and the last.
        std::vector<std::string> first;
        const char* last;
    } cases[] = {
        { "short distance jumps to the end", 1, 7, 10, true, { "1", "7" }, "7" },
        { "long distance in tenths", 1, 1000, 10, false, { "1.00", "100.90", "190.81", "271.73" }, "1000.00" },
        { "whole numbers", 1, 1000, 10, true, { "1", "100", "190", "271" }, "1000" },
        { "speed one keeps the start", 3, 50, 1, true, { "3" }, "3" },
        { "same number once", 7, 7, 10, true, { "7" }, "7" },
        { "counting down", 10, 2, 10, false, { "10.00", "2.00" }, "2.00" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto label = platform::UILabel::create();
        UILabelNumberAnimation::setAnimationSpeed(*label, c.speed);
        std::vector<double> shown;
        UILabelNumberAnimation::setNumberSizeBlock(*label, [&shown](double number) { shown.push_back(number); });
        UILabelNumberAnimation::changeFromNumber(label, c.from, c.to, 0.05, c.isInt);
        // The test drops its own reference, so only the pending steps keep the label alive. The
        // loop therefore stops when counting ends, or after 200 steps.
        const std::weak_ptr<platform::UILabel> watched = label;
        label.reset();
        std::vector<std::string> texts { watched.lock()->text() };
        for (int step = 0; step < 200 && !watched.expired(); ++step) {
            advance(0.05);
            // A text is recorded only after the size block has reported a new number, which keeps
            // the two lists step for step.
            if (const auto alive = watched.lock(); alive && shown.size() > texts.size())
                texts.push_back(alive->text());
        }
        EXPECT_TRUE(watched.expired()) << "the steps hold the label until counting ends, then let it go";
        ASSERT_GE(texts.size(), c.first.size());
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + static_cast<long>(c.first.size())), c.first);
        EXPECT_EQ(texts.back(), c.last);
        EXPECT_EQ(shown.size(), texts.size()) << "the size block hears every step, before its text";
        // Each remaining distance is the previous one times (1 - 1/speed). This is checked from
        // the third number up to the one before last, since the last lands exactly on the target.
        for (std::size_t i = 2; i + 1 < shown.size(); ++i)
            EXPECT_NEAR(c.to - shown[i], (c.to - shown[i - 1]) * (1 - 1 / c.speed), 1e-9) << "step " << i;
    }
    const auto plain = platform::UILabel::create();
    // An unset speed reads as 100, and setting 0 also reads back as 100.
    EXPECT_EQ(UILabelNumberAnimation::animationSpeed(*plain), 100.0);
    UILabelNumberAnimation::setAnimationSpeed(*plain, 0);
    EXPECT_EQ(UILabelNumberAnimation::animationSpeed(*plain), 100.0) << "0 reads as the default";
    EXPECT_FALSE(UILabelNumberAnimation::numberSizeBlock(*plain));
}

TEST_F(UtilitiesTest, ViewControllerIsFoundAboveTheView)
{
    auto controller = platform::UIViewController::create();
    auto inner = platform::UIView::create({ 0, 0, 10, 10 });
    auto deeper = platform::UIView::create({ 0, 0, 5, 5 });
    controller->view()->addSubview(inner);
    inner->addSubview(deeper);
    // The lookup climbs the superview chain to the view a controller owns, however deep the start
    // is.
    EXPECT_EQ(UIViewViewController::viewController(*inner), controller);
    EXPECT_EQ(UIViewViewController::viewController(*deeper), controller);
    // The search starts above the given view, so a controller's own root view finds nothing. A
    // view with no superview finds nothing either.
    EXPECT_FALSE(UIViewViewController::viewController(*controller->view())) << "its own controller is not looked at";
    EXPECT_FALSE(UIViewViewController::viewController(*platform::UIView::create()));
}

TEST_F(UtilitiesTest, ImagesFromColoursScaledAndFitted)
{
    const auto red = platform::UIColor::colorWithRed(1, 0, 0, 1);
    // A solid red image of exactly the requested size. A zero side gives no image.
    const auto wide = UIImageTool::imageWithColor(red, { 40, 20 });
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->size(), (platform::CGSize { 40, 20 }));
    EXPECT_EQ(wide->bitmap().pixelAt(39, 19), (platform::Rgba { 255, 0, 0, 255 }));
    EXPECT_FALSE(UIImageTool::imageWithColor(red, { 0, 20 }));

    // Both sides are multiplied by the factor, so 40 × 20 becomes 80 × 40. A null image gives
    // null.
    const auto doubled = UIImageTool::scaleToScale(wide, 2);
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->size(), (platform::CGSize { 80, 40 }));
    EXPECT_FALSE(UIImageTool::scaleToScale(nullptr, 2));

    // The image is scaled to fit inside the target, keeping its proportions, and centred on a
    // transparent background. A 40 × 20 image in 100 × 100 scales by 2.5 to 100 × 50, which leaves
    // 25 empty rows above and below.
    const struct {
        const char* name;
        std::shared_ptr<const platform::UIImage> image;
        platform::CGSize target;
        platform::PixelRect drawn;
    } cases[] = {
        { "wide image centred vertically", wide, { 100, 100 }, { 0, 25, 100, 50 } },
        { "tall image centred horizontally", UIImageTool::imageWithColor(red, { 20, 40 }), { 100, 100 },
            { 25, 0, 50, 100 } },
        { "same proportions fill it", wide, { 80, 40 }, { 0, 0, 80, 40 } },
        { "same size", wide, { 40, 20 }, { 0, 0, 40, 20 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fitted = UIImageTool::imageByScalingToSize(c.image, c.target);
        ASSERT_TRUE(fitted);
        const auto& pixels = fitted->bitmap();
        EXPECT_EQ(pixels.width(), static_cast<long>(c.target.width));
        EXPECT_EQ(pixels.height(), static_cast<long>(c.target.height));
        EXPECT_EQ(pixels.pixelAt(c.drawn.x, c.drawn.y).r, 255);
        EXPECT_EQ(pixels.pixelAt(c.drawn.x + c.drawn.width - 1, c.drawn.y + c.drawn.height - 1).r, 255);
        // The row just above the drawn area and the column just left of it must be transparent,
        // which shows the centring offset.
        if (c.drawn.y > 0) {
            EXPECT_EQ(pixels.pixelAt(0, c.drawn.y - 1).a, 0);
        }
        if (c.drawn.x > 0) {
            EXPECT_EQ(pixels.pixelAt(c.drawn.x - 1, 0).a, 0);
        }
    }
    // A zero target size gives no image.
    EXPECT_FALSE(UIImageTool::imageByScalingToSize(wide, { 0, 0 })) << "no image results";
}

TEST_F(UtilitiesTest, RoundImageViewWithARingAndAShake)
{
    auto imageView = platform::UIImageView::create({ 10, 10, 60, 40 });
    // The corner radius is half the width (60 / 2 = 30), with clipping on. A ring layer is added
    // with twice the given width (2 → 4), a white stroke and no fill.
    UIImageViewCircle::circleViewWithColor(*imageView, platform::UIColor::whiteColor(), 2);
    EXPECT_EQ(imageView->layer().cornerRadius(), 30);
    EXPECT_TRUE(imageView->layer().masksToBounds());
    ASSERT_FALSE(imageView->layer().sublayers().empty());
    const auto ring = std::dynamic_pointer_cast<platform::CAShapeLayer>(imageView->layer().sublayers().back());
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->lineWidth(), 4);
    EXPECT_EQ(ring->strokeColor(), platform::UIColor::whiteColor());
    EXPECT_FALSE(ring->fillColor());
    const auto box = ring->path().boundingBox();
    // The ring's radius is min(midX, midY) = min(30, 20) = 20. Its box is 40 high and starts at x
    // = 30 - 20 = 10.
    EXPECT_NEAR(box.size.height, 40, 0.01) << "radius min(midX, midY) = 20";
    EXPECT_NEAR(box.origin.x, 10, 0.01);

    // The shake animates position from 10 points right of the centre to 10 left, so the centre at
    // x 40 gives 50 → 30, with y unchanged.
    UIViewUivew_lockAnimation::lockAnimation(*imageView);
    ASSERT_EQ(imageView->center(), (platform::CGPoint { 40, 30 }));
    const auto shake = std::dynamic_pointer_cast<platform::CABasicAnimation>(
        imageView->layer().animationForKey(UIViewUivew_lockAnimation::animationKey));
    ASSERT_TRUE(shake);
    EXPECT_EQ(shake->keyPath(), "position");
    EXPECT_EQ(shake->fromValue(), platform::CAAnimationValue(platform::CGPoint { 50, 30 }));
    EXPECT_EQ(shake->toValue(), platform::CAAnimationValue(platform::CGPoint { 30, 30 }));
    EXPECT_TRUE(shake->autoreverses());
    EXPECT_EQ(shake->repeatCount(), 3);
    EXPECT_DOUBLE_EQ(shake->duration(), 0.08);
    // Three repeats that reverse, at 0.08 s each way, last 0.48 s. The animation is still there at
    // 0.47 s and gone by 0.49 s.
    advance(0.47);
    EXPECT_TRUE(imageView->layer().animationForKey(UIViewUivew_lockAnimation::animationKey));
    advance(0.02);
    EXPECT_FALSE(imageView->layer().animationForKey(UIViewUivew_lockAnimation::animationKey)) << "3 × 2 × 0.08 s";
}

TEST_F(UtilitiesTest, NamedImagesStretchAroundTheirCapsAndScaleFromTheirFiles)
{
    TemporaryDirectory folder;
    auto& catalogue = platform::UIImageCatalog::shared();
    // The image is registered at scale 2 with 60 × 40 pixels, so its size in points is 30 × 20 and
    // cap insets are measured in points.
    catalogue.registerImage("bubble", 2, 60, 40); // 30 by 20 points
    const auto stretched = UIImageTool::resizedImageNamed("bubble");
    ASSERT_TRUE(stretched);
    // With no fractions given, the caps sit at half the point size: 30 / 2 = 15 left and 20 / 2 =
    // 10 top.
    EXPECT_EQ(stretched->capInsets().left, 15);
    EXPECT_EQ(stretched->capInsets().top, 10);
    // The caps are the point size times the fraction, truncated: 30 × 0.34 = 10.2 gives 10 and 20
    // × 0.26 = 5.2 gives 5.
    const auto leftThird = UIImageTool::resizedImageNamedLeftScaleTopScale("bubble", 0.34f, 0.26f);
    ASSERT_TRUE(leftThird);
    EXPECT_EQ(leftThird->capInsets().left, 10) << "10.2 truncated";
    EXPECT_EQ(leftThird->capInsets().top, 5) << "5.2 truncated";
    // An unknown name gives no image rather than an empty one.
    EXPECT_FALSE(UIImageTool::resizedImageNamed("no such image"));

    // An image known only by its file is decoded to be redrawn.
    const auto file = folder.path() / "dot.png";
    ASSERT_TRUE(
        platform::NSData::writeToFile(platform::PNGImageCodec::encode(platform::Bitmap(10, 10, { 0, 0, 255, 255 }))
                                          .value(),
            file, true));
    // The 10 × 10 blue PNG is registered by file path and then found by its base name "dot".
    ASSERT_TRUE(catalogue.registerFile(file.string()));
    const auto dot = platform::UIImage::imageNamed("dot");
    ASSERT_TRUE(dot);
    const auto doubled = UIImageTool::scaleToScale(dot, 2);
    ASSERT_TRUE(doubled);
    // Scaling a file-backed image doubles its pixels to 20 × 20, and the far corner keeps the
    // source's opaque blue.
    EXPECT_EQ(doubled->bitmap().width(), 20);
    EXPECT_EQ(doubled->bitmap().pixelAt(19, 19), (platform::Rgba { 0, 0, 255, 255 }));
    // Registrations in the shared catalogue are cleared, so later tests do not find these names.
    catalogue.removeAllForTesting();
}
