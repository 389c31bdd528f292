// The KW library's banner on the main run loop's virtual clock: its opacity rules, its layout of
// image and text, and a presentation that fades in, waits, fades out and completes once.

#include "src/ZodoruzOpenApi_IOS/UINotifyView.h"

#include <gtest/gtest.h>

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "src/ZodoruzOpenApi_IOS/PerformBlockAfterDelay.h"

namespace {

using platform::RunLoop;

// A solid bitmap of the given size as an image; only its size matters to the banner's layout.
std::shared_ptr<const platform::UIImage> picture(long width, long height)
{
    return platform::UIImage::imageWithBitmap(platform::Bitmap(width, height, { 200, 0, 0, 255 }));
}

class UINotifyViewTest : public ::testing::Test {
protected:
    // The main run loop is reset on both sides so timers left by one test never fire in another.
    void SetUp() override { RunLoop::main().resetForTesting(); }
    void TearDown() override { RunLoop::main().resetForTesting(); }
};

TEST_F(UINotifyViewTest, ABannerStartsHiddenWithItsThreeSubviewsInOrder)
{
    auto banner = UINotifyView::initWithImage(picture(40, 30), std::string("设置成功"));
    EXPECT_EQ(banner->frame(), UINotifyView::defaultFrame());
    EXPECT_EQ(UINotifyView::defaultFrame(), platform::CGRectMake(0, 0, 280, 45));
    ASSERT_EQ(banner->subviews().size(), 3u);
    EXPECT_EQ(banner->subviews()[0], banner->backgroundView());
    EXPECT_EQ(banner->subviews()[1], banner->imageView());
    EXPECT_EQ(banner->subviews()[2], banner->textLabel());
    // A 40 by 30 picture is shown at 20 by 15.
    EXPECT_EQ(banner->imageView()->frame().size, platform::CGSizeMake(20, 15)) << "half the image's size";
    // A new banner is invisible: opacity 0 now, 0.75 as the value a presentation fades to, with
    // its background and text fully transparent.
    EXPECT_EQ(banner->currentOpacity(), 0);
    EXPECT_EQ(banner->destinationOpacity(), 0.75f);
    EXPECT_EQ(banner->roundness(), 10);
    EXPECT_EQ(banner->backgroundView()->layer().cornerRadius(), 10);
    EXPECT_EQ(banner->backgroundView()->layer().borderWidth(), 1);
    EXPECT_EQ(banner->backgroundView()->backgroundColor()->alpha(), 0);
    EXPECT_EQ(banner->textLabel()->alpha(), 0);
    EXPECT_FALSE(banner->isAnimating());
    // A new roundness reaches the background layer's corner radius at once.
    banner->setRoundness(4);
    EXPECT_EQ(banner->backgroundView()->layer().cornerRadius(), 4);
}

TEST_F(UINotifyViewTest, OpacityShowsImageAndTextWholeWhateverTheBackground)
{
    // Any positive opacity shows image and text at alpha 1 and passes the value only to the
    // background's alpha; zero or less hides all three.
    static const struct {
        const char* name;
        float opacity;
        double shown;
        double background;
    } cases[] = {
        { "barely there", 0.01f, 1, 0.01 },
        { "the banner's own", 0.75f, 1, 0.75 },
        { "zero hides", 0, 0, 0 },
        { "below zero hides", -0.5f, 0, 0 },
    };
    auto banner = UINotifyView::initWithImage(picture(40, 40), std::string("文字"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        banner->setCurrentOpacity(c.opacity);
        EXPECT_EQ(banner->currentOpacity(), c.opacity);
        EXPECT_EQ(banner->imageView()->alpha(), c.shown);
        EXPECT_EQ(banner->textLabel()->alpha(), c.shown);
        // Compared loosely because a float opacity such as 0.01f is not exactly the double 0.01.
        EXPECT_NEAR(banner->backgroundView()->backgroundColor()->alpha(), c.background, 1e-6);
    }
}

TEST_F(UINotifyViewTest, ImageAndTextAreCentredTogether)
{
    static const struct {
        const char* name;
        bool image;
        const char* text;
    } cases[] = {
        { "image and text", true, "网络有问题" },
        { "image alone", true, nullptr },
        { "text alone", false, "设置成功" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto banner = UINotifyView::initWithImage(c.image ? picture(40, 30) : nullptr,
            c.text ? std::optional<std::string>(c.text) : std::nullopt);
        const auto image = banner->imageView()->frame();
        const auto label = banner->textLabel()->frame();
        // In every case the label starts at the image view's right edge, even when one of the two
        // is empty.
        EXPECT_EQ(label.origin.x, image.origin.x + image.size.width) << "the text follows the image";
        EXPECT_EQ(label.size.height, 45);
        EXPECT_DOUBLE_EQ(image.origin.y, (45 - image.size.height) / 2);
        const double left = image.origin.x;
        const double right = label.origin.x + label.size.width;
        // 140 is half the default frame's 280 width, so the span from the image's left edge to the
        // text's right edge is centred.
        EXPECT_NEAR((left + right) / 2, 140, 1e-9) << "the pair sits in the middle";
        if (c.text)
            EXPECT_GT(label.size.width, 0);
        else
            EXPECT_EQ(label.size.width, 0);
    }
    // A new text lays the pair out again.
    auto banner = UINotifyView::initWithImage(picture(40, 30), std::string("短"));
    const double before = banner->imageView()->frame().origin.x;
    banner->setText(std::string("这是一段更长的文字"));
    // A longer text widens the pair, and keeping it centred moves the image left.
    EXPECT_LT(banner->imageView()->frame().origin.x, before);
    EXPECT_EQ(banner->textLabel()->text(), "这是一段更长的文字");
}

TEST_F(UINotifyViewTest, APresentationFadesInWaitsFadesOutAndCompletesOnce)
{
    auto host = platform::UIView::create(platform::CGRectMake(0, 0, 320, 568));
    auto banner = UINotifyView::initWithImage(picture(40, 40), std::string("设置成功"));
    int completions = 0;
    // With these arguments the clock traces the phases: by 0.6 s the fade-in is done and the pause
    // runs, by 1.55 s the fade-out has begun, and by 2.05 s it has ended and the completion has
    // run.
    banner->presentWithDuration(1, 0.5, host, [&] { ++completions; });
    EXPECT_TRUE(banner->isAnimating());
    EXPECT_FALSE(banner->superview()) << "the banner never adds itself";
    EXPECT_EQ(banner->currentOpacity(), 0.75f) << "the fade-in's end value is set at once";

    RunLoop::main().advance(0.6);
    EXPECT_EQ(banner->currentOpacity(), 0.75f) << "shown for the pause";
    RunLoop::main().advance(0.95); // 1.55 s: the pause is over, the fade-out runs
    EXPECT_EQ(banner->currentOpacity(), 0);
    EXPECT_TRUE(banner->isAnimating());
    EXPECT_EQ(completions, 0);
    RunLoop::main().advance(0.5);
    EXPECT_FALSE(banner->isAnimating());
    EXPECT_EQ(completions, 1);
    // Five more seconds show the completion never runs a second time.
    RunLoop::main().advance(5);
    EXPECT_EQ(completions, 1);
}

TEST_F(UINotifyViewTest, AnInterruptedFadeGoesNoFurtherAndStaysAnimating)
{
    auto banner = UINotifyView::initWithImage(picture(40, 40), std::string("设置成功"));
    int completions = 0;
    // A null host is accepted; the presentation still runs on the clock.
    banner->presentWithDuration(1, 0.5, nullptr, [&] { ++completions; });
    RunLoop::main().advance(0.2);
    // Removing every subview's animations at 0.2 s cuts the fade-in short, and the next phase
    // never starts: the banner stays animating and the completion never runs.
    for (const auto& subview : banner->subviews())
        subview->layer().removeAllAnimations();
    RunLoop::main().advance(5);
    EXPECT_TRUE(banner->isAnimating());
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(banner->currentOpacity(), 0.75f) << "no fade-out began";
}

TEST_F(UINotifyViewTest, ADelayedBlockRunsOnceAfterItsDelayAndKeepsItsTargetUntilThen)
{
    auto target = std::make_shared<int>(0);
    std::weak_ptr<int> weak = target;
    int runs = 0;
    // The call keeps the target alive until the block has run, then lets it go.
    PerformBlockAfterDelay::performBlock(
        target, [&] { ++runs; }, 1.0);
    target.reset();
    EXPECT_FALSE(weak.expired()) << "the pending call holds its target";
    // At 0.9 s the one-second delay has not passed; at 1.1 s the block has run once.
    RunLoop::main().advance(0.9);
    EXPECT_EQ(runs, 0);
    RunLoop::main().advance(0.2);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(weak.expired());
    RunLoop::main().advance(5);
    EXPECT_EQ(runs, 1);
}

} // namespace
