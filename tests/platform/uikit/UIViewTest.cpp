/*
 * Exercises the UIKit-style view layer with gtest: move notifications between superviews and
 * windows, subview order and ownership, frame and autoresizing geometry, layout and drawing
 * deferred to the run loop, layer data, the image catalogue and image-view animation. Each test
 * gets a fresh 320 by 568 window and a shared log from the fixture, which resets the main run loop
 * before and after every test. LoggingView appends each override it receives to a log vector, so
 * tests compare call sequences. Deferred work runs only when a test calls
 * RunLoop::main().runPending() or advance().
 */
#include "platform/uikit/UIView.h"
#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/CGContext.h"
#include "platform/uikit/UIBezierPath.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageCatalog.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIViewAdditions.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include "platform/device/PNGImageCodec.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSData.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace platform;

namespace {

// Logs the notifications a view gets as it moves between superviews and windows.
class LoggingView : public UIView {
public:
    // The constructor is private, so std::make_shared cannot reach it and plain new is used.
    // initWithFrame is then called on the object the shared_ptr already owns.
    static std::shared_ptr<LoggingView> create(std::vector<std::string>& log, const CGRect& frame = CGRectZero)
    {
        std::shared_ptr<LoggingView> view(new LoggingView(log));
        view->initWithFrame(frame);
        return view;
    }
    void willMoveToSuperview(const std::shared_ptr<UIView>& s) override
    {
        // The "(nil)" variant lets a test tell a detach from an attach.
        log_.push_back(s ? "willMoveToSuperview" : "willMoveToSuperview(nil)");
    }
    void didMoveToSuperview() override { log_.push_back("didMoveToSuperview"); }
    void willMoveToWindow(const std::shared_ptr<UIWindow>& w) override
    {
        log_.push_back(w ? "willMoveToWindow" : "willMoveToWindow(nil)");
    }
    // window() is read after the move, so "(nil)" means the view now has no window.
    void didMoveToWindow() override { log_.push_back(window() ? "didMoveToWindow" : "didMoveToWindow(nil)"); }
    void layoutSubviews() override { log_.push_back("layoutSubviews"); }
    // Fills the whole rect red and strokes one blue move-plus-line path. The run-loop test expects
    // exactly these two ops: one fill of (0,0,50,50) and one path with two elements.
    void drawRect(const CGRect& rect) override
    {
        log_.push_back("drawRect");
        CGContextRef context = UIGraphicsGetCurrentContext();
        CGContextSetFillColorWithColor(context, UIColor::redColor());
        CGContextFillRect(context, rect);
        CGContextSetStrokeColorWithColor(context, UIColor::blueColor());
        CGContextMoveToPoint(context, 0, 0);
        CGContextAddLineToPoint(context, 10, 10);
        CGContextStrokePath(context);
    }

private:
    explicit LoggingView(std::vector<std::string>& log)
        : log_(log)
    {
    }
    // Refers to the caller's vector, which must outlive every call that logs.
    std::vector<std::string>& log_;
};

class UIViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset before the window is created, so no pass left over from an earlier test runs here.
        RunLoop::main().resetForTesting();
        window = UIWindow::create(CGRectMake(0, 0, 320, 568));
    }
    void TearDown() override { RunLoop::main().resetForTesting(); }

    std::shared_ptr<UIWindow> window;
    std::vector<std::string> log;
};

// Adding the child to a windowless view fires only superview notifications. Attaching that parent
// to the window later fires only window notifications on the child, because its superview did not
// change.
TEST_F(UIViewTest, MovesBetweenSuperviewsAndWindowsInThePlatformsOrder)
{
    auto child = LoggingView::create(log);
    auto loose = UIView::create();
    loose->addSubview(child);
    EXPECT_EQ(log, (std::vector<std::string> { "willMoveToSuperview", "didMoveToSuperview" }));
    log.clear();
    window->addSubview(loose);
    EXPECT_EQ(log, (std::vector<std::string> { "willMoveToWindow", "didMoveToWindow" }));
    EXPECT_EQ(child->window(), window);
    log.clear();
    loose->removeFromSuperview();
    EXPECT_EQ(log, (std::vector<std::string> { "willMoveToWindow(nil)", "didMoveToWindow(nil)" }));
    log.clear();
    // The child has no window by now, so detaching fires no window notifications.
    // didMoveToSuperview has no nil variant in the log.
    child->removeFromSuperview();
    EXPECT_EQ(log, (std::vector<std::string> { "willMoveToSuperview(nil)", "didMoveToSuperview" }));
    EXPECT_EQ(child->superview(), nullptr);
}

