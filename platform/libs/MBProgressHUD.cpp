/*
 * Shows a modal overlay that covers its superview, with a rounded dark panel in the middle holding
 * an activity indicator or a custom view above a one-line label and a wrapping details label. Each
 * setter stores its value and calls updateContent, which decides what the panel shows and asks for
 * layout; layoutSubviews then sizes the panel around the visible parts. show and hide drive the
 * view's alpha, and done is where every hide ends. The flags showing_ and hiding_, together with
 * the delayed-hide token, let a later show or hide call off an earlier one.
 */
#include "platform/libs/MBProgressHUD.h"

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// The margin is the panel's padding around its content; the panel also keeps two margins away from
// each edge, since maxWidth is the bounds width minus four margins.
constexpr CGFloat kHUDMargin = 20;
// The vertical gap between stacked parts of the panel.
constexpr CGFloat kPadding = 4;
constexpr CGFloat kPanelOpacity = 0.8;
constexpr CGFloat kPanelCornerRadius = 10;
// The lowest opacity of a fade: the view stays above the hit-testing threshold while it fades, so
// it blocks until the hide has finished.
constexpr CGFloat kFadedAlpha = 0.02;
} // namespace

std::shared_ptr<MBProgressHUD> MBProgressHUD::create(const CGRect& frame)
{
    // The constructor is protected, so the pointer is made here with new.
    std::shared_ptr<MBProgressHUD> hud(new MBProgressHUD());
    hud->initWithFrame(frame);
    return hud;
}

std::shared_ptr<MBProgressHUD> MBProgressHUD::createWithView(const std::shared_ptr<UIView>& view)
{
    // A null view gives an empty frame; didMoveToSuperview resizes the HUD once it is added
    // anywhere.
    return create(view ? view->bounds() : CGRectZero);
}

std::shared_ptr<MBProgressHUD> MBProgressHUD::createWithWindow(const std::shared_ptr<UIWindow>& window)
{
    return createWithView(window);
}

std::shared_ptr<MBProgressHUD> MBProgressHUD::showHUDAddedTo(const std::shared_ptr<UIView>& view, bool animated)
{
    auto hud = createWithView(view);
    // This is set before showing, so the later hide also removes the HUD.
    hud->setRemoveFromSuperViewOnHide(true);
    if (view)
        view->addSubview(hud);
    hud->show(animated);
    return hud;
}

bool MBProgressHUD::hideHUDForView(const std::shared_ptr<UIView>& view, bool animated)
{
    auto hud = HUDForView(view);
    if (!hud)
        return false;
    // A HUD found this way is always removed on hide, whatever its own setting was.
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(animated);
    return true;
}

std::shared_ptr<MBProgressHUD> MBProgressHUD::HUDForView(const std::shared_ptr<UIView>& view)
{
    if (!view)
        return nullptr;
    const auto& subviews = view->subviews();
    // Searching from the last subview finds the topmost HUD when several are stacked.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto hud = std::dynamic_pointer_cast<MBProgressHUD>(*it))
            return hud;
    }
    return nullptr;
}

void MBProgressHUD::initWithFrame(const CGRect& frame)
{
    UIView::initWithFrame(frame);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    // The view starts fully transparent, so nothing shows until show is called.
    setAlpha(0);

    panel_ = UIView::create();
    panel_->setBackgroundColor(UIColor::colorWithWhite(0, kPanelOpacity));
    panel_->layer().setCornerRadius(kPanelCornerRadius);
    addSubview(panel_);

    indicator_ = UIActivityIndicatorView::create(UIActivityIndicatorViewStyleWhiteLarge);
    panel_->addSubview(indicator_);

    label_ = UILabel::create();
    label_->setFont(UIFont::boldSystemFontOfSize(16));
    label_->setTextColor(UIColor::whiteColor());
    label_->setTextAlignment(NSTextAlignmentCenter);
    label_->setBackgroundColor(UIColor::clearColor());
    panel_->addSubview(label_);

    detailsLabel_ = UILabel::create();
    detailsLabel_->setFont(UIFont::boldSystemFontOfSize(12));
    detailsLabel_->setTextColor(UIColor::whiteColor());
    detailsLabel_->setTextAlignment(NSTextAlignmentCenter);
    detailsLabel_->setNumberOfLines(0);
    detailsLabel_->setBackgroundColor(UIColor::clearColor());
    panel_->addSubview(detailsLabel_);

    // Applies the starting mode and the empty texts, which leaves both labels hidden.
    updateContent();
}

