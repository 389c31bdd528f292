#pragma once

// Drives the screen as a person would, for tests and for the simulator's control API: it describes
// what shows (a tree of the visible views as JSON, with the alert or action sheet on screen),
// finds views by the text they show, by class or by tag, and acts through the same paths a
// person's fingers take — touches sent to the window and hit-tested there, typing into the first
// responder through its own checks, drags of scroll views, taps on an alert's buttons. Time moves
// only through the driver's clock operations (the main run loop's, virtual in tests).
//
// A view is visible when it is in the window, neither it nor an ancestor is hidden or nearly
// transparent (alpha below 0.01), and some of it lies inside the window and inside every ancestor
// that clips. Class names come from the object's dynamic type, without namespaces, so the
// application's own classes show under their names.
//
//   UIDriver driver(window);
//   driver.typeText("zhangsan");            // into the focused field
//   driver.tap(driver.findViewByText("登录"));
//   driver.settle();                        // until no animation or transition runs
//   nlohmann::json screen = driver.describeScreen();

#include "platform/uikit/CGGeometry.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct NSIndexPath;
class UIScrollView;
class UITableView;
class UITouch;
class UIView;
class UIWindow;

class UIDriver {
public:
    // Drives `window`, or the key window of the moment when null.
    explicit UIDriver(std::shared_ptr<UIWindow> window = nullptr);

    std::shared_ptr<UIWindow> window() const;

    // Describing.
    enum class Hidden { Skip, Include };
    nlohmann::json describeScreen(Hidden hidden = Hidden::Skip) const;
    nlohmann::json describeView(const std::shared_ptr<UIView>& view, Hidden hidden = Hidden::Skip) const;
    static std::string classNameOf(const UIView& view);
    // The text a view shows itself (a label's text, a field's text or its placeholder while empty),
    // or null.
    static std::optional<std::string> shownText(const UIView& view);

    // Finding, among visible views, front-most first.
    std::shared_ptr<UIView> findViewByText(const std::string& text) const;
    std::vector<std::shared_ptr<UIView>> findViewsByText(const std::string& text) const;
    std::shared_ptr<UIView> findViewByClass(const std::string& className) const;
    std::vector<std::shared_ptr<UIView>> findViewsByClass(const std::string& className) const;
    std::shared_ptr<UIView> findViewByTag(long tag) const;
    bool isVisible(const UIView& view) const;
    // The part of the view that shows, in window coordinates (CGRectNull when none does).
    CGRect visibleRect(const UIView& view) const;

    // Acting. Each answers whether it could act; lastError says why not.
    // Touch down and up at the middle of the view's visible part.
    bool tap(const std::shared_ptr<UIView>& view);
    bool tapText(const std::string& text);
    bool tapAt(CGPoint pointInWindow);
    // Touch down on the view, move the finger well outside it, lift (a cancelled press).
    bool pressAndDragOut(const std::shared_ptr<UIView>& view);
    // One finger from `from` to `to` in `steps` moves, then lifted.
    bool drag(CGPoint from, CGPoint to, int steps = 10);
    // A person's swipe on a scroll view: the finger moves by (dx, dy).
    bool swipe(const std::shared_ptr<UIScrollView>& scrollView, CGFloat dx, CGFloat dy);
    // The view showing `text`, looked for as a person would: while it does not show, `scrollView`
    // is swiped by `dy` points and the motion let settle, at most `swipes` times. Null if it never
    // shows (or there is no scroll view to swipe).
    std::shared_ptr<UIView> findViewByTextSwiping(const std::string& text,
        const std::shared_ptr<UIScrollView>& scrollView, CGFloat dy, int swipes);
    // A person's pinch on a scroll view: the fingers spread (scale above 1) or close by `scale`.
    // Refused when the scroll view has nothing to zoom or its limits allow no zoom.
    bool pinch(const std::shared_ptr<UIScrollView>& scrollView, CGFloat scale);
    // Types into the first responder, one character at a time ("\n" is the return key).
    bool typeText(const std::string& text);
    bool deleteBackward(int count = 1);
    // Taps the button of the alert (else the action sheet) on screen with that title or index.
    bool chooseAlertButton(const std::string& title);
    bool chooseAlertButtonAtIndex(long buttonIndex);
    bool chooseActionSheetButton(const std::string& title);
    // Scrolls the row into view and taps its cell.
    bool selectTableRow(const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath);

    // Time.
    void advance(double seconds);
    // Runs the main loop's pending work, moving the clock on as far as needed, until nothing is
    // ready to run and no animation, transition or scroll view motion is under way; false when
    // that takes longer than `maxSeconds` (of virtual time, or real time on a real clock).
    bool settle(double maxSeconds = 30);
    bool isBusy() const;

    const std::string& lastError() const { return lastError_; }

    // Forgets alerts, action sheets and appearance-proxy settings (each test starts clean).
    static void resetPlatformForTesting();

private:
    // Runs the window's pending layout, so frames are what a person would see.
    void refresh() const;
    CGRect visibleRectNow(const UIView& view) const;
    bool isVisibleNow(const UIView& view) const;
    nlohmann::json describeNode(const std::shared_ptr<UIView>& view, Hidden hidden) const;
    bool fail(std::string error) const;
    void sendTouch(const std::shared_ptr<UITouch>& touch) const;

    std::shared_ptr<UIWindow> window_;
    mutable std::string lastError_;
};

} // namespace platform