TEST_F(UIViewTest, SubviewOrderTagsAndOwnership)
{
    auto a = UIView::create();
    auto b = UIView::create();
    auto c = UIView::create();
    b->setTag(7);
    auto deep = UIView::create();
    deep->setTag(7);
    c->addSubview(deep);
    window->addSubview(a);
    window->addSubview(b);
    // Index 0 puts c at the back, giving {c, a, b}. Bringing c to the front then gives {a, b, c}.
    window->insertSubview(c, 0);
    EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<UIView>> { c, a, b }));
    window->bringSubviewToFront(c);
    EXPECT_EQ(window->subviews().back(), c);
    window->addSubview(a); // adding again moves it to the front
    EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<UIView>> { b, c, a }));
    // b is a direct subview with tag 7 and is found ahead of deep, which sits one level further
    // down under c.
    EXPECT_EQ(window->viewWithTag(7), b);
    EXPECT_EQ(c->viewWithTag(7), deep);
    EXPECT_EQ(window->viewWithTag(99), nullptr);

    // A view cannot take one of its ancestors as a subview.
    deep->addSubview(c);
    // The add is refused, so c stays under the window.
    EXPECT_EQ(c->superview(), window);

    // The superview is held weakly, the subviews strongly.
    std::weak_ptr<UIView> weakDeep = deep;
    // deep survives this reset because c's subview list still owns it.
    deep.reset();
    EXPECT_FALSE(weakDeep.expired());
    c->removeFromSuperview();
    std::weak_ptr<UIView> weakC = c;
    // Once c is detached, the test holds its last reference. Freeing c also frees deep, which
    // shows the superview link does not keep a child alive.
    c.reset();
    EXPECT_TRUE(weakC.expired());
    EXPECT_TRUE(weakDeep.expired());
}

TEST_F(UIViewTest, FrameBoundsCentreAndAutoresizing)
{
    auto parent = UIView::create(CGRectMake(0, 0, 320, 100));
    auto stretch = UIView::create(CGRectMake(10, 10, 300, 80));
    stretch->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto pinnedRight = UIView::create(CGRectMake(270, 10, 40, 40));
    pinnedRight->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    auto fixed = UIView::create(CGRectMake(10, 10, 40, 40));
    parent->addSubview(stretch);
    parent->addSubview(pinnedRight);
    parent->addSubview(fixed);

    // The parent grows by 160 in width and 100 in height. stretch takes all of it (300+160=460,
    // 80+100=180), pinnedRight's left margin takes the width change (270+160=430), and fixed, with
    // no mask, keeps its frame.
    parent->setFrame(CGRectMake(0, 0, 480, 200));
    EXPECT_EQ(stretch->frame(), CGRectMake(10, 10, 460, 180));
    EXPECT_EQ(pinnedRight->frame(), CGRectMake(430, 10, 40, 40));
    EXPECT_EQ(fixed->frame(), CGRectMake(10, 10, 40, 40));

    // A 40 by 40 view centred on (100,100) has its origin at (80,80).
    fixed->setCenter({ 100, 100 });
    EXPECT_EQ(fixed->frame(), CGRectMake(80, 80, 40, 40));
    fixed->setBounds(CGRectMake(0, 0, 20, 20)); // resizes around the centre
    EXPECT_EQ(fixed->frame(), CGRectMake(90, 90, 20, 20));

    // setLeft moves x only and setWidth keeps the left edge, so the frame is (5,90,50,20). That
    // gives right 5+50=55 and bottom 90+20=110.
    UIViewAdditions::setLeft(*fixed, 5);
    UIViewAdditions::setWidth(*fixed, 50);
    EXPECT_EQ(fixed->frame(), CGRectMake(5, 90, 50, 20));
    EXPECT_EQ(UIViewAdditions::right(*fixed), 55);
    EXPECT_EQ(UIViewAdditions::bottom(*fixed), 110);
}