// Removes a pending delayed hide from the main run loop.
MBProgressHUD::~MBProgressHUD() { cancelDelayedHide(); }

void MBProgressHUD::show(bool animated)
{
    // Showing cancels any pending delayed hide and clears hiding_, so a fade-out still running
    // finds hiding_ false in its completion and does not finish.
    cancelDelayedHide();
    showing_ = true;
    hiding_ = false;
    updateContent();
    if (!animated) {
        setAlpha(1);
        return;
    }
    // From alpha 0 the fade starts at kFadedAlpha, so the HUD blocks touches from the first frame
    // of the fade-in.
    if (alpha() < kFadedAlpha)
        setAlpha(kFadedAlpha);
    // The view holds nothing of the block, so capturing `this` for its one synchronous call is safe.
    UIView::animateWithDuration(animationDuration, [this] { setAlpha(1); });
}

void MBProgressHUD::hide(bool animated)
{
    cancelDelayedHide();
    // Without animation, or when the HUD is already at most faded, the hide finishes at once
    // through done.
    if (!animated || alpha() < kFadedAlpha) {
        hiding_ = false;
        done();
        return;
    }
    hiding_ = true;
    std::weak_ptr<MBProgressHUD> weak = sharedAs<MBProgressHUD>();
    // The fade stops at kFadedAlpha rather than 0; done then drops alpha to 0.
    UIView::animateWithDuration(
        animationDuration, [this] { setAlpha(kFadedAlpha); },
        [weak](bool) {
            // Showing again meanwhile calls the hide off; a view that has gone needs nothing.
            auto hud = weak.lock();
            if (!hud || !hud->hiding_)
                return;
            hud->hiding_ = false;
            hud->done();
        });
}

void MBProgressHUD::hideAfterDelay(bool animated, double afterDelay)
{
    cancelDelayedHide();
    std::weak_ptr<MBProgressHUD> weak = sharedAs<MBProgressHUD>();
    // A new delay replaces any earlier one. The token is cleared before hide runs, so hide's own
    // cancelDelayedHide does not cancel the task that is running.
    delayedHide_ = RunLoop::main().postAfter(afterDelay, [weak, animated] {
        if (auto hud = weak.lock()) {
            hud->delayedHide_ = 0;
            hud->hide(animated);
        }
    });
}

void MBProgressHUD::cancelDelayedHide()
{
    if (delayedHide_ != 0)
        RunLoop::main().cancel(delayedHide_);
    delayedHide_ = 0;
}

void MBProgressHUD::done()
{
    // Keeps the view alive through removeFromSuperview, where the superview may hold the last
    // strong reference, and through the delegate call.
    const auto self = sharedAs<MBProgressHUD>();
    setAlpha(0);
    const bool wasShowing = showing_;
    showing_ = false;
    indicator_->stopAnimating();
    if (removeFromSuperViewOnHide_)
        removeFromSuperview();
    // Only a hide that ends a show tells the delegate; a second hide, or a hide with no show
    // before it, does not.
    if (!wasShowing)
        return;
    if (auto delegate = delegate_.lock())
        delegate->hudWasHidden(self);
}

void MBProgressHUD::setMode(MBProgressHUDMode mode)
{
    mode_ = mode;
    updateContent();
}

void MBProgressHUD::setLabelText(const std::string& text)
{
    labelText_ = text;
    updateContent();
}

void MBProgressHUD::setDetailsLabelText(const std::string& text)
{
    detailsLabelText_ = text;
    updateContent();
}

void MBProgressHUD::setCustomView(std::shared_ptr<UIView> view)
{
    // The old view is taken out only if it sits in the panel, not from a place the caller put it.
    if (customView_ && customView_->superview() == panel_)
        customView_->removeFromSuperview();
    customView_ = std::move(view);
    updateContent();
}

void MBProgressHUD::setDimBackground(bool dim)
{
    dimBackground_ = dim;
    // Dimming puts half-transparent black behind the panel.
    setBackgroundColor(dim ? UIColor::colorWithWhite(0, 0.5) : UIColor::clearColor());
}

