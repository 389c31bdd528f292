#pragma once

// A rectangle of the screen in the retained view tree. A view holds its subviews strongly, back to
// front, and its superview weakly; the window at the top of a tree is a view too (UIWindow).
// Everything a person sees is a property here or in a subclass (frame, colours, the layer's
// corners and border, labels' lines, images), so tests can check a screen and the simulator can
// draw it; views that draw themselves record their drawRect into a DrawList.
//
// Created through static factories only (`UIView::create(frame)`), since adding a subview hands it
// a weak reference to its superview. A subclass gives itself a protected constructor and a factory
// that constructs it and then calls `initWithFrame`, which it overrides (calling the base first) to
// build its subviews:
//
//   std::shared_ptr<BadgeView> BadgeView::create(const CGRect& frame)
//   {
//       std::shared_ptr<BadgeView> view(new BadgeView());
//       view->initWithFrame(frame);
//       return view;
//   }
//
// Layout and drawing are deferred as on the phone: setNeedsLayout / setNeedsDisplay mark the view,
// and the window runs layoutIfNeeded and displayIfNeeded over its tree on the next turn of the main
// run loop; tests may call them directly. Main thread only.

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/DrawList.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIViewAnimationOptions.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class CALayer;
class UIWindow;
class UIEvent;
class UIGestureRecognizer;
class UIScrollView;

enum UIViewContentMode {
    UIViewContentModeScaleToFill,
    UIViewContentModeScaleAspectFit,
    UIViewContentModeScaleAspectFill,
    UIViewContentModeRedraw,
    UIViewContentModeCenter,
    UIViewContentModeTop,
    UIViewContentModeBottom,
    UIViewContentModeLeft,
    UIViewContentModeRight,
    UIViewContentModeTopLeft,
    UIViewContentModeTopRight,
    UIViewContentModeBottomLeft,
    UIViewContentModeBottomRight,
};

using UIViewAutoresizing = unsigned;
enum : UIViewAutoresizing {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
    UIViewAutoresizingFlexibleWidth = 1 << 1,
    UIViewAutoresizingFlexibleRightMargin = 1 << 2,
    UIViewAutoresizingFlexibleTopMargin = 1 << 3,
    UIViewAutoresizingFlexibleHeight = 1 << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

// What a view controller hears from its root view. A controller (a UIResponder) that also derives
// from this class and is set as a view's viewDelegate is that view's next responder and gets these
// calls; the controller layer builds appearance on them.
class UIViewDelegate {
public:
    virtual ~UIViewDelegate() = default;
    virtual void viewWillMoveToWindow(const std::shared_ptr<UIWindow>& /*newWindow*/) { }
    virtual void viewDidMoveToWindow(const std::shared_ptr<UIWindow>& /*window*/) { }
    // The controller layer's own step of a layout pass, ahead of viewWillLayoutSubviews, which
    // subclasses override without calling up.
    virtual void viewLayoutWillRun() { }
    virtual void viewWillLayoutSubviews() { }
    virtual void viewDidLayoutSubviews() { }
};

class UIView : public UIResponder {
public:
    static std::shared_ptr<UIView> create(const CGRect& frame = CGRectZero);
    ~UIView() override;

    // Geometry (UIViewGeometry.cpp). Frame and bounds share their size; the bounds' origin is the
    // scroll position of the content (a scroll view's content offset).
    CGRect frame() const { return frame_; }
    void setFrame(const CGRect& frame);
    CGRect bounds() const { return { boundsOrigin_, frame_.size }; }
    void setBounds(const CGRect& bounds);
    CGPoint center() const;
    void setCenter(CGPoint center);
    // Null `view`: the window (or the top of the tree when the view is in none).
    CGPoint convertPointToView(CGPoint point, const std::shared_ptr<const UIView>& view) const;
    CGPoint convertPointFromView(CGPoint point, const std::shared_ptr<const UIView>& view) const;
    CGRect convertRectToView(const CGRect& rect, const std::shared_ptr<const UIView>& view) const;
    CGRect convertRectFromView(const CGRect& rect, const std::shared_ptr<const UIView>& view) const;
    // The size the view would like within `size`; a plain view keeps its own.
    virtual CGSize sizeThatFits(CGSize size);
    virtual void sizeToFit();
    UIViewAutoresizing autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(UIViewAutoresizing mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool autoresizes) { autoresizesSubviews_ = autoresizes; }
    UIViewContentMode contentMode() const { return contentMode_; }
    void setContentMode(UIViewContentMode mode) { contentMode_ = mode; }