TEST_F(UIViewTest, LayoutAndDrawingWaitForTheNextTurnOfTheRunLoop)
{
    auto view = LoggingView::create(log, CGRectMake(0, 0, 50, 50));
    // Attaching to the window asks for layout and display, but nothing runs until the loop turns.
    // Layout runs before drawing.
    window->addSubview(view);
    log.clear();
    RunLoop::main().runPending();
    EXPECT_EQ(log, (std::vector<std::string> { "layoutSubviews", "drawRect" }));

    log.clear();
    RunLoop::main().runPending();
    EXPECT_TRUE(log.empty()) << "nothing is redone that was not asked for";

    // The two layout requests coalesce into one layoutSubviews, and no request runs synchronously.
    view->setNeedsLayout();
    view->setNeedsLayout();
    view->setNeedsDisplay();
    EXPECT_TRUE(log.empty());
    RunLoop::main().runPending();
    EXPECT_EQ(log, (std::vector<std::string> { "layoutSubviews", "drawRect" }));

    // drawList holds the ops recorded by the last drawRect.
    const DrawList& drawn = view->drawList();
    ASSERT_EQ(drawn.ops().size(), 2u);
    const auto fills = drawn.opsOfType<DrawFillRect>();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rect, CGRectMake(0, 0, 50, 50));
    EXPECT_EQ(fills[0].color, UIColor::redColor());
    const auto paths = drawn.opsOfType<DrawPath>();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].strokeColor, UIColor::blueColor());
    EXPECT_EQ(paths[0].path.elements().size(), 2u);

    // A loop emptied by a test does not stop later passes.
    view->setNeedsLayout();
    // The reset drops the already scheduled pass. The next setNeedsLayout must still schedule a
    // fresh one, and only layout runs because no display was asked for.
    RunLoop::main().resetForTesting();
    log.clear();
    view->setNeedsLayout();
    RunLoop::main().runPending();
    EXPECT_EQ(log, std::vector<std::string> { "layoutSubviews" });
}

// The window's pass walks only branches with work in them; work asked for deep down, in a branch
// built apart and then attached, or by a layout during the pass itself is still done.
TEST_F(UIViewTest, TheWindowsPassFindsWorkWhereverItWasAsked)
{
    std::vector<std::string> deepLog;
    std::vector<std::string> siblingLog;
    auto middle = UIView::create(CGRectMake(0, 0, 100, 100));
    auto deep = LoggingView::create(deepLog, CGRectMake(0, 0, 10, 10));
    auto sibling = LoggingView::create(siblingLog, CGRectMake(0, 0, 10, 10));
    middle->addSubview(deep);
    window->addSubview(middle);
    window->addSubview(sibling);
    // This first pass clears the work that attaching caused, so later logs show only newly asked
    // work.
    RunLoop::main().runPending();
    deepLog.clear();
    siblingLog.clear();

    // Only the branch that holds deep is walked, so the sibling is neither laid out nor drawn.
    deep->setNeedsDisplay();
    RunLoop::main().runPending();
    EXPECT_EQ(deepLog, std::vector<std::string> { "drawRect" }) << "two levels down";
    EXPECT_TRUE(siblingLog.empty());

    // A branch built while detached, its work asked for before it is attached.
    std::vector<std::string> builtLog;
    auto branch = UIView::create(CGRectMake(0, 0, 50, 50));
    auto inner = UIView::create(CGRectMake(0, 0, 50, 50));
    auto built = LoggingView::create(builtLog, CGRectMake(0, 0, 10, 10));
    inner->addSubview(built);
    branch->addSubview(inner);
    middle->addSubview(branch);
    RunLoop::main().runPending();
    // The attached branch's view is laid out and drawn exactly once each, not once per level it
    // was attached through.
    EXPECT_EQ(std::count(builtLog.begin(), builtLog.end(), "layoutSubviews"), 1);
    EXPECT_EQ(std::count(builtLog.begin(), builtLog.end(), "drawRect"), 1);

    // A layout that asks its subview for layout and drawing gets both in the same pass.
    class ParentView : public UIView {
    public:
        // make_shared works here because ParentView keeps the public default constructor.
        static std::shared_ptr<ParentView> create(const CGRect& frame)
        {
            auto view = std::make_shared<ParentView>();
            view->initWithFrame(frame);
            return view;
        }
        std::shared_ptr<UIView> child;
        // Marks the child during the pass itself. The test expects the child's layout and drawing
        // in that same runPending.
        void layoutSubviews() override
        {
            child->setNeedsLayout();
            child->setNeedsDisplay();
        }
    };
    std::vector<std::string> childLog;
    auto parent = ParentView::create(CGRectMake(0, 0, 20, 20));
    parent->child = LoggingView::create(childLog, CGRectMake(0, 0, 10, 10));
    parent->addSubview(parent->child);
    middle->addSubview(parent);
    RunLoop::main().runPending();
    childLog.clear();
    parent->setNeedsLayout();
    RunLoop::main().runPending();
    EXPECT_EQ(childLog, (std::vector<std::string> { "layoutSubviews", "drawRect" }));
    childLog.clear();
    RunLoop::main().runPending();
    EXPECT_TRUE(childLog.empty()) << "nothing left over for a later pass";
}

