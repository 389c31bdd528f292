#pragma once

// A screen's controller: it owns the screen's root view, loads it lazily (`view()` runs loadView
// and then viewDidLoad, exactly once), and hears when the screen comes into view and goes.
//
// Appearance. The four calls viewWillAppear, viewDidAppear, viewWillDisappear and viewDidDisappear
// come from whoever puts the controller's view on screen: the window for its root view controller,
// a navigation or tab bar controller for the child it shows, a presenting controller for the one it
// presents. A transition sends, in this order: will-disappear to the controller going, will-appear
// to the one coming, then (after the animation, on the main run loop's clock) did-disappear to the
// one gone and did-appear to the one shown. A controller forwards its own calls to its children
// whose views lie inside its view (shouldAutomaticallyForwardAppearanceMethods, true by default);
// containers name the one child they show instead. A child added to a parent that is already on
// screen appears when its view enters the window, and disappears when it leaves it. Calls are kept
// balanced: a controller on screen is not told again that it appears.
//
// Ownership: a controller owns its view and its children; children, the view's delegate link and
// the presenting link are weak. Controllers are made by factories (`create`, or a subclass's own,
// which constructs it and runs initWithNibName), since they hand out weak references to themselves.
// Main thread only.

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class NSBundle;
class UINavigationController;
class UINavigationItem;
class UIScrollView;
class UITabBarController;
class UITabBarItem;

using UIRectEdge = unsigned;
enum : UIRectEdge {
    UIRectEdgeNone = 0,
    UIRectEdgeTop = 1 << 0,
    UIRectEdgeLeft = 1 << 1,
    UIRectEdgeBottom = 1 << 2,
    UIRectEdgeRight = 1 << 3,
    UIRectEdgeAll = UIRectEdgeTop | UIRectEdgeLeft | UIRectEdgeBottom | UIRectEdgeRight,
};

enum UIModalPresentationStyle {
    UIModalPresentationFullScreen = 0,
    UIModalPresentationPageSheet,
    UIModalPresentationFormSheet,
    UIModalPresentationCurrentContext,
    UIModalPresentationCustom,
    UIModalPresentationOverFullScreen,
    UIModalPresentationOverCurrentContext,
    UIModalPresentationPopover,
    UIModalPresentationNone = -1,
};

enum UIModalTransitionStyle {
    UIModalTransitionStyleCoverVertical = 0,
    UIModalTransitionStyleFlipHorizontal,
    UIModalTransitionStyleCrossDissolve,
    UIModalTransitionStylePartialCurl,
};

class UIViewController : public UIResponder, public UIViewDelegate {
public:
    static std::shared_ptr<UIViewController> create();
    ~UIViewController() override;

    // The view: loaded on first use.
    std::shared_ptr<UIView> view();
    void setView(std::shared_ptr<UIView> view);
    bool isViewLoaded() const { return view_ != nullptr; }
    // Makes the root view; the default is a plain view as large as the screen.
    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void didReceiveMemoryWarning() { }

    // Appearance (see the header comment). The base viewDidAppear runs the process-wide hook.
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    // Containers call these around putting a child's view on screen or taking it away; the
    // controller's own calls go out from here, and on to the children it forwards to.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance() const { return appearance_; }

    // A hook around every controller's base viewDidAppear in the current process (an
    // application's category applies to its own classes only): it gets the controller, the
    // animated flag and the platform's own viewDidAppear to call when it is done. Answers the hook
    // it replaced, so a caller can chain to it. Code outside any process shares one hook.
    using ViewDidAppearHook
        = std::function<void(UIViewController& controller, bool animated, const std::function<void()>& callOriginal)>;
    static ViewDidAppearHook setViewDidAppearHook(ViewDidAppearHook hook);

    // Layout hooks from the root view (UIViewDelegate).
    void viewWillLayoutSubviews() override { }
    void viewDidLayoutSubviews() override { }

