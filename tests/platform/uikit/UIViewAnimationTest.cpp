/*
 * Tests UIView block animations, the begin/commit form, CATransaction completion blocks and
 * CABasicAnimation layer animations, driving all timing by advancing the main run loop's clock by
 * hand. The fixture puts one view in WindowFixture's window, and running() asks the shared
 * animation registry whether any finite animation is still in flight. Completion times are checked
 * on both sides of each end, for example at 0.39 s and again at 0.41 s for a 0.4 s animation. The
 * tests also check which interruptions finish a block animation with NO, and that completions hold
 * nothing that has gone.
 */
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/UIAnimationRegistry.h"
#include "platform/uikit/UIView.h"

#include "ControllerLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace platform;

namespace {

// Adds a 100×40 view at (10, 10) to the window that WindowFixture sets up.
class AnimationTest : public platform::testing::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        view = UIView::create(CGRectMake(10, 10, 100, 40));
        window->addSubview(view);
    }

    // Asks the process-wide registry rather than the view, so animations on any layer count.
    bool running() const { return UIAnimationRegistry::shared().hasRunningAnimations(); }

    std::shared_ptr<UIView> view;
};

TEST_F(AnimationTest, FadeCompletesAfterItsDurationWithFinishedYes)
{
    // Set outside any animation block, so the animation has a starting value of 0 to move from.
    view->setAlpha(0);
    std::optional<bool> finished;
    UIView::animateWithDuration(
        0.4, [&] { view->setAlpha(0.8); }, [&](bool done) { finished = done; });
    EXPECT_DOUBLE_EQ(view->alpha(), 0.8f) << "the final value is set at once";
    EXPECT_TRUE(running());

    // 0.39 s stops just short of the 0.4 s end; the further 0.02 s reaches 0.41 s, past it.
    RunLoop::main().advance(0.39);
    EXPECT_FALSE(finished.has_value());
    RunLoop::main().advance(0.02);
    ASSERT_TRUE(finished.has_value());
    EXPECT_TRUE(*finished);
    EXPECT_FALSE(running());
}

TEST_F(AnimationTest, DelayAddsToTheDuration)
{
    std::optional<bool> finished;
    UIView::animateWithDuration(
        0.5, 1.0, UIViewAnimationOptionCurveEaseIn, [&] { view->setAlpha(0); }, [&](bool done) { finished = done; });
    // The 1.0 s delay plus the 0.5 s duration ends at 1.5 s, so 1.49 s is before it and 1.51 s
    // after.
    RunLoop::main().advance(1.49);
    EXPECT_FALSE(finished.has_value());
    RunLoop::main().advance(0.02);
    EXPECT_EQ(finished, true);
}

// One way to break into a running animation: the name for SCOPED_TRACE, the step applied 0.1 s in,
// and the finished flag the completion must then receive.
struct InterruptionCase {
    const char* name;
    std::function<void(UIView&)> interrupt;
    bool expectedFinished;
};