TEST_F(UIViewTest, PendingPassForAWindowThatWentRunsNothing)
{
    auto view = LoggingView::create(log, CGRectMake(0, 0, 50, 50));
    window->addSubview(view);
    std::weak_ptr<UIWindow> weakWindow = window;
    // The pass scheduled by addSubview is still pending. The window is freed anyway, which shows
    // that the view, kept alive by the test, does not own its window.
    window.reset();
    EXPECT_TRUE(weakWindow.expired());
    RunLoop::main().runPending();
    // With the window gone, the pending pass lays nothing out.
    EXPECT_EQ(std::count(log.begin(), log.end(), "layoutSubviews"), 0);
}

TEST_F(UIViewTest, LayersKeepTheirLookAsData)
{
    auto ring = UIImageView::create(CGRectMake(0, 0, 60, 40));
    // A radius of 30 on a 60 by 40 view. clipsToBounds is expected to show up as the layer's
    // masksToBounds.
    ring->layer().setCornerRadius(30);
    ring->setClipsToBounds(true);
    auto shape = CAShapeLayer::layer();
    const CGRect b = ring->bounds();
    // Centre (30,20) and radius min(30,20)=20. Sweeping from -pi/2 to 3pi/2 draws a full circle
    // that starts at the top.
    shape->setPath(UIBezierPath::bezierPathWithArcCenter({ CGRectGetMidX(b), CGRectGetMidY(b) },
        std::min(CGRectGetMidX(b), CGRectGetMidY(b)), -M_PI / 2, 3 * M_PI / 2, true)
                       .CGPath());
    shape->setStrokeColor(UIColor::whiteColor());
    // No fill colour, so the shape only strokes its path.
    shape->setFillColor(std::nullopt);
    shape->setLineWidth(4);
    ring->layer().addSublayer(shape);

    EXPECT_TRUE(ring->layer().masksToBounds());
    ASSERT_EQ(ring->layer().sublayers().size(), 1u);
    const auto& arc = shape->path().elements().at(0);
    EXPECT_EQ(arc.type, CGPathElement::Arc);
    EXPECT_EQ(arc.center, (CGPoint { 30, 20 }));
    EXPECT_EQ(arc.radius, 20);
    EXPECT_TRUE(arc.clockwise);
    EXPECT_EQ(shape->superlayer().get(), &ring->layer());
    // Background colour and alpha are forwarded to the layer, and alpha becomes the layer's float
    // opacity.
    ring->setBackgroundColor(UIColor::blackColor());
    EXPECT_EQ(ring->layer().backgroundColor(), UIColor::blackColor());
    ring->setAlpha(0.8);
    EXPECT_FLOAT_EQ(ring->layer().opacity(), 0.8f);
}

