/*
 * Tests CustomAlertView::showAlertMessage, which puts a label on the window as a fading notice.
 * The helpers collect the window's UILabel subviews and record the flag each completion receives.
 * The tests move the clock with advance and read the model alpha, the layer's presentation opacity
 * and the superview. Together these follow the sequence: a 0.4 s fade in to 0.8, a 1.0 s hold, a
 * 0.5 s fade out, then removal and completion(true). Further tests cover sizing and centring,
 * overlapping notices, interrupted animations, a null completion and a missing window.
 */
#include "tests/Common/UtilitiesPhone.h"

#include <limits>

#include "Common/CFunction.h"
#include "Common/widgets/CustomAlertView.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

using fieldlark::test::UtilitiesTest;

namespace {

class FadingNoticeTest : public UtilitiesTest {
protected:
    // The notices on the window, in the order they were added.
    std::vector<std::shared_ptr<platform::UILabel>> notices() const
    {
        std::vector<std::shared_ptr<platform::UILabel>> labels;
        // Only UILabel subviews count, so other views on the window are ignored; subview order
        // puts the newest notice last.
        for (const auto& view : delegate->window->subviews()) {
            if (auto label = std::dynamic_pointer_cast<platform::UILabel>(view))
                labels.push_back(label);
        }
        return labels;
    }

    std::shared_ptr<platform::UILabel> show(const std::string& message)
    {
        CustomAlertView::showAlertMessage(message, [this](bool finished) { completions.push_back(finished); });
        const auto shown = notices();
        // The newest label is taken to be the one just shown; nullptr if nothing was added.
        return shown.empty() ? nullptr : shown.back();
    }

    std::vector<bool> completions;
};

// Measures in the notice's bold 15-point font with width capped at 280 and unbounded height; a
// notice is this width plus 20.
platform::CGFloat measuredWidth(const std::string& message)
{
    return CFunction::getTextSize(message, platform::UIFont::boldSystemFontOfSize(15),
        { 280, std::numeric_limits<platform::CGFloat>::max() })
        .width;
}

} // namespace

TEST_F(FadingNoticeTest, ADarkRoundedBoxCentredOnTheWindow)
{
    const struct {
        const char* name;
        std::string message;
        platform::CGFloat width;
    } cases[] = {
        { "short message", "已复制", measuredWidth("已复制") + 20 },
        // Measured within 280 points, the widest line stays under it.
        { "message wider than 280 points", std::string(60, 'W'), measuredWidth(std::string(60, 'W')) + 20 },
        { "empty message", "", 20 },
    };
    const auto bounds = delegate->window->bounds();
    // An empty message gets width 0 + 20 = 20 and height 40 like any other, centred on the
    // window's bounds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto label = show(c.message);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), c.message);
        EXPECT_DOUBLE_EQ(label->frame().size.width, c.width);
        EXPECT_EQ(label->frame().size.height, 40);
        EXPECT_EQ(label->center(), (platform::CGPoint { bounds.size.width / 2, bounds.size.height / 2 }));
        EXPECT_EQ(label->font(), platform::UIFont::boldSystemFontOfSize(15));
        EXPECT_EQ(label->textColor(), platform::UIColor::whiteColor());
        EXPECT_EQ(label->backgroundColor(), platform::UIColor::blackColor());
        EXPECT_EQ(label->textAlignment(), platform::NSTextAlignmentCenter);
        EXPECT_EQ(label->layer().cornerRadius(), 10);
        EXPECT_TRUE(label->clipsToBounds());
        EXPECT_EQ(label->numberOfLines(), 1);
        EXPECT_EQ(delegate->window->subviews().back(), label) << "on top of the window";
    }
    // Confirms the rows test what their names say: the short text is under the cap, and the 60-W
    // text measures between 270 and 280, so the cap, not the text length, bounds it.
    EXPECT_LT(measuredWidth("已复制"), 280);
    EXPECT_GT(measuredWidth(std::string(60, 'W')), 270);
    EXPECT_LE(measuredWidth(std::string(60, 'W')), 280);
    // All three notices have finished within 2 s, and each completion got true.
    advance(2);
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(completions, (std::vector<bool> { true, true, true }));
}

