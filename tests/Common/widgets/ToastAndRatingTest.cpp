/*
 * Tests the toast and the star rating view on the simulated phone. The toast tests step the
 * virtual clock with advance through the fade-in, the two-second stay and the fade-out, checking
 * alpha and whether the content view is still on the window. RatingTest creates a zero-sized
 * RatingView at (20, 200) and gives it the three star images and a recorder delegate. The view
 * takes its size from those images. shown() reads the five star image names in order, so each case
 * can compare what is drawn.
 */
#include "tests/Common/widgets/WidgetsPhone.h"

#include "Common/widgets/OMGToast.h"
#include "Common/widgets/RatingView.h"
#include "platform/foundation/UIDevice.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"

#include <limits>

using fieldlark::test::WidgetsTest;

namespace {

using ToastTest = WidgetsTest;

// Measures the text as the toast's expectations need it: bold 14-point font, at most 280 points
// wide, with no height limit. The content view is expected to be 12 points larger in each
// direction.
platform::CGSize toastTextSize(const std::string& text)
{
    return platform::NSStringDrawing::boundingRectWithSize(text, { 280, std::numeric_limits<platform::CGFloat>::max() },
        platform::NSStringDrawingUsesLineFragmentOrigin | platform::NSStringDrawingUsesFontLeading,
        { platform::UIFont::boldSystemFontOfSize(14), std::nullopt, std::nullopt })
        .size;
}

} // namespace

TEST_F(ToastTest, ItWrapsWithin280PointsFadesInStaysAndFadesOut)
{
    // Ninety W characters are too wide for 280 points, so the text wraps.
    const std::string text(90, 'W');
    std::weak_ptr<OMGToast> gone;
    std::shared_ptr<platform::UIButton> view;
    {
        const auto toast = OMGToast::showWithText(text);
        gone = toast;
        view = toast->contentView();
    }
    const auto textSize = toastTextSize(text);
    EXPECT_GT(textSize.height, 20) << "the text wraps";
    EXPECT_DOUBLE_EQ(view->frame().size.width, textSize.width + 12);
    EXPECT_DOUBLE_EQ(view->frame().size.height, textSize.height + 12);
    // The toast is centred on the 320 by 568 screen that the offset test also assumes.
    EXPECT_EQ(view->center(), (platform::CGPoint { 160, 284 }));
    EXPECT_EQ(view->superview(), window());

    const struct {
        double at;
        double alpha;
        bool onWindow;
    } steps[] = { { 0.3, 1, true }, { 1.99, 1, true }, { 2.01, 0, true }, { 2.29, 0, true }, { 2.31, 0, false } };
    double now = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        // The clock only moves forward, so each step advances by the difference from the previous
        // time.
        advance(step.at - now);
        now = step.at;
        EXPECT_EQ(view->alpha(), step.alpha);
        EXPECT_EQ(view->superview() != nullptr, step.onWindow);
    }
    EXPECT_TRUE(gone.expired()) << "the toast lets itself go once it has left";
}

TEST_F(ToastTest, TopAndBottomOffsetsPlaceItAcrossTheMiddle)
{
    // A top offset sets the top edge at 80. A bottom offset puts the bottom edge 60 points above
    // 568. Both toasts stay centred at x 160.
    const auto top = OMGToast::showWithTextTopOffset("已复制", 80);
    const auto bottom = OMGToast::showWithTextBottomOffset("已保存", 60);
    EXPECT_EQ(top->contentView()->frame().origin.y, 80);
    EXPECT_DOUBLE_EQ(platform::CGRectGetMidX(top->contentView()->frame()), 160);
    EXPECT_DOUBLE_EQ(platform::CGRectGetMaxY(bottom->contentView()->frame()), 568 - 60);
    EXPECT_DOUBLE_EQ(platform::CGRectGetMidX(bottom->contentView()->frame()), 160);
}