TEST_F(UIViewTest, ImagesByNameFromTheCatalogue)
{
    // The process id keeps the directory apart from those of concurrent test runs.
    const auto dir = std::filesystem::temp_directory_path() / ("uikit-images-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto writePng = [&](const std::string& file, long w, long h) {
        const auto png = PNGImageCodec::encode(Bitmap(w, h, Rgba { 255, 0, 0, 255 }));
        ASSERT_TRUE(png.hasValue());
        ASSERT_TRUE(NSData::writeToFile(png.value(), dir / file, true));
    };
    // The @2x file is twice the pixel size of the plain one. notes.png below holds text, not PNG
    // data.
    writePng("hook@2x.png", 40, 30);
    writePng("hook.png", 20, 15);
    writePng("remember.png", 22, 22);
    std::filesystem::path notImage = dir / "notes.png";
    ASSERT_TRUE(NSData::writeToFile("not an image", notImage, true));

    auto& catalogue = UIImageCatalog::shared();
    catalogue.removeAllForTesting();
    // Only the three real PNGs count; notes.png does not.
    EXPECT_EQ(catalogue.registerDirectory(dir.string()), 3);

    // "hook" resolves to the @2x file, so the size in points is 40/2 by 30/2 = 20 by 15.
    auto hook = UIImage::imageNamed("hook");
    ASSERT_TRUE(hook);
    EXPECT_EQ(hook->scale(), 2);
    EXPECT_EQ(hook->size(), (CGSize { 20, 15 }));
    EXPECT_EQ(hook->filePath(), (dir / "hook@2x.png").string());
    // The ".png" suffix is ignored, and the same instance is returned.
    EXPECT_EQ(UIImage::imageNamed("hook.png"), hook);
    auto remember = UIImage::imageNamed("remember");
    ASSERT_TRUE(remember);
    EXPECT_EQ(remember->scale(), 1);
    EXPECT_EQ(remember->size(), (CGSize { 22, 22 }));
    EXPECT_EQ(UIImage::imageNamed("notes"), nullptr);
    EXPECT_EQ(UIImage::imageNamed("home_up_button"), nullptr);

    // Insets of 10, 11, 10, 11 are set on a new resizable image of the same size. The original
    // stays non-resizable.
    auto stretched = remember->resizableImageWithCapInsets(UIEdgeInsetsMake(10, 11, 10, 11));
    EXPECT_TRUE(stretched->isResizable());
    EXPECT_EQ(stretched->capInsets(), UIEdgeInsetsMake(10, 11, 10, 11));
    EXPECT_EQ(stretched->size(), remember->size());
    EXPECT_FALSE(remember->isResizable());

    // Built from raw bytes with no name to imply a scale, so the size is the full 40 by 30 pixels.
    // A failed read gives empty data, and the ASSERT then fails.
    auto fromData = UIImage::imageWithData(NSData::dataWithContentsOfFile(dir / "hook@2x.png").value_or(""));
    ASSERT_TRUE(fromData);
    EXPECT_EQ(fromData->size(), (CGSize { 40, 30 }));
    // A PNG signature followed by junk still fails to decode.
    EXPECT_EQ(UIImage::imageWithData("\x89PNG garbage"), nullptr);
    // The 1 by 1 frames below take four bytes per pixel, so a 2 by 2 image needs 16 bytes; three
    // are refused.
    EXPECT_EQ(UIImage::imageWithRGBA(2, 2, 1, std::vector<std::uint8_t>(3)), nullptr);

    catalogue.removeAllForTesting();
    std::filesystem::remove_all(dir);
}

TEST_F(UIViewTest, ImageViewAnimatesOnTheRunLoopClock)
{
    std::vector<std::shared_ptr<const UIImage>> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(UIImage::imageWithRGBA(1, 1, 1, { 0, 0, 0, static_cast<std::uint8_t>(i) }));
    auto view = UIImageView::createWithImage(frames[0]);
    EXPECT_EQ(view->frame().size, (CGSize { 1, 1 }));
    view->setAnimationImages(frames);
    // 0.4 seconds over four frames gives 0.1 seconds per frame.
    view->setAnimationDuration(0.4);
    EXPECT_EQ(view->displayedImage(), frames[0]);
    view->startAnimating();
    EXPECT_TRUE(view->isAnimating());
    // 0.25 s falls in the third slot (0.2 to 0.3), so the frame index is 2.
    RunLoop::main().advance(0.25);
    EXPECT_EQ(view->currentAnimationFrame(), 2);
    EXPECT_EQ(view->displayedImage(), frames[2]);
    // The total is now 0.45 s, which wraps to 0.05 s into the second cycle, so the frame is 0.
    RunLoop::main().advance(0.2);
    EXPECT_EQ(view->currentAnimationFrame(), 0);
    // Stopping shows the still image again, which here is frames[0].
    view->stopAnimating();
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->displayedImage(), frames[0]);

    // One repeat lasts 0.4 s. Advancing 0.5 s passes its end, so the animation stops on its own.
    view->setAnimationRepeatCount(1);
    view->startAnimating();
    RunLoop::main().advance(0.5);
    EXPECT_FALSE(view->isAnimating());
}

} // namespace
