/*
 * Checks that a new count or a cancel ends the number count running on a label. In each case the
 * test drops its own reference to the label. It then advances time in 0.05-second steps until the
 * weak reference expires, which shows no pending step of the ended count still owns the label. A
 * second pass keeps the label alive and checks its final text, so a late step of the ended count
 * would show up as overwritten text.
 */
#include "tests/Common/UtilitiesPhone.h"

#include "Common/categories/UILabelNumberAnimation.h"
#include "platform/uikit/UILabel.h"

using fieldlark::test::UtilitiesTest;

// A label counts one figure at a time: a second count, or a cancel, ends the one running, and
// the ended count neither writes the label again nor keeps it alive.
TEST_F(UtilitiesTest, ANewCountOrACancelEndsTheCountRunningOnTheLabel)
{
    const struct {
        const char* name;
        bool cancelInstead;
        const char* last;
    } cases[] = {
        { "a second count", false, "3.00" },
        { "a cancel", true, "fallback" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto label = platform::UILabel::create();
        // The long 1-to-5000 range keeps the first count running after the 0.2-second advance,
        // which the next check confirms before the count is interrupted.
        UILabelNumberAnimation::setAnimationSpeed(*label, 10);
        UILabelNumberAnimation::changeFromNumber(label, 1, 5000, 0.05, false);
        advance(0.2);
        EXPECT_TRUE(UILabelNumberAnimation::isCountingNumber(*label));
        if (c.cancelInstead) {
            UILabelNumberAnimation::cancelNumberAnimation(*label);
            label->setText("fallback");
        } else {
            UILabelNumberAnimation::changeFromNumber(label, 1, 3, 0.05, false);
        }
        const std::weak_ptr<platform::UILabel> watched = label;
        label.reset();
        // 400 steps of 0.05 cap the wait at 20 simulated seconds; the loop stops as soon as the
        // label is freed.
        for (int step = 0; step < 400 && !watched.expired(); ++step)
            advance(0.05);
        EXPECT_TRUE(watched.expired()) << "no step of the ended count holds the label";
    }
    // Watching the text while it lives.
    auto label = platform::UILabel::create();
    UILabelNumberAnimation::setAnimationSpeed(*label, 10);
    UILabelNumberAnimation::changeFromNumber(label, 1, 5000, 0.05, false);
    advance(0.2);
    UILabelNumberAnimation::changeFromNumber(label, 1, 3, 0.05, false);
    // Twenty seconds matches the first loop's bound and is long enough for the 1-to-3 count to
    // finish, so the text holds that count's final value.
    advance(20);
    EXPECT_EQ(label->text(), "3.00");
    EXPECT_FALSE(UILabelNumberAnimation::isCountingNumber(*label));
    UILabelNumberAnimation::changeFromNumber(label, 1, 5000, 0.05, false);
    advance(0.2);
    UILabelNumberAnimation::cancelNumberAnimation(*label);
    // Text set right after the cancel must survive the 20 seconds that follow, which fails if any
    // step of the cancelled count still writes.
    label->setText("暂未结算");
    advance(20);
    EXPECT_EQ(label->text(), "暂未结算");
    EXPECT_FALSE(UILabelNumberAnimation::isCountingNumber(*label));
}
