#pragma once

// The blocking progress view: a view that covers another view (its superview, whose bounds it
// takes) and shows a dark rounded panel in its middle with a spinning indicator, a custom view or
// only text, and up to two lines of text under it. While it is shown, every touch inside it lands
// on it (or on its custom view), never on the views beneath: that is what makes it blocking.
//
// Showing and hiding fade the view over 0.3 s (UIView animations, on the main run loop's clock).
// While a hide fades, the view keeps a trace of opacity that still blocks touches; when it is
// over, the view is fully transparent and lets touches through, and it leaves its superview when
// told to remove itself on hiding; then its delegate (held weakly) hears hudWasHidden.
// Main thread only.
//
//   auto hud = MBProgressHUD::showHUDAddedTo(view, true);
//   hud->setLabelText("加载中");
//   ...
//   MBProgressHUD::hideHUDForView(view, true);

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <string>

namespace platform {

class MBProgressHUD;
class UIActivityIndicatorView;
class UILabel;
class UIWindow;

enum MBProgressHUDMode {
    // A spinning indicator above the texts.
    MBProgressHUDModeIndeterminate,
    // The custom view above the texts.
    MBProgressHUDModeCustomView,
    // The texts alone.
    MBProgressHUDModeText,
};

class MBProgressHUDDelegate {
public:
    virtual ~MBProgressHUDDelegate() = default;
    virtual void hudWasHidden(const std::shared_ptr<MBProgressHUD>& /*hud*/) { }
};

class MBProgressHUD : public UIView {
public:
    // initWithFrame: not shown until `show`.
    static std::shared_ptr<MBProgressHUD> create(const CGRect& frame = CGRectZero);
    // initWithView: the view's bounds; not yet added to it, not shown.
    static std::shared_ptr<MBProgressHUD> createWithView(const std::shared_ptr<UIView>& view);
    // initWithWindow:
    static std::shared_ptr<MBProgressHUD> createWithWindow(const std::shared_ptr<UIWindow>& window);
    // A new view over `view`, added to it and shown; it removes itself from the view on hiding.
    static std::shared_ptr<MBProgressHUD> showHUDAddedTo(const std::shared_ptr<UIView>& view, bool animated);
    // Hides the top-most progress view in `view`, which then removes itself; false when there is none.
    static bool hideHUDForView(const std::shared_ptr<UIView>& view, bool animated);
    // The top-most progress view among the subviews of `view`, or null.
    static std::shared_ptr<MBProgressHUD> HUDForView(const std::shared_ptr<UIView>& view);

    ~MBProgressHUD() override;

    void show(bool animated);
    void hide(bool animated);
    // hide:afterDelay: — the delay runs on the main run loop's clock; showing again cancels it.
    void hideAfterDelay(bool animated, double afterDelay);

    MBProgressHUDMode mode() const { return mode_; }
    void setMode(MBProgressHUDMode mode);
    const std::string& labelText() const { return labelText_; }
    void setLabelText(const std::string& text);
    const std::string& detailsLabelText() const { return detailsLabelText_; }
    void setDetailsLabelText(const std::string& text);
    // Shown in the custom-view mode at its own size; the progress view holds it strongly.
    const std::shared_ptr<UIView>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<UIView> view);
    // Shades the whole covered area instead of leaving it clear around the panel.
    bool dimBackground() const { return dimBackground_; }
    void setDimBackground(bool dim);
    bool removeFromSuperViewOnHide() const { return removeFromSuperViewOnHide_; }
    void setRemoveFromSuperViewOnHide(bool remove) { removeFromSuperViewOnHide_ = remove; }
    std::shared_ptr<MBProgressHUDDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<MBProgressHUDDelegate>& delegate) { delegate_ = delegate; }

    // From `show` until a hide has finished (a hide still fading counts as shown).
    bool isShowing() const { return showing_; }
    // The dark panel in the middle, and the two labels in it (for drivers and tests).
    const std::shared_ptr<UIView>& panelView() const { return panel_; }
    const std::shared_ptr<UILabel>& label() const { return label_; }
    const std::shared_ptr<UILabel>& detailsLabel() const { return detailsLabel_; }

    void layoutSubviews() override;
    void didMoveToSuperview() override;

    static constexpr double animationDuration = 0.3;

protected:
    MBProgressHUD() = default;
    void initWithFrame(const CGRect& frame) override;

private:
    void updateContent();
    // The end of a hide: transparent, removed when asked, delegate told.
    void done();
    void cancelDelayedHide();

    MBProgressHUDMode mode_ = MBProgressHUDModeIndeterminate;
    std::string labelText_;
    std::string detailsLabelText_;
    std::shared_ptr<UIView> customView_;
    bool dimBackground_ = false;
    bool removeFromSuperViewOnHide_ = false;
    std::weak_ptr<MBProgressHUDDelegate> delegate_;
    bool showing_ = false;
    // A hide is fading; showing again calls it off.
    bool hiding_ = false;
    std::shared_ptr<UIView> panel_;
    std::shared_ptr<UIActivityIndicatorView> indicator_;
    std::shared_ptr<UILabel> label_;
    std::shared_ptr<UILabel> detailsLabel_;
    RunLoop::TimerId delayedHide_ = 0;
};

} // namespace platform
