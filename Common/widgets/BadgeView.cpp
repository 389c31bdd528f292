/*
 * Builds a fixed-size red circle with a centred white label, then, for each new text, shows or
 * hides it and widens it to the right around the measured text when the text has two or more
 * characters. create runs initWithFrame before returning, and setBadgeNumber depends on the label
 * that initWithFrame makes.
 */
#include "Common/widgets/BadgeView.h"

#include <limits>

#include "Common/CFunction.h"
#include "platform/foundation/NSStringUTF16.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

namespace {

constexpr platform::CGFloat kFontSize = 12;
constexpr platform::CGFloat kTextInset = 3;

} // namespace

std::shared_ptr<BadgeView> BadgeView::create(const platform::CGRect& frame)
{
    std::shared_ptr<BadgeView> view(new BadgeView());
    view->initWithFrame(frame);
    return view;
}

void BadgeView::initWithFrame(const platform::CGRect& frame)
{
    UIView::initWithFrame(frame);
    setHidden(true);
    // Half of 16 makes the square a circle; once the badge is widened, the same 8-point radius
    // rounds its ends into a pill.
    layer().setCornerRadius(diameter / 2);
    setBackgroundColor(platform::UIColor::redColor());
    setFrame({ frame.origin.x, frame.origin.y, diameter, diameter });
    numberLab_ = platform::UILabel::create({ 0, 0, diameter, diameter });
    numberLab_->setBackgroundColor(platform::UIColor::clearColor());
    numberLab_->setTextColor(platform::UIColor::whiteColor());
    numberLab_->setFont(platform::UIFont::systemFontOfSize(kFontSize));
    numberLab_->setText("");
    numberLab_->setTextAlignment(platform::NSTextAlignmentCenter);
    addSubview(numberLab_);
}

void BadgeView::setBadgeNumber(const std::string& number)
{
    setHidden(number == "0");
    const auto textSize = CFunction::getTextSize(number, numberLab_->font(),
        { std::numeric_limits<platform::CGFloat>::max(), kFontSize });
    numberLab_->setText(number);
    // Example: a text measured 20 points wide puts the label at x 3 with width 20 and makes the
    // badge 26 by 16 at the same origin; shorter texts leave the frame and label as they were.
    if (platform::NSString::length(number) >= 2) {
        numberLab_->setFrame({ kTextInset, 0, textSize.width, diameter });
        const auto origin = frame().origin;
        setFrame({ origin.x, origin.y, numberLab_->frame().size.width + 2 * kTextInset, diameter });
    }
}
