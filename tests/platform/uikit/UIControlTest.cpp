#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIWindow.h"

#include "TouchDriver.h"

#include <gtest/gtest.h>

#include "platform/dispatch/RunLoop.h"

using namespace platform;

namespace {

class UIControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunLoop::main().resetForTesting();
        window = UIWindow::create(CGRectMake(0, 0, 320, 568));
        button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(CGRectMake(100, 100, 100, 40));
        window->addSubview(button);
        const std::pair<UIControlEvents, const char*> names[] = {
            { UIControlEventTouchDown, "down" },
            { UIControlEventTouchDragInside, "drag-inside" },
            { UIControlEventTouchDragOutside, "drag-outside" },
            { UIControlEventTouchDragEnter, "enter" },
            { UIControlEventTouchDragExit, "exit" },
            { UIControlEventTouchUpInside, "up-inside" },
            { UIControlEventTouchUpOutside, "up-outside" },
            { UIControlEventTouchCancel, "cancel" },
        };
        for (const auto& [event, name] : names) {
            std::string text = name;
            button->addTarget(
                [this, text](const std::shared_ptr<UIControl>& sender) {
                    EXPECT_EQ(sender, button);
                    log.push_back(text);
                },
                event);
        }
    }
    void TearDown() override { RunLoop::main().resetForTesting(); }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIButton> button;
    std::vector<std::string> log;
};