TEST_F(FadingNoticeTest, FadesInHoldsFadesOutThenLeavesAndReportsDone)
{
    const auto label = show("保存成功");
    ASSERT_TRUE(label);
    // Right after showing, the model alpha already reads the fade-in's target 0.8 while an
    // animation is attached to the layer.
    EXPECT_FLOAT_EQ(static_cast<float>(label->alpha()), 0.8f) << "fading in towards 0.8";
    EXPECT_TRUE(label->layer().animationKeys().size() > 0);

    advance(0.39);
    // At 0.39 s the fade-in is still running; by 0.41 s the fade-out has been scheduled and the
    // model alpha has jumped to its target 0.
    EXPECT_EQ(label->alpha(), static_cast<platform::CGFloat>(0.8f));
    advance(0.02);
    EXPECT_EQ(label->alpha(), 0) << "fading out after the fade-in";
    EXPECT_EQ(label->superview(), delegate->window);

    advance(1.4); // 1.81 s in: held 1.0 s, 0.4 s into the 0.5 s fade-out
    EXPECT_EQ(label->superview(), delegate->window);
    EXPECT_TRUE(completions.empty());

    advance(0.1); // 1.91 s in
    // Removal and completion(true) come only after 0.4 + 1.0 + 0.5 = 1.9 s; at 1.81 s the notice
    // was still there.
    EXPECT_FALSE(label->superview());
    EXPECT_EQ(completions, std::vector<bool> { true });
}

TEST_F(FadingNoticeTest, NoticesShownTogetherRunTheirOwnSequences)
{
    const auto first = show("第一条");
    advance(1);
    const auto second = show("第二条");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(notices().size(), 2u);
    // The second notice starts at 1 s. At 2 s the first has ended (at 1.9 s) and the second stays
    // until 2.9 s; by 3 s both completions have fired.
    advance(1);
    EXPECT_EQ(notices(), std::vector<std::shared_ptr<platform::UILabel>> { second });
    advance(1);
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(completions, (std::vector<bool> { true, true }));
}

TEST_F(FadingNoticeTest, AnInterruptedFadeLeavesTheNoticeWhereItIsAndTellsNobody)
{
    const struct {
        const char* name;
        double after;
        std::function<void(platform::UILabel&)> interrupt;
        float opacityLeft;
    } cases[] = {
        { "another fade during the fade-in", 0.2,
            [](platform::UILabel& label) {
                platform::UIView::animateWithDuration(0.1, [&label] { label.setAlpha(0.5); });
            },
            0.5f },
        { "animations removed while it holds", 0.9,
            [](platform::UILabel& label) { label.layer().removeAllAnimations(); }, 0.0f },
        { "animations removed during the fade-out", 1.7,
            [](platform::UILabel& label) { label.layer().removeAllAnimations(); }, 0.0f },
    };
    // A competing fade at 0.2 s leaves its own 0.5. Removing animations at 0.9 s or 1.7 s leaves
    // the model alpha at 0, which it took when the fade-out was scheduled at 0.4 s. In every row
    // the label stays and no completion runs, even with 3 s more on the clock.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        completions.clear();
        const auto label = show("已复制");
        ASSERT_TRUE(label);
        advance(c.after);
        c.interrupt(*label);
        advance(3);
        EXPECT_EQ(label->superview(), delegate->window) << "the label stays on the window";
        EXPECT_FLOAT_EQ(static_cast<float>(label->alpha()), c.opacityLeft);
        EXPECT_TRUE(completions.empty()) << "the completion is not called";
        // Removed by hand so the next row's show() finds only its own label.
        label->removeFromSuperview();
    }
}

TEST_F(FadingNoticeTest, ShowsAsItFadesWhileTheModelOpacityHasMovedOn)
{
    // The model opacity jumps to the end of each fade at once; what the screen shows follows the
    // clock: faded in after 0.4 s, held at 0.8 until 1.4 s, gone by 1.9 s.
    const auto label = show("复制成功");
    ASSERT_TRUE(label);
    const struct {
        double at;
        float shown;
    } moments[] = { { 0.0, 0.0f }, { 0.2, 0.4f }, { 0.5, 0.8f }, { 1.3, 0.8f }, { 1.65, 0.4f } };
    double now = 0;
    for (const auto& m : moments) {
        SCOPED_TRACE(m.at);
        advance(m.at - now);
        now = m.at;
        EXPECT_NEAR(label->layer().presentationOpacity(), m.shown, 0.02);
        EXPECT_EQ(label->superview(), delegate->window);
    }
    // 1.95 s in, past the 1.9 s end, the notice is removed and completed.
    advance(0.3);
    EXPECT_FALSE(label->superview());
    EXPECT_EQ(completions, std::vector<bool> { true });
}

TEST_F(FadingNoticeTest, WithoutACompletionOrAWindow)
{
    // A null completion is accepted, and the notice still leaves when its fade ends.
    CustomAlertView::showAlertMessage("已复制", nullptr);
    ASSERT_EQ(notices().size(), 1u);
    advance(2);
    EXPECT_TRUE(notices().empty()) << "a notice without a completion still leaves when its fade ends";

    // With no window no notice is shown: the completion gets false, and only on the next run-loop
    // turn.
    delegate->window.reset();
    CustomAlertView::showAlertMessage("没有窗口", [this](bool finished) { completions.push_back(finished); });
    EXPECT_TRUE(completions.empty()) << "told on the next turn, not inside the call";
    platform::RunLoop::main().runPending();
    EXPECT_EQ(completions, std::vector<bool> { false });
}