void MBProgressHUD::didMoveToSuperview()
{
    UIView::didMoveToSuperview();
    // It covers whatever it is put on, as on the platform, where it tracks its superview's bounds.
    if (auto superview = this->superview())
        setFrame(superview->bounds());
}

void MBProgressHUD::updateContent()
{
    const bool indicating = mode_ == MBProgressHUDModeIndeterminate;
    // The indicator spins only in indeterminate mode and while shown, so a HUD that is not yet
    // shown does not animate.
    if (indicating && showing_)
        indicator_->startAnimating();
    else
        indicator_->stopAnimating();
    indicator_->setHidden(!indicating);
    if (customView_) {
        // The custom view sits in the panel only in custom-view mode and is taken out in any other
        // mode.
        if (mode_ == MBProgressHUDModeCustomView) {
            if (customView_->superview() != panel_)
                panel_->addSubview(customView_);
        } else if (customView_->superview() == panel_) {
            customView_->removeFromSuperview();
        }
    }
    label_->setText(labelText_);
    // An empty text hides its label, and layoutSubviews also leaves that label out.
    label_->setHidden(labelText_.empty());
    detailsLabel_->setText(detailsLabelText_);
    detailsLabel_->setHidden(detailsLabelText_.empty());
    setNeedsLayout();
}

void MBProgressHUD::layoutSubviews()
{
    UIView::layoutSubviews();
    const CGRect area = bounds();
    // For example, bounds 320 wide give 320 - 80 = 240; the value never goes below 0.
    const CGFloat maxWidth = std::max<CGFloat>(0, area.size.width - 4 * kHUDMargin);

    std::shared_ptr<UIView> top;
    if (mode_ == MBProgressHUDModeIndeterminate)
        top = indicator_;
    else if (mode_ == MBProgressHUDModeCustomView && customView_)
        top = customView_;
    // The top part keeps its current frame size, so a custom view must be sized before the HUD
    // lays out.
    const CGSize topSize = top ? top->frame().size : CGSizeZero;

    CGSize labelSize = CGSizeZero;
    if (!labelText_.empty()) {
        // The label is measured as one unbounded line and then clipped to maxWidth, while the
        // details are measured wrapped at maxWidth.
        labelSize = label_->sizeThatFits({ CGFLOAT_MAX_VALUE, CGFLOAT_MAX_VALUE });
        labelSize.width = std::min(labelSize.width, maxWidth);
    }
    CGSize detailsSize = CGSizeZero;
    if (!detailsLabelText_.empty()) {
        detailsSize = detailsLabel_->sizeThatFits({ maxWidth, CGFLOAT_MAX_VALUE });
        detailsSize.width = std::min(detailsSize.width, maxWidth);
    }

    const CGFloat contentWidth = std::max({ topSize.width, labelSize.width, detailsSize.width });
    CGFloat contentHeight = topSize.height;
    // Heights stack with kPadding only between visible parts. For example, a 37-tall indicator and
    // a 120-by-20 label give 37 + 4 + 20 = 61, so the panel is 160 by 101.
    for (const CGSize& size : { labelSize, detailsSize }) {
        if (size.height <= 0)
            continue;
        if (contentHeight > 0)
            contentHeight += kPadding;
        contentHeight += size.height;
    }
    const CGSize panelSize { std::round(contentWidth + 2 * kHUDMargin), std::round(contentHeight + 2 * kHUDMargin) };
    // The panel is centred; in 320 by 480 bounds, that 160 by 101 panel sits at (80, 190).
    panel_->setFrame({ { std::round((area.size.width - panelSize.width) / 2),
                           std::round((area.size.height - panelSize.height) / 2) },
        panelSize });

    // Parts start one margin below the panel's top, each centred across; the indicator goes at y
    // 20 and the label at 20 + 37 + 4 = 61.
    CGFloat y = kHUDMargin;
    auto place = [&](UIView& view, CGSize size) {
        view.setFrame({ { std::round((panelSize.width - size.width) / 2), y }, size });
        y += size.height + kPadding;
    };
    if (top)
        place(*top, topSize);
    if (labelSize.height > 0)
        place(*label_, labelSize);
    if (detailsSize.height > 0)
        place(*detailsLabel_, detailsSize);
}

} // namespace platform