TEST_F(ToastTest, ATapOrTheDeviceTurningHidesItAtOnce)
{
    // Both a tap and an orientation change set alpha to 0 at once and take the view off the window
    // within 0.31 s. The timed fade two seconds later finds it already gone.
    const struct {
        const char* name;
        std::function<void(const std::shared_ptr<OMGToast>&)> act;
    } cases[] = {
        { "tap", [this](const std::shared_ptr<OMGToast>& toast) { EXPECT_TRUE(driver().tap(toast->contentView())); } },
        { "orientation",
            [](const std::shared_ptr<OMGToast>&) {
                // The test turns the device to landscape and back to portrait before it checks
                // anything.
                platform::UIDevice::currentDevice().setOrientationForTesting(
                    platform::UIDeviceOrientationLandscapeLeft);
                platform::UIDevice::currentDevice().setOrientationForTesting(platform::UIDeviceOrientationPortrait);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto toast = OMGToast::showWithText("稍候");
        advance(0.5);
        c.act(toast);
        EXPECT_EQ(toast->contentView()->alpha(), 0);
        advance(0.31);
        EXPECT_FALSE(toast->contentView()->superview());
        advance(2);
        EXPECT_FALSE(toast->contentView()->superview()) << "the timed fade finds it gone";
    }
}

namespace {

// Keeps every rating reported, so a test can compare the whole sequence.
class RatingRecorder : public RatingViewDelegate {
public:
    void ratingChanged(float rating) override { ratings.push_back(rating); }
    std::vector<float> ratings;
};

class RatingTest : public WidgetsTest {
protected:
    void SetUp() override
    {
        WidgetsTest::SetUp();
        // A zero size is given; setImagesDeselected sizes the view from the images.
        rating = RatingView::create({ 20, 200, 0, 0 });
        // The cell is the widest and tallest image: 22 by 20 points.
        rating->setImagesDeselected("star_empty", "star_half", "star_full", recorder);
        window()->addSubview(rating);
    }

    std::vector<std::string> shown() const
    {
        std::vector<std::string> names;
        for (const auto& star : { rating->s1(), rating->s2(), rating->s3(), rating->s4(), rating->s5() })
            names.push_back(star->image()->name());
        return names;
    }

    std::shared_ptr<RatingView> rating;
    std::shared_ptr<RatingRecorder> recorder = std::make_shared<RatingRecorder>();
};

} // namespace

TEST_F(RatingTest, FiveStarsAndTheirGapsFillTheView)
{
    // Five stars 22 points wide with four gaps of 5 make a width of 130. The fifth star starts at
    // 4 × (22 + 5) = 108.
    EXPECT_EQ(rating->frame(), (platform::CGRect { 20, 200, 5 * 22 + 4 * 5, 20 }));
    EXPECT_EQ(rating->s5()->frame(), (platform::CGRect { 4 * 27, 0, 22, 20 }));
    EXPECT_LE(platform::CGRectGetMaxX(rating->s5()->frame()), rating->bounds().size.width);
}

TEST_F(RatingTest, AGivenRatingShowsHalfStars)
{
    // A rating of 2.5 shows two full stars and a half star; 0.4 shows none; 5 shows all five full.
    // Every displayRating also reaches the delegate, and rating() returns the value unchanged.
    const struct {
        float rating;
        std::vector<std::string> stars;
    } cases[] = {
        { 2.5f, { "star_full", "star_full", "star_half", "star_empty", "star_empty" } },
        { 0.4f, { "star_empty", "star_empty", "star_empty", "star_empty", "star_empty" } },
        { 5, { "star_full", "star_full", "star_full", "star_full", "star_full" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rating);
        rating->displayRating(c.rating);
        EXPECT_EQ(shown(), c.stars);
        EXPECT_EQ(rating->rating(), c.rating);
    }
    EXPECT_EQ(recorder->ratings, (std::vector<float> { 2.5f, 0.4f, 5 }));
}

TEST_F(RatingTest, ADragAcrossRatesEachStarOnceAndNothingBeyond)
{
    // From the first star's left edge across all five and on past the view's right edge.
    ASSERT_TRUE(driver().drag({ 21, 210 }, { 20 + 200, 210 }, 40)) << driver().lastError();
    // A 40-step drag from x 21 to x 220 passes the view's right edge at 150. It reports each
    // rating from 1 to 5 once, in order.
    EXPECT_EQ(recorder->ratings, (std::vector<float> { 1, 2, 3, 4, 5 }));
    EXPECT_EQ(rating->rating(), 5);

    recorder->ratings.clear();
    // x 138 is 10 points into the fifth star, which is already the rating, so nothing is sent.
    ASSERT_TRUE(driver().tapAt({ 20 + 4 * 27 + 10, 210 }));
    EXPECT_TRUE(recorder->ratings.empty()) << "the star already shown sends nothing";
    // x 44 is 2 points into the gap after the first star, which spans x 20 to 42, so the rating is
    // 1.
    ASSERT_TRUE(driver().tapAt({ 20 + 22 + 2, 210 }));
    EXPECT_EQ(recorder->ratings, std::vector<float> { 1 }) << "the gap after a star counts for that star";
}

TEST_F(RatingTest, TheDelegateIsNotKeptAlive)
{
    // The weak pointer expires as soon as the test drops the recorder, so the view does not own
    // it. A tap still sets the rating.
    const std::weak_ptr<RatingRecorder> gone = recorder;
    recorder.reset();
    EXPECT_TRUE(gone.expired());
    ASSERT_TRUE(driver().tapAt({ 25, 210 }));
    EXPECT_EQ(rating->rating(), 1);
}