    // Titles and bar items. Setting the title also titles the navigation item and the tab bar item.
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    std::shared_ptr<UINavigationItem> navigationItem();
    virtual std::shared_ptr<UITabBarItem> tabBarItem();
    void setTabBarItem(std::shared_ptr<UITabBarItem> item);
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }
    // Which edges of the screen the view reaches under the bars (see UINavigationController).
    UIRectEdge edgesForExtendedLayout() const { return edgesForExtendedLayout_; }
    void setEdgesForExtendedLayout(UIRectEdge edges) { edgesForExtendedLayout_ = edges; }
    bool extendedLayoutIncludesOpaqueBars() const { return extendedLayoutIncludesOpaqueBars_; }
    void setExtendedLayoutIncludesOpaqueBars(bool includes) { extendedLayoutIncludesOpaqueBars_ = includes; }
    // While on, the scroll view that is the view or its first subview takes the bars' overlap of
    // the view (see setBarOverlap) as extra content inset, so its first and last rows scroll clear
    // of translucent bars; insets the application sets itself are kept beside it.
    bool automaticallyAdjustsScrollViewInsets() const { return automaticallyAdjustsScrollViewInsets_; }
    void setAutomaticallyAdjustsScrollViewInsets(bool adjusts);
    // How far the container's bars reach over the view (top: a navigation bar, bottom: a tab bar),
    // told by the container each time it lays the view out.
    void setBarOverlap(const UIEdgeInsets& overlap);
    const UIEdgeInsets& barOverlap() const { return barOverlap_; }
    UIModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { modalPresentationStyle_ = style; }
    UIModalTransitionStyle modalTransitionStyle() const { return modalTransitionStyle_; }
    void setModalTransitionStyle(UIModalTransitionStyle style) { modalTransitionStyle_ = style; }

    // Controller hierarchy.
    std::shared_ptr<UIViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return children_; }
    // Calls the child's willMoveToParentViewController(this); the caller adds the child's view and
    // then calls didMoveToParentViewController itself, as on the platform.
    void addChildViewController(const std::shared_ptr<UIViewController>& child);
    // Calls didMoveToParentViewController(null); the caller calls willMove first.
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(const std::shared_ptr<UIViewController>& /*parent*/) { }
    virtual void didMoveToParentViewController(const std::shared_ptr<UIViewController>& /*parent*/) { }
    // The nearest navigation (tab bar) controller among this controller's ancestors, this one
    // excluded.
    std::shared_ptr<UINavigationController> navigationController() const;
    std::shared_ptr<UITabBarController> tabBarController() const;

    // Modal presentation (UIViewControllerPresentation.cpp). The presented controller's view covers
    // the window; the completion runs once the transition has ended (0.4 s when animated).
    void presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
        std::function<void()> completion);
    // Dismisses the controller this one presented, or else this one (or the ancestor that was
    // presented).
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion);
    std::shared_ptr<UIViewController> presentedViewController() const;
    std::shared_ptr<UIViewController> presentingViewController() const;
    static constexpr double presentationDuration = 0.4;

    // Responder: the view's superview, or the presenting controller.
    std::shared_ptr<UIResponder> nextResponder() const override;

    // Window moves of the root view (UIViewDelegate).
    void viewWillMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) override;
    void viewDidMoveToWindow(const std::shared_ptr<UIWindow>& window) override;
    // Layout of the root view (UIViewDelegate): a scroll view added since the container's last
    // layout takes the bars' overlap here.
    void viewLayoutWillRun() final { applyBarOverlap(); }

protected:
    UIViewController() = default;
    // The designated initialiser, run once by the factories right after construction.
    virtual void initWithNibName(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle);

    // The children this controller's appearance calls go on to: by default those whose views lie
    // inside its view.
    virtual std::vector<std::shared_ptr<UIViewController>> childViewControllersForAppearance();

    // While a container moves a child's view in or out of the window, the child does not take the
    // move for an appearance of its own.
    class ViewMoveScope {
    public:
        explicit ViewMoveScope(const std::shared_ptr<UIViewController>& controller);
        ~ViewMoveScope();
        ViewMoveScope(const ViewMoveScope&) = delete;
        ViewMoveScope& operator=(const ViewMoveScope&) = delete;

    private:
        std::shared_ptr<UIViewController> controller_;
    };

    bool hasOwnTabBarItem() const { return tabBarItem_ != nullptr; }

    // Links a child without the platform's will/did-move calls (containers send them themselves).
    void attachChild(const std::shared_ptr<UIViewController>& child);
    void detachChild(const std::shared_ptr<UIViewController>& child);

private:
    void forwardAppearance(bool begin, bool isAppearing, bool animated);
    void finishPresentationNow();
    void applyBarOverlap();

    std::shared_ptr<UIView> view_;
    bool loadingView_ = false;
    Appearance appearance_ = Appearance::Disappeared;
    bool appearanceAnimated_ = false;
    int viewMoves_ = 0;
    // Set between a window move's will and did halves when the move made this controller appear
    // or disappear.
    bool windowMoveTransition_ = false;
    std::optional<std::string> title_;
    std::shared_ptr<UINavigationItem> navigationItem_;
    std::shared_ptr<UITabBarItem> tabBarItem_;
    bool hidesBottomBarWhenPushed_ = false;
    UIRectEdge edgesForExtendedLayout_ = UIRectEdgeAll;
    bool extendedLayoutIncludesOpaqueBars_ = false;
    bool automaticallyAdjustsScrollViewInsets_ = true;
    UIEdgeInsets barOverlap_;
    // The part of `insetScrollView_`'s content inset that is the bars' overlap.
    UIEdgeInsets appliedOverlap_;
    std::weak_ptr<UIScrollView> insetScrollView_;
    UIModalPresentationStyle modalPresentationStyle_ = UIModalPresentationFullScreen;
    UIModalTransitionStyle modalTransitionStyle_ = UIModalTransitionStyleCoverVertical;
    std::weak_ptr<UIViewController> parent_;
    std::vector<std::shared_ptr<UIViewController>> children_;
    std::shared_ptr<UIViewController> presented_;
    std::weak_ptr<UIViewController> presenting_;
    // The presentation or dismissal under way, ended by its animation or by the next one.
    struct PresentationTransition;
    std::shared_ptr<PresentationTransition> presentationTransition_;
};

} // namespace platform