TEST_F(AnimationTest, InterruptedAnimationCompletesWithNo)
{
    // The animation under test changes alpha and frame together; each case shows whether touching
    // one of them, or something else, ends it with NO.
    const InterruptionCase cases[] = {
        { "same property animated again", [](UIView& v) { UIView::animateWithDuration(0.2, [&v] { v.setAlpha(1); }); },
            false },
        { "frame animated again", [](UIView& v) { UIView::animateWithDuration(0.2, [&v] {
                                                      v.setCenter({ 0, 0 });
                                                  }); },
            false },
        { "layer's animations removed", [](UIView& v) { v.layer().removeAllAnimations(); }, false },
        { "the key removed", [](UIView& v) { v.layer().removeAnimationForKey("opacity"); }, false },
        { "another property animated", [](UIView& v) { UIView::animateWithDuration(0.2, [&v] { v.setTag(3); }); },
            true },
        { "set again without animation", [](UIView& v) { v.setAlpha(0.3); }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh run loop per case keeps the previous case's timers from firing here.
        RunLoop::main().resetForTesting();
        std::optional<bool> finished;
        UIView::animateWithDuration(
            0.4,
            [&] {
                view->setAlpha(0.5);
                view->setFrame(CGRectMake(0, 0, 50, 50));
            },
            [&](bool done) { finished = done; });
        RunLoop::main().advance(0.1);
        c.interrupt(*view);
        // 0.1 s plus 0.5 s is 0.6 s, past the 0.4 s end, so the completion has run whether the
        // animation was cut or not.
        RunLoop::main().advance(0.5);
        EXPECT_EQ(finished, c.expectedFinished);
    }
}

TEST_F(AnimationTest, InterruptingEveryPropertyCompletesAtOnce)
{
    std::optional<bool> finished;
    UIView::animateWithDuration(
        0.4, [&] { view->setAlpha(0.5); }, [&](bool done) { finished = done; });
    // The second animation takes over the only property the first animated, which leaves the first
    // with nothing to run.
    UIView::animateWithDuration(0.4, [&] { view->setAlpha(1); });
    // No time passes here; runPending only runs work already queued, so the first completion is
    // queued by the takeover itself.
    RunLoop::main().runPending();
    EXPECT_EQ(finished, false) << "nothing of the first animation runs any more";
}

TEST_F(AnimationTest, BlockThatChangesNothingCompletesOnTheNextTurn)
{
    std::optional<bool> finished;
    UIView::animateWithDuration(
        0.4, [] {}, [&](bool done) { finished = done; });
    EXPECT_FALSE(finished.has_value()) << "never within the call";
    RunLoop::main().runPending();
    EXPECT_EQ(finished, true);
    EXPECT_FALSE(running());
}

TEST_F(AnimationTest, BeginCommitFormCallsDidStopWhileItsDelegateLives)
{
    struct Stop {
        std::string id;
        bool finished;
        void* context;
    };
    std::vector<Stop> stops;
    int context = 0;
    // A shared int stands in as delegate, so the test can control its lifetime and drop it
    // mid-animation.
    auto delegate = std::make_shared<int>(1);
    auto start = [&](const std::shared_ptr<int>& owner) {
        UIView::beginAnimations("ResizeForKeyboard", &context);
        UIView::setAnimationDuration(0.3);
        UIView::setAnimationDelegate(owner);
        // Records the animation id, the finished flag and the context pointer passed to
        // beginAnimations, each checked below.
        UIView::setAnimationDidStopSelector([&](const std::string& id, bool finished, void* ctx) {
            stops.push_back({ id, finished, ctx });
        });
        view->setFrame(CGRectMake(0, -100, 100, 40));
        UIView::commitAnimations();
    };
    start(delegate);
    RunLoop::main().advance(0.29);
    EXPECT_TRUE(stops.empty());
    RunLoop::main().advance(0.02);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].id, "ResizeForKeyboard");
    EXPECT_TRUE(stops[0].finished);
    EXPECT_EQ(stops[0].context, &context);

    start(delegate);
    // Dropped before the 0.3 s animation ends, so its did-stop call must not arrive.
    delegate.reset();
    RunLoop::main().advance(1);
    EXPECT_EQ(stops.size(), 1u) << "a delegate that has gone hears nothing";
}

TEST_F(AnimationTest, TransactionCompletionWaitsForItsDurationAndItsAnimations)
{
    int plain = 0;
    CATransaction::begin();
    // The indicator's frame change is the only change in this transaction; the completion follows
    // the 0.15 s duration: nothing at 0.14 s, once at 0.16 s.
    CATransaction::setAnimationDuration(0.15);
    CATransaction::setCompletionBlock([&] { ++plain; });
    auto indicator = CALayer::layer();
    view->layer().addSublayer(indicator);
    indicator->setFrame(CGRectMake(10, 40, 30, 2));
    CATransaction::commit();
    RunLoop::main().advance(0.14);
    EXPECT_EQ(plain, 0);
    RunLoop::main().advance(0.02);
    EXPECT_EQ(plain, 1);

    int withAnimation = 0;
    CATransaction::begin();
    CATransaction::setCompletionBlock([&] { ++withAnimation; });
    // The completion waits for the 0.4 s view animation started inside the transaction: not yet at
    // 0.3 s, run by 0.41 s.
    UIView::animateWithDuration(0.4, [&] { view->setAlpha(0.2); });
    CATransaction::commit();
    RunLoop::main().advance(0.3);
    EXPECT_EQ(withAnimation, 0);
    RunLoop::main().advance(0.11);
    EXPECT_EQ(withAnimation, 1);
}