TEST_F(UIControlTest, TouchEventsFollowTheFinger)
{
    using Path = std::vector<CGPoint>;
    static const struct {
        const char* name;
        Path moves; // after touching down at (150, 120)
        std::vector<std::string> expected;
    } cases[] = {
        { "tap", {}, { "down", "up-inside" } },
        { "small slide stays inside", { { 160, 125 } }, { "down", "drag-inside", "up-inside" } },
        { "70 points outside still counts as inside", { { 260, 120 } }, { "down", "drag-inside", "up-inside" } },
        { "drag out and lift", { { 150, 300 } }, { "down", "exit", "drag-outside", "up-outside" } },
        { "drag out and back", { { 150, 300 }, { 150, 120 } },
            { "down", "exit", "drag-outside", "enter", "drag-inside", "up-inside" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        touch::Finger finger(window, { 150, 120 });
        EXPECT_TRUE(button->isHighlighted());
        for (const CGPoint& p : c.moves)
            finger.moveTo(p);
        finger.lift();
        EXPECT_EQ(log, c.expected);
        EXPECT_FALSE(button->isHighlighted());
        EXPECT_FALSE(button->isTracking());
    }
}

TEST_F(UIControlTest, DisabledControlSendsNothingAndProgrammaticEventsReachOnlyTheirActions)
{
    button->setEnabled(false);
    touch::tap(window, { 150, 120 });
    EXPECT_TRUE(log.empty());
    button->setEnabled(true);
    button->sendActionsForControlEvents(UIControlEventTouchUpInside | UIControlEventTouchCancel);
    EXPECT_EQ(log, (std::vector<std::string> { "up-inside", "cancel" }));
    button->removeTargetsForControlEvents(UIControlEventTouchUpInside);
    log.clear();
    touch::tap(window, { 150, 120 });
    EXPECT_EQ(log, std::vector<std::string> { "down" });
}

TEST_F(UIControlTest, MemberActionsHoldTheirTargetWeakly)
{
    struct Screen {
        void clicked(const std::shared_ptr<UIButton>& sender) { clickedWith = sender; }
        std::shared_ptr<UIButton> clickedWith;
    };
    auto screen = std::make_shared<Screen>();
    button->addTarget(screen, &Screen::clicked, UIControlEventTouchUpInside);
    touch::tap(window, { 150, 120 });
    EXPECT_EQ(screen->clickedWith, button);
    std::weak_ptr<Screen> weak = screen;
    screen.reset();
    EXPECT_TRUE(weak.expired());
    touch::tap(window, { 150, 120 }); // the gone target is skipped
}

TEST_F(UIControlTest, ButtonShowsTheTitleAndImageOfItsState)
{
    auto image = UIImage::imageWithRGBA(24, 24, 2, std::vector<std::uint8_t>(24 * 24 * 4, 255));
    button->setTitle("退出登录", UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->setTitleColor(UIColor::rgb255(186, 186, 186), UIControlStateHighlighted);
    button->setImage(image, UIControlStateSelected);
    button->layoutIfNeeded();

    EXPECT_EQ(button->titleLabel()->text(), "退出登录");
    EXPECT_EQ(button->titleLabel()->textColor(), UIColor::whiteColor());
    EXPECT_TRUE(button->imageView()->isHidden());
    // The title is centred: 4 characters of 15 points in a 100 × 40 button.
    EXPECT_EQ(button->titleLabel()->frame().size.width, 60);
    EXPECT_EQ(button->titleLabel()->frame().origin.x, 20);

    touch::Finger finger(window, { 150, 120 });
    EXPECT_EQ(button->titleLabel()->textColor(), UIColor::rgb255(186, 186, 186));
    finger.lift();
    EXPECT_EQ(button->titleLabel()->textColor(), UIColor::whiteColor());

    button->setSelected(true);
    button->layoutIfNeeded();
    EXPECT_EQ(button->titleForState(UIControlStateSelected), "退出登录"); // falls back to normal
    EXPECT_FALSE(button->imageView()->isHidden());
    // Image (12 points) and title side by side, centred as one group.
    EXPECT_EQ(button->imageView()->frame(), CGRectMake(14, 14, 12, 12));
    EXPECT_EQ(button->titleLabel()->frame().origin.x, 26);
}

TEST_F(UIControlTest, ImageEdgeInsetsPlaceAndShrinkTheImage)
{
    // A 44-point back button whose 30-point image is squeezed into the inset area.
    auto back = UIButton::buttonWithType(UIButtonTypeCustom);
    back->setFrame(CGRectMake(0, 0, 44, 44));
    back->setImage(UIImage::imageWithRGBA(60, 60, 2, std::vector<std::uint8_t>(60 * 60 * 4, 0)), UIControlStateNormal);
    back->setImageEdgeInsets(UIEdgeInsetsMake(12.5, 0, 12.5, 25));
    back->layoutIfNeeded();
    EXPECT_EQ(back->imageView()->frame(), CGRectMake(0, 12.5, 19, 19));
}

TEST_F(UIControlTest, SwitchFlipsOnTapAndPageControlStepsOnHalfTaps)
{
    auto toggle = UISwitch::create(CGRectMake(10, 300, 100, 100));
    window->addSubview(toggle);
    int changes = 0;
    toggle->addTarget([&](const auto&) { ++changes; }, UIControlEventValueChanged);
    EXPECT_EQ(toggle->frame().size, UISwitch::size);
    touch::tap(window, { 30, 310 });
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(changes, 1);
    toggle->setOn(false, true);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(changes, 1);

    auto dots = UIPageControl::create(CGRectMake(0, 400, 320, 37));
    window->addSubview(dots);
    dots->setNumberOfPages(3);
    dots->addTarget([&](const auto&) { ++changes; }, UIControlEventValueChanged);
    touch::tap(window, { 300, 410 });
    EXPECT_EQ(dots->currentPage(), 1);
    touch::tap(window, { 20, 410 });
    touch::tap(window, { 20, 410 });
    EXPECT_EQ(dots->currentPage(), 0);
    EXPECT_EQ(changes, 3);
    dots->setCurrentPage(7);
    EXPECT_EQ(dots->currentPage(), 2);
    const auto drawn = dots->drawList().opsOfType<DrawPath>();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[2].fillColor, UIColor::whiteColor());
    dots->setNumberOfPages(1);
    dots->setHidesForSinglePage(true);
    EXPECT_TRUE(dots->drawList().isEmpty());
}

} // namespace
