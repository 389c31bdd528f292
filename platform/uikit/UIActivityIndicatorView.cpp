#include "platform/uikit/UIActivityIndicatorView.h"

#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/UIBezierPath.h"

#include <cmath>

namespace platform {

std::shared_ptr<UIActivityIndicatorView> UIActivityIndicatorView::create(UIActivityIndicatorViewStyle style)
{
    std::shared_ptr<UIActivityIndicatorView> view(new UIActivityIndicatorView(style));
    view->initWithFrame(CGRectZero);
    return view;
}

std::shared_ptr<UIActivityIndicatorView> UIActivityIndicatorView::create(const CGRect& frame)
{
    std::shared_ptr<UIActivityIndicatorView> view(new UIActivityIndicatorView(UIActivityIndicatorViewStyleWhite));
    view->initWithFrame(frame);
    return view;
}

void UIActivityIndicatorView::initWithFrame(const CGRect& frame)
{
    UIView::initWithFrame({ frame.origin, { side(), side() } });
    setUserInteractionEnabled(false);
    setHidden(true);
    arc_ = CAShapeLayer::layer();
    arc_->setFillColor(std::nullopt);
    arc_->setLineWidth(2);
    arc_->setLineCap("round");
    layer().addSublayer(arc_);
    layoutSubviews();
}

UIColor UIActivityIndicatorView::color() const
{
    if (color_)
        return *color_;
    return style_ == UIActivityIndicatorViewStyleGray ? UIColor::grayColor() : UIColor::whiteColor();
}

void UIActivityIndicatorView::setColor(std::optional<UIColor> color)
{
    color_ = color;
    setNeedsLayout();
}

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style)
{
    style_ = style;
    setFrame({ frame().origin, { side(), side() } });
    setNeedsLayout();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    hidesWhenStopped_ = hides;
    setHidden(hides && !animating_);
}

void UIActivityIndicatorView::startAnimating()
{
    animating_ = true;
    setHidden(false);
}

void UIActivityIndicatorView::stopAnimating()
{
    animating_ = false;
    if (hidesWhenStopped_)
        setHidden(true);
}

CGSize UIActivityIndicatorView::sizeThatFits(CGSize) { return { side(), side() }; }

void UIActivityIndicatorView::layoutSubviews()
{
    const CGRect b = bounds();
    arc_->setFrame(b);
    const CGFloat radius = std::min(b.size.width, b.size.height) / 2 - 2;
    arc_->setPath(UIBezierPath::bezierPathWithArcCenter({ b.size.width / 2, b.size.height / 2 },
        std::max<CGFloat>(radius, 0), -M_PI / 2, -M_PI / 2 + 5 * M_PI / 3, true)
                      .CGPath());
    arc_->setStrokeColor(color());
}

} // namespace platform
