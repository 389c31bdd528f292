#include "platform/libs/MBProgressHUD.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITapGestureRecognizer.h"

#include "LibsTestSupport.h"

using namespace platform;
using namespace fieldlark::test;

namespace {

class HiddenLog : public MBProgressHUDDelegate {
public:
    void hudWasHidden(const std::shared_ptr<MBProgressHUD>& hud) override
    {
        ++calls;
        last = hud;
    }
    int calls = 0;
    std::weak_ptr<MBProgressHUD> last;
};

class ProgressViewTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // A screen's view below the navigation bar, with a button on it.
        screen = UIView::create({ { 0, 64 }, { 320, 504 } });
        root->addSubview(screen);
        button = UIButton::create({ { 100, 200 }, { 120, 44 } });
        button->addTarget([this](const auto&) { ++buttonTaps; }, UIControlEventTouchUpInside);
        screen->addSubview(button);
    }

    bool covers(const std::shared_ptr<MBProgressHUD>& hud, CGPoint point)
    {
        auto hit = hitViewAt(point);
        return hit && (hit == hud || hit->isDescendantOfView(hud));
    }

    // Window points spread over the screen's view, the button's middle among them.
    const std::vector<CGPoint> probes { { 1, 65 }, { 319, 567 }, { 160, 286 }, { 5, 400 }, { 300, 70 } };
    const CGPoint buttonMiddle { 160, 286 };

    std::shared_ptr<UIView> screen;
    std::shared_ptr<UIButton> button;
    int buttonTaps = 0;
};

TEST_F(ProgressViewTest, CoversItsViewWhileShownAndLeavesItWhenTheFadeIsOver)
{
    auto log = std::make_shared<HiddenLog>();
    auto hud = MBProgressHUD::showHUDAddedTo(screen, true);
    hud->setDelegate(log);
    EXPECT_EQ(hud->superview(), screen);
    EXPECT_EQ(hud->frame(), screen->bounds());
    EXPECT_TRUE(hud->isShowing());

    for (const CGPoint& point : probes) {
        SCOPED_TRACE(NSStringFromCGPoint(point));
        EXPECT_TRUE(covers(hud, point));
    }
    // Outside the covered view the screen is free: the navigation bar's area.
    EXPECT_FALSE(covers(hud, { 160, 30 }));
    ASSERT_TRUE(driver->tapAt(buttonMiddle));
    EXPECT_EQ(buttonTaps, 0);

    EXPECT_TRUE(MBProgressHUD::hideHUDForView(screen, true));
    // While it fades it still blocks, and it is still there.
    driver->advance(MBProgressHUD::animationDuration - 0.05);
    EXPECT_EQ(hud->superview(), screen);
    EXPECT_TRUE(covers(hud, buttonMiddle));
    ASSERT_TRUE(driver->tapAt(buttonMiddle));
    EXPECT_EQ(buttonTaps, 0);
    EXPECT_EQ(log->calls, 0);

    driver->advance(0.1);
    EXPECT_EQ(hud->superview(), nullptr);
    EXPECT_FALSE(hud->isShowing());
    EXPECT_EQ(log->calls, 1);
    EXPECT_EQ(log->last.lock(), hud);
    ASSERT_TRUE(driver->tapAt(buttonMiddle));
    EXPECT_EQ(buttonTaps, 1);
    EXPECT_FALSE(MBProgressHUD::hideHUDForView(screen, true));
}