    // Hierarchy (UIViewHierarchy.cpp).
    std::shared_ptr<UIView> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    std::shared_ptr<UIWindow> window() const;
    // Adding a view takes it from its old superview; adding it again brings it to the front.
    // A view cannot be added to itself or to one of its own subviews.
    void addSubview(const std::shared_ptr<UIView>& view);
    void insertSubview(const std::shared_ptr<UIView>& view, long atIndex);
    void insertSubviewAboveSubview(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& siblingSubview);
    void insertSubviewBelowSubview(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& siblingSubview);
    // The view may be destroyed by this call when its superview held the last reference.
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<UIView>& view);
    void sendSubviewToBack(const std::shared_ptr<UIView>& view);
    void exchangeSubviewAtIndex(long index1, long withSubviewAtIndex);
    bool isDescendantOfView(const std::shared_ptr<const UIView>& view) const;
    // This view or the first of its descendants (depth first, in subview order) with the tag.
    std::shared_ptr<UIView> viewWithTag(long tag);
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }

    // Look. Colour, opacity, hiding and clipping are the layer's (one value for both).
    CALayer& layer() const { return *layer_; }
    const std::shared_ptr<CALayer>& layerPtr() const { return layer_; }
    std::optional<UIColor> backgroundColor() const;
    void setBackgroundColor(std::optional<UIColor> color);
    CGFloat alpha() const;
    void setAlpha(CGFloat alpha);
    bool isHidden() const;
    void setHidden(bool hidden);
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    bool isOpaque() const;
    void setOpaque(bool opaque);
    // Null: the superview's tint (the phone's blue at the top).
    UIColor tintColor() const;
    void setTintColor(std::optional<UIColor> color) { tintColor_ = color; }

    // Events.
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }
    // The deepest visible, interactive view under the point (in this view's bounds coordinates),
    // or null (UIViewHitTest.cpp). A hidden view, one with alpha below 0.01 or with user
    // interaction off is never hit and hides its subviews; a subview is hit only where it lies
    // inside its superview's bounds.
    virtual std::shared_ptr<UIView> hitTest(CGPoint point, const std::shared_ptr<UIEvent>& event);
    virtual bool pointInside(CGPoint point, const std::shared_ptr<UIEvent>& event);
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }

    // Responder. The next responder is the view's controller when it has one, else its superview.
    std::shared_ptr<UIResponder> nextResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const override;
    // Resigns the first responder when it is this view or inside it; with `force`, even when it
    // would refuse. Answers whether no first responder is left inside.
    bool endEditing(bool force);
    // The view controller hook (see UIViewDelegate): set by the controller that owns this view.
    std::shared_ptr<UIResponder> viewDelegate() const { return viewDelegate_.lock(); }
    void setViewDelegate(const std::weak_ptr<UIResponder>& controller) { viewDelegate_ = controller; }

    // Layout (UIViewLayout.cpp).
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Runs layoutSubviews on this view when marked, then on every marked view below it.
    void layoutIfNeeded();
    virtual void layoutSubviews();

    // Drawing (UIViewLayout.cpp).
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const CGRect& rect);
    bool needsDisplay() const { return needsDisplay_; }
    // Runs drawRect on this view and every view below it that is marked.
    void displayIfNeeded();
    // What drawRect recorded, drawing first when the view is marked.
    const DrawList& drawList();
    virtual void drawRect(const CGRect& rect);

    // Tree notifications, in the platform's order: willMoveToSuperview, willMoveToWindow,
    // didMoveToWindow, didMoveToSuperview; the superview hears didAddSubview / willRemoveSubview.
    virtual void willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview);
    virtual void didMoveToSuperview();
    virtual void willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow);
    virtual void didMoveToWindow();
    virtual void didAddSubview(const std::shared_ptr<UIView>& subview);
    virtual void willRemoveSubview(const std::shared_ptr<UIView>& subview);

    virtual bool isWindow() const { return false; }
    // The scroll view whose content a controller's bars inset when this view is the controller's
    // view or its first subview: a scroll view's own, a web view's page's; none for other views.
    virtual std::shared_ptr<UIScrollView> scrollViewForBarInsets() { return nullptr; }

    // Animations (UIViewAnimation.cpp). Changes made inside take their final values at once; the
    // animation only runs on the main run loop's clock (see UIAnimationRegistry): the completion
    // gets YES after delay + duration, or NO when a later animation of the same property of the
    // same view, or the layer's removeAllAnimations, cut it short.
    static void animateWithDuration(double duration, std::function<void()> animations);
    static void animateWithDuration(double duration, std::function<void()> animations,
        std::function<void(bool finished)> completion);
    static void animateWithDuration(double duration, double delay, UIViewAnimationOptions options,
        std::function<void()> animations, std::function<void(bool finished)> completion);
    // The begin/commit form: settings apply to the innermost open animation. The did-stop call
    // (the platform's delegate and selector) is skipped when a delegate was set and has gone.
    using AnimationDidStop = std::function<void(const std::string& animationID, bool finished, void* context)>;
    static void beginAnimations(const std::string& animationID, void* context);
    static void commitAnimations();
    static void setAnimationDuration(double duration);
    static void setAnimationDelay(double delay);
    static void setAnimationCurve(UIViewAnimationCurve curve);
    static void setAnimationBeginsFromCurrentState(bool fromCurrentState);
    static void setAnimationDelegate(std::weak_ptr<const void> delegate);
    static void setAnimationDidStopSelector(AnimationDidStop didStop);
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();

