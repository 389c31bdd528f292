#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

#include "TouchDriver.h"

#include <gtest/gtest.h>

#include "platform/dispatch/RunLoop.h"

using namespace platform;

namespace {

class HitTestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunLoop::main().resetForTesting();
        window = UIWindow::create(CGRectMake(0, 0, 320, 568));
    }
    void TearDown() override { RunLoop::main().resetForTesting(); }

    // A 100 × 100 container at (10, 10) with a button inside at (20, 20, 60, 30).
    std::shared_ptr<UIButton> addButtonInContainer()
    {
        container = UIView::create(CGRectMake(10, 10, 100, 100));
        window->addSubview(container);
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(CGRectMake(20, 20, 60, 30));
        button->addTarget([this](const auto&) { ++taps; }, UIControlEventTouchUpInside);
        container->addSubview(button);
        return button;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> container;
    int taps = 0;
};

TEST_F(HitTestTest, TapReachesTopmostViewUnderThePoint)
{
    auto button = addButtonInContainer();
    auto cover = UIView::create(CGRectMake(0, 0, 50, 50));
    container->addSubview(cover); // over the button's top-left part

    EXPECT_EQ(touch::tap(window, { 70, 45 }), button);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(touch::tap(window, { 40, 40 }), cover);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(touch::tap(window, { 300, 500 }), window);
}

TEST_F(HitTestTest, ViewsThatCannotBeTouchedPassTheTapToWhatIsBelow)
{
    static const struct {
        const char* name;
        std::function<void(UIView&)> change;
    } cases[] = {
        { "hidden", [](UIView& v) { v.setHidden(true); } },
        { "alpha 0", [](UIView& v) { v.setAlpha(0); } },
        { "alpha below 0.01", [](UIView& v) { v.setAlpha(0.005); } },
        { "user interaction off", [](UIView& v) { v.setUserInteractionEnabled(false); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        taps = 0;
        auto button = addButtonInContainer();
        auto cover = UIView::create(CGRectMake(0, 0, 100, 100));
        container->addSubview(cover);
        c.change(*cover);
        EXPECT_EQ(touch::tap(window, { 50, 45 }), button);
        EXPECT_EQ(taps, 1);

        // The same change on the button's superview hides the button from touches too.
        cover->removeFromSuperview();
        c.change(*container);
        EXPECT_EQ(touch::tap(window, { 50, 45 }), window);
        EXPECT_EQ(taps, 1);
    }
}

TEST_F(HitTestTest, ButtonOutsideItsSuperviewsBoundsCannotBeTapped)
{
    auto button = addButtonInContainer();
    button->setFrame(CGRectMake(80, 20, 60, 30)); // sticks out of the container on the right
    for (bool clips : { true, false }) {
        SCOPED_TRACE(clips ? "clipping" : "not clipping");
        container->setClipsToBounds(clips);
        taps = 0;
        EXPECT_EQ(touch::tap(window, { 130, 45 }), window); // the part outside
        EXPECT_EQ(taps, 0);
        EXPECT_EQ(touch::tap(window, { 100, 45 }), button); // the part inside
        EXPECT_EQ(taps, 1);
    }
}

TEST_F(HitTestTest, ScrolledContentIsHitWhereItShows)
{
    auto scroller = UIView::create(CGRectMake(0, 100, 320, 100));
    window->addSubview(scroller);
    auto row = UIView::create(CGRectMake(0, 250, 320, 50));
    scroller->addSubview(row);
    scroller->setBounds(CGRectMake(0, 200, 320, 100)); // content scrolled up by 200
    EXPECT_EQ(touch::tap(window, { 10, 160 }), row);
    EXPECT_EQ(row->convertPointToView({ 0, 0 }, window), (CGPoint { 0, 150 }));
    EXPECT_EQ(row->convertPointFromView({ 10, 160 }, window), (CGPoint { 10, 10 }));
    EXPECT_EQ(window->convertRectToView(CGRectMake(10, 160, 5, 5), row), CGRectMake(10, 10, 5, 5));
}

TEST_F(HitTestTest, TapRecognizerTakesTheTouchFromTheViewButNotFromAButton)
{
    auto button = addButtonInContainer();
    int recognized = 0;
    CGPoint where;
    auto recognizer = UITapGestureRecognizer::create([&](const std::shared_ptr<UIGestureRecognizer>& r) {
        ++recognized;
        where = r->locationInView(container);
    });
    container->addGestureRecognizer(recognizer);

    touch::tap(window, { 15, 100 }); // container, outside the button
    EXPECT_EQ(recognized, 1);
    EXPECT_EQ(where, (CGPoint { 5, 90 }));
    touch::tap(window, { 50, 45 }); // the button handles its own tap
    EXPECT_EQ(recognized, 1);
    EXPECT_EQ(taps, 1);

    // A finger that moves more than 10 points is not a tap.
    touch::Finger finger(window, { 15, 100 });
    finger.moveTo({ 15, 80 });
    finger.lift();
    EXPECT_EQ(recognized, 1);
    // The recognizer is ready for the next tap.
    touch::tap(window, { 15, 100 });
    EXPECT_EQ(recognized, 2);
}

TEST_F(HitTestTest, RecognizedTapCancelsTheViewsTouch)
{
    struct Recorder : UIView {
        static std::shared_ptr<Recorder> create()
        {
            std::shared_ptr<Recorder> v(new Recorder());
            v->initWithFrame(CGRectMake(0, 0, 100, 100));
            return v;
        }
        void touchesBegan(const UITouchSet&, const std::shared_ptr<UIEvent>&) override { log += "began "; }
        void touchesEnded(const UITouchSet&, const std::shared_ptr<UIEvent>&) override { log += "ended "; }
        void touchesCancelled(const UITouchSet&, const std::shared_ptr<UIEvent>&) override { log += "cancelled "; }
        std::string log;
    };
    auto view = Recorder::create();
    window->addSubview(view);
    touch::tap(window, { 50, 50 });
    EXPECT_EQ(view->log, "began ended ");

    view->log.clear();
    view->addGestureRecognizer(UITapGestureRecognizer::create([&](const auto&) { view->log += "tap "; }));
    touch::tap(window, { 50, 50 });
    EXPECT_EQ(view->log, "began tap cancelled ");
}

} // namespace