TEST_F(AnimationTest, LayerAnimationsRunTheirCourseOrForever)
{
    auto spin = CABasicAnimation::animationWithKeyPath("transform.rotation.z");
    spin->setToValue(6.2831855);
    spin->setDuration(0.5);
    // HUGE_VALF as repeat count makes the spin endless, which is why it stays attached after 10 s.
    spin->setRepeatCount(HUGE_VALF);
    view->layer().addAnimation(spin, "rotateAnimation");
    EXPECT_EQ(view->layer().animationForKey("rotateAnimation"), spin);
    EXPECT_FALSE(running()) << "an endless animation does not keep the screen from settling";
    RunLoop::main().advance(10);
    EXPECT_EQ(view->layer().animationForKey("rotateAnimation"), spin);
    view->layer().removeAnimationForKey("rotateAnimation");
    EXPECT_EQ(view->layer().animationForKey("rotateAnimation"), nullptr);

    auto stroke = CABasicAnimation::animationWithKeyPath("strokeEnd");
    stroke->setFromValue(0.0);
    stroke->setToValue(1.0);
    stroke->setDuration(1.0);
    stroke->setRemovedOnCompletion(false);
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->setDuration(0.2);
    // Autoreversing doubles each 0.2 s cycle to 0.4 s, and two repeats make 0.8 s, checked at 0.79
    // s and 0.81 s.
    fade->setRepeatCount(2);
    fade->setAutoreverses(true);
    view->layer().addAnimation(stroke, "stroke");
    view->layer().addAnimation(fade, "fade");
    EXPECT_TRUE(running());
    RunLoop::main().advance(0.79);
    EXPECT_EQ(view->layer().animationForKey("fade"), fade) << "0.2 s, reversed, twice: 0.8 s";
    RunLoop::main().advance(0.02);
    EXPECT_EQ(view->layer().animationForKey("fade"), nullptr);
    // At 1.01 s the 1.0 s stroke has ended, so nothing runs any more even though the stroke
    // animation is still attached.
    RunLoop::main().advance(0.2);
    EXPECT_FALSE(running());
    EXPECT_EQ(view->layer().animationForKey("stroke"), stroke) << "kept when it asks not to be removed";
}

TEST_F(AnimationTest, CompletionOfADestroyedControllersAnimationTouchesNothing)
{
    // A screen that fades its own view out and, when done, marks itself: the completion holds the
    // screen weakly, as the application's blocks do.
    struct Fader : std::enable_shared_from_this<Fader> {
        // The view this screen fades; it is added to the window below so the animation has a live
        // layer.
        std::shared_ptr<UIView> view = UIView::create(CGRectMake(0, 0, 10, 10));
        bool faded = false;
        void fade()
        {
            // The completion captures only this weak pointer, so a pending animation cannot keep
            // the Fader alive.
            std::weak_ptr<Fader> weak = weak_from_this();
            UIView::animateWithDuration(
                0.4, [this] { view->setAlpha(0); },
                [weak](bool) {
                    if (auto self = weak.lock())
                        self->faded = true;
                });
        }
    };
    auto fader = std::make_shared<Fader>();
    window->addSubview(fader->view);
    fader->fade();
    std::weak_ptr<Fader> weakFader = fader;
    // Taking the view off the window and dropping the last owner of the Fader leaves the animation
    // with no layer and its completion with nothing to touch.
    fader->view->removeFromSuperview();
    fader.reset();
    EXPECT_TRUE(weakFader.expired());
    EXPECT_FALSE(running()) << "an animation of a layer that has gone is over";
    RunLoop::main().advance(1);
    EXPECT_FALSE(running());
}

} // namespace