protected:
    UIView();
    // Tells an open animation that a property of this view's layer ("position", "bounds",
    // "opacity", "backgroundColor"; "frame" is position and bounds) is about to change.
    void animatablePropertyWillChange(const char* layerKey);
    // The designated initialiser, run once by the factory right after construction.
    virtual void initWithFrame(const CGRect& frame);
    // Applies autoresizing masks of the subviews after this view's size changed.
    void resizeSubviewsWithOldSize(CGSize oldSize);

private:
    friend class UIWindow;
    void insertSubviewAt(const std::shared_ptr<UIView>& view, std::size_t index);
    void notifyWillMoveToWindow(const std::shared_ptr<UIWindow>& newWindow);
    void notifyDidMoveToWindow();
    void sizeDidChange(CGSize oldSize);
    // Offset that takes this view's bounds coordinates to the top of its tree, and the top.
    CGPoint offsetToTop(const UIView** top) const;
    void scheduleWindowUpdate();
    // Marks every view above this one as holding work below it, so the window's pass walks only
    // the branches that have some.
    void markAncestorsPending(bool layout, bool display);

    CGRect frame_;
    CGPoint boundsOrigin_;
    std::vector<std::shared_ptr<UIView>> subviews_;
    std::weak_ptr<UIView> superview_;
    std::weak_ptr<UIResponder> viewDelegate_;
    std::shared_ptr<CALayer> layer_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers_;
    long tag_ = 0;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool exclusiveTouch_ = false;
    bool autoresizesSubviews_ = true;
    UIViewAutoresizing autoresizingMask_ = UIViewAutoresizingNone;
    UIViewContentMode contentMode_ = UIViewContentModeScaleToFill;
    std::optional<UIColor> tintColor_;
    bool needsLayout_ = true;
    bool needsDisplay_ = true;
    // Some view below this one needs layout or drawing.
    bool layoutBelow_ = false;
    bool displayBelow_ = false;
    DrawList drawList_;
};

} // namespace platform