// The screens' own loading view: made hidden over the screen with a custom view, shown and
// hidden again later, and staying in the screen in between.
TEST_F(ProgressViewTest, CustomViewTakesTapsAndAHiddenViewLetsTouchesThrough)
{
    auto hud = MBProgressHUD::createWithView(screen);
    hud->setMode(MBProgressHUDModeCustomView);
    auto content = UIView::create({ { 0, 0 }, { 90, 50 } });
    int contentTaps = 0;
    content->addGestureRecognizer(UITapGestureRecognizer::create([&](const auto&) { ++contentTaps; }));
    hud->setCustomView(content);
    hud->hide(false);
    screen->addSubview(hud);

    ASSERT_TRUE(driver->tapAt(buttonMiddle));
    EXPECT_EQ(buttonTaps, 1);
    EXPECT_FALSE(hud->isShowing());

    hud->show(true);
    window->layoutIfNeeded();
    EXPECT_EQ(content->superview(), hud->panelView());
    // The panel sits in the middle of the covered view, the custom view in the panel.
    const CGRect contentInWindow = content->convertRectToView(content->bounds(), nullptr);
    EXPECT_EQ(contentInWindow.size, (CGSize { 90, 50 }));
    EXPECT_DOUBLE_EQ(CGRectGetMidX(contentInWindow), 160);
    EXPECT_DOUBLE_EQ(CGRectGetMidY(contentInWindow), 64 + 252);
    ASSERT_TRUE(driver->tapAt({ CGRectGetMidX(contentInWindow), CGRectGetMidY(contentInWindow) }));
    EXPECT_EQ(contentTaps, 1);
    ASSERT_TRUE(driver->tapAt({ 20, 100 }));
    EXPECT_EQ(contentTaps, 1);
    EXPECT_EQ(buttonTaps, 1);

    hud->hide(true);
    driver->advance(MBProgressHUD::animationDuration + 0.05);
    EXPECT_EQ(hud->superview(), screen) << "it was not told to remove itself";
    EXPECT_LT(hud->alpha(), 0.01);
    ASSERT_TRUE(driver->tapAt(buttonMiddle));
    EXPECT_EQ(buttonTaps, 2);
}

TEST_F(ProgressViewTest, ShowingAgainCallsOffAFadingHide)
{
    auto log = std::make_shared<HiddenLog>();
    auto hud = MBProgressHUD::showHUDAddedTo(screen, true);
    hud->setDelegate(log);
    hud->hide(true);
    driver->advance(0.1);
    hud->show(true);
    driver->advance(1);
    EXPECT_EQ(hud->superview(), screen);
    EXPECT_TRUE(hud->isShowing());
    EXPECT_TRUE(covers(hud, buttonMiddle));
    EXPECT_EQ(log->calls, 0);

    hud->hideAfterDelay(true, 2);
    driver->advance(1.9);
    EXPECT_TRUE(hud->isShowing());
    driver->advance(0.1 + MBProgressHUD::animationDuration + 0.01);
    EXPECT_EQ(hud->superview(), nullptr);
    EXPECT_EQ(log->calls, 1);
}

TEST_F(ProgressViewTest, AViewDroppedWhileFadingOrWaitingIsNotTouched)
{
    std::weak_ptr<MBProgressHUD> fading;
    std::weak_ptr<MBProgressHUD> waiting;
    {
        auto first = MBProgressHUD::showHUDAddedTo(screen, true);
        first->hide(true);
        fading = first;
        auto second = MBProgressHUD::showHUDAddedTo(screen, false);
        second->hideAfterDelay(true, 1);
        waiting = second;
    }
    screen->removeFromSuperview();
    screen.reset();
    button.reset();
    EXPECT_TRUE(fading.expired());
    EXPECT_TRUE(waiting.expired());
    driver->advance(5);
}

TEST_F(ProgressViewTest, TextsShowUnderTheIndicatorOrAlone)
{
    const struct {
        const char* name;
        MBProgressHUDMode mode;
        std::string label;
        std::string details;
        bool indicatorShown;
    } cases[] = {
        { "indicator with a text", MBProgressHUDModeIndeterminate, "加载中", "", true },
        { "text alone", MBProgressHUDModeText, "反馈成功!", "请稍后查看", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto hud = MBProgressHUD::showHUDAddedTo(screen, false);
        hud->setMode(c.mode);
        hud->setLabelText(c.label);
        hud->setDetailsLabelText(c.details);
        window->layoutIfNeeded();
        EXPECT_EQ(driver->findViewByText(c.label), hud->label());
        if (!c.details.empty()) {
            EXPECT_EQ(driver->findViewByText(c.details), hud->detailsLabel());
        }
        EXPECT_EQ(driver->findViewByClass("UIActivityIndicatorView") != nullptr, c.indicatorShown);
        // The texts lie inside the panel.
        const CGRect panel = hud->panelView()->bounds();
        EXPECT_TRUE(CGRectContainsRect(panel, hud->label()->frame()));
        MBProgressHUD::hideHUDForView(screen, false);
        EXPECT_EQ(hud->superview(), nullptr);
    }
}

} // namespace
