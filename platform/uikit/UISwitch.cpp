#include "platform/uikit/UISwitch.h"

#include "platform/uikit/CALayer.h"

namespace platform {

std::shared_ptr<UISwitch> UISwitch::create(const CGRect& frame)
{
    std::shared_ptr<UISwitch> control(new UISwitch());
    control->initWithFrame(frame);
    return control;
}

void UISwitch::initWithFrame(const CGRect& frame)
{
    UIControl::initWithFrame({ frame.origin, size });
    track_ = UIView::create(CGRectMake(0, 0, size.width, size.height));
    track_->setUserInteractionEnabled(false);
    track_->layer().setCornerRadius(size.height / 2);
    addSubview(track_);
    thumb_ = UIView::create(CGRectMake(2, 2, size.height - 4, size.height - 4));
    thumb_->setUserInteractionEnabled(false);
    thumb_->setBackgroundColor(UIColor::whiteColor());
    thumb_->layer().setCornerRadius((size.height - 4) / 2);
    thumb_->layer().setShadowColor(UIColor::blackColor());
    thumb_->layer().setShadowOpacity(0.25f);
    addSubview(thumb_);
    updateLook();
}

void UISwitch::setOn(bool on)
{
    on_ = on;
    updateLook();
}

void UISwitch::setOn(bool on, bool) { setOn(on); }

void UISwitch::setOnTintColor(std::optional<UIColor> color)
{
    onTintColor_ = color;
    updateLook();
}

void UISwitch::updateLook()
{
    if (!track_)
        return;
    track_->setBackgroundColor(on_ ? onTintColor() : UIColor::whiteColor());
    track_->layer().setBorderWidth(on_ ? 0 : 1.5);
    track_->layer().setBorderColor(UIColor::rgb255(229, 229, 229));
    setNeedsLayout();
}

void UISwitch::layoutSubviews()
{
    track_->setFrame(CGRectMake(0, 0, size.width, size.height));
    const CGFloat thumb = size.height - 4;
    thumb_->setFrame(CGRectMake(on_ ? size.width - thumb - 2 : 2, 2, thumb, thumb));
}

CGSize UISwitch::sizeThatFits(CGSize) { return size; }

void UISwitch::touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event)
{
    const bool wasTracking = isTracking();
    const auto self = sharedAs<UISwitch>();
    UIControl::touchesEnded(touches, event);
    // The platform flips the switch for any tap that ends a touch it tracked, inside or not.
    if (wasTracking && isEnabled()) {
        setOn(!on_, true);
        sendActionsForControlEvents(UIControlEventValueChanged);
    }
}

} // namespace platform
