/*
 * Checks BadgeView's layout. A badge is created hidden as a 16-point red circle at the given
 * origin, whatever size is passed, with a centred white 12-point label. setBadgeNumber hides it
 * for "0" and shows it otherwise, widening it for text of two or more characters. Expected widths
 * come from CFunction::getTextSize with the same font, so they follow whatever the platform
 * measures.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Common/CFunction.h"
#include "Common/widgets/BadgeView.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

namespace {

class BadgeViewTest : public ::testing::Test {
protected:
    void SetUp() override { platform::RunLoop::main().resetForTesting(); }
    void TearDown() override { platform::RunLoop::main().resetForTesting(); }
};

// Width of text in the label's 12-point font on one 12-point line with unbounded width; a widened
// badge is this plus 3 points on each side.
platform::CGFloat textWidth(const std::string& text)
{
    return CFunction::getTextSize(text, platform::UIFont::systemFontOfSize(12),
        { std::numeric_limits<platform::CGFloat>::max(), 12 })
        .width;
}

} // namespace

TEST_F(BadgeViewTest, ARedCircleAtTheGivenOriginHiddenUntilGivenACount)
{
    const auto badge = BadgeView::create({ 50, 4, 100, 100 });
    EXPECT_TRUE(badge->isHidden());
    // Only the origin of the given rect is kept: the 100 by 100 size becomes 16 by 16, and corner
    // radius 8 makes it a circle.
    EXPECT_EQ(badge->frame(), (platform::CGRect { 50, 4, 16, 16 }));
    EXPECT_EQ(badge->layer().cornerRadius(), 8);
    EXPECT_EQ(badge->backgroundColor(), platform::UIColor::redColor());
    const auto& label = badge->numberLab();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->superview(), badge);
    EXPECT_EQ(label->frame(), (platform::CGRect { 0, 0, 16, 16 }));
    EXPECT_EQ(label->textColor(), platform::UIColor::whiteColor());
    EXPECT_EQ(label->font(), platform::UIFont::systemFontOfSize(12));
    EXPECT_EQ(label->textAlignment(), platform::NSTextAlignmentCenter);
    EXPECT_EQ(label->text(), "");
}

TEST_F(BadgeViewTest, CountsShowAndWidenToTheRight)
{
    const struct {
        const char* name;
        std::string number;
        bool hidden;
        platform::CGRect badgeFrame;
        platform::CGRect labelFrame;
    } cases[] = {
        { "zero hides it", "0", true, { 50, 4, 16, 16 }, { 0, 0, 16, 16 } },
        { "one digit is a circle", "5", false, { 50, 4, 16, 16 }, { 0, 0, 16, 16 } },
        { "empty text is an empty circle", "", false, { 50, 4, 16, 16 }, { 0, 0, 16, 16 } },
        { "two digits widen it", "12", false, { 50, 4, textWidth("12") + 6, 16 }, { 3, 0, textWidth("12"), 16 } },
        { "three digits", "120", false, { 50, 4, textWidth("120") + 6, 16 }, { 3, 0, textWidth("120"), 16 } },
        { "a two-character text that is not a number", "新消", false, { 50, 4, textWidth("新消") + 6, 16 },
            { 3, 0, textWidth("新消"), 16 } },
    };
    // Only "0" hides the badge, and an empty string still shows an empty circle. Text of two or
    // more characters, digits or not, gives a badge of width w+6 and a label at x=3 of width w:
    // for "12" that is badge { 50, 4, w+6, 16 } and label { 3, 0, w, 16 }.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto badge = BadgeView::create({ 50, 4, 0, 0 });
        badge->setBadgeNumber(c.number);
        EXPECT_EQ(badge->isHidden(), c.hidden);
        EXPECT_EQ(badge->numberLab()->text(), c.number);
        EXPECT_EQ(badge->frame(), c.badgeFrame);
        EXPECT_EQ(badge->numberLab()->frame(), c.labelFrame);
    }
    // Guards the widening rows: if both widths were equal, the three-digit row would not show the
    // frame growing with length.
    EXPECT_GT(textWidth("120"), textWidth("12"));
}

TEST_F(BadgeViewTest, AOneCharacterCountKeepsTheWiderFrameAndZeroHidesWhatWasShown)
{
    const auto badge = BadgeView::create({ 10, 0, 0, 0 });
    badge->setBadgeNumber("12");
    const auto wide = badge->frame();
    EXPECT_GT(wide.size.width, 16);
    // A single character does not shrink the badge back to 16; the frame keeps the width it had
    // from "12".
    badge->setBadgeNumber("5");
    EXPECT_EQ(badge->frame(), wide);
    EXPECT_EQ(badge->numberLab()->text(), "5");
    EXPECT_FALSE(badge->isHidden());
    // "0" hides a badge that was shown, and a later non-zero count shows it again.
    badge->setBadgeNumber("0");
    EXPECT_TRUE(badge->isHidden());
    badge->setBadgeNumber("7");
    EXPECT_FALSE(badge->isHidden());
}
