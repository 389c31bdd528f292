/*
 * Lays out a tappable dial control from an icon, a label and a transparent covering button, styles
 * it by type, and resizes it when a call count arrives. create runs build, which makes the
 * subviews and then applies the type; setCallPhonewViewType and setCallPhoneNumber use those
 * subviews. The frame at build time is kept as oldFrame_ and anchors the right edge whenever
 * setCallPhoneNumber changes the width. currentType_, stored by the type setter, picks the layout
 * used for the count.
 */
#include "Common/widgets/CallPhoneView.h"

#include <limits>

#include "platform/foundation/NSStringFormat.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {

platform::UIColor callPhoneRed() { return platform::UIColor::rgb255(232, 76, 59); }

constexpr platform::CGFloat callIconWidth = 11;
constexpr platform::CGFloat callIconHeight = 15;
constexpr platform::CGFloat callFontSize = 14;

} // namespace

std::shared_ptr<CallPhoneView> CallPhoneView::create(const platform::CGRect& frame, int callPhoneType)
{
    std::shared_ptr<CallPhoneView> view(new CallPhoneView());
    view->initWithFrame(frame);
    view->build(callPhoneType);
    return view;
}

void CallPhoneView::build(int callPhoneType)
{
    setUserInteractionEnabled(true);
    setBackgroundColor(platform::UIColor::clearColor());
    // Recorded before any resize, so later widths are measured back from this frame's right edge
    // and not from the current one.
    oldFrame_ = frame();
    const auto size = frame().size;

    iconIV_ = platform::UIImageView::create({ 5, (size.height - callIconHeight) / 2, callIconWidth, callIconHeight });
    iconIV_->setBackgroundColor(platform::UIColor::clearColor());
    addSubview(iconIV_);

    const platform::CGFloat iconRight = platform::CGRectGetMaxX(iconIV_->frame());
    callNumLab_ = platform::UILabel::create({ iconRight + 2, 0, size.width - iconRight, size.height });
    callNumLab_->setBackgroundColor(platform::UIColor::clearColor());
    callNumLab_->setTextColor(callPhoneRed());
    callNumLab_->setFont(platform::UIFont::systemFontOfSize(callFontSize));
    callNumLab_->setText("拨号");
    addSubview(callNumLab_);

    backgroundBtn_ = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
    backgroundBtn_->setFrame(bounds());
    backgroundBtn_->setBackgroundColor(platform::UIColor::clearColor());
    // The button spans the bounds and is added last, above icon and label, so a touch up inside
    // anywhere on the view reaches clickedCallPhone.
    backgroundBtn_->addTarget(sharedAs<CallPhoneView>(), &CallPhoneView::clickedCallPhone,
        platform::UIControlEventTouchUpInside);
    addSubview(backgroundBtn_);

    setCallPhonewViewType(callPhoneType);
}

void CallPhoneView::setCallPhonewViewType(int type)
{
    currentType_ = type;
    const auto size = frame().size;
    const auto placeIcon = [&](platform::CGFloat x, platform::CGFloat gap) {
        iconIV_->setFrame({ x, (size.height - callIconHeight) / 2, callIconWidth, callIconHeight });
        const platform::CGFloat iconRight = platform::CGRectGetMaxX(iconIV_->frame());
        callNumLab_->setFrame({ iconRight + gap, 0, size.width - iconRight, size.height });
    };
    callNumLab_->setFont(platform::UIFont::systemFontOfSize(callFontSize));
    switch (type) {
    case 3:
    case 2:
        // Type 3 gets slightly rounded corners; type 2 gets a radius of half the height, so its
        // ends are fully round.
        layer().setCornerRadius(type == 3 ? 3 : size.height / 2);
        setBackgroundColor(callPhoneRed());
        callNumLab_->setTextColor(platform::UIColor::whiteColor());
        iconIV_->setImage(platform::UIImage::imageNamed("phone_icon"));
        placeIcon(type == 3 ? 45 : 10, 2);
        break;
    case 1:
    default:
        layer().setCornerRadius(4);
        layer().setBorderWidth(1);
        layer().setBorderColor(callPhoneRed());
        callNumLab_->setTextColor(callPhoneRed());
        iconIV_->setImage(platform::UIImage::imageNamed("phone_icon_red"));
        // Only type 1 repositions the icon here; any other value keeps the icon at x 5 and the
        // label gap of 2 from build.
        if (type == 1)
            placeIcon(5, 5);
        break;
    }
}

platform::CGFloat CallPhoneView::getTextWidth(const std::string& text, const platform::UIFont& font,
    platform::CGFloat height)
{
    return platform::NSStringDrawing::boundingRectWithSize(text,
        { std::numeric_limits<platform::CGFloat>::max(), height },
        platform::NSStringDrawingUsesLineFragmentOrigin | platform::NSStringDrawingUsesFontLeading,
        { font, std::nullopt, std::nullopt })
        .size.width;
}

void CallPhoneView::setCallPhoneNumber(long count)
{
    // Only the covering button is refitted here, to whatever bounds the last count left.
    if (count == 0) {
        callNumLab_->setText("拨号");
        backgroundBtn_->setFrame(bounds());
        return;
    }
    num_ = count;
    const std::string text = platform::NSString::stringWithFormat("拨号(%ld)", count);
    callNumLab_->setText(text);
    const auto size = frame().size;
    const platform::CGFloat textWidth = getTextWidth(text, callNumLab_->font(), callNumLab_->frame().size.height);
    const auto fit = [&](platform::CGFloat iconX, platform::CGFloat rightMargin) {
        iconIV_->setFrame({ iconX, (size.height - callIconHeight) / 2, callIconWidth, callIconHeight });
        callNumLab_->setFrame({ platform::CGRectGetMaxX(iconIV_->frame()) + 5, 0, textWidth, size.height });
        if (rightMargin < 0)
            return;
        // Example for type 1: an old frame at x 200 and 60 wide (right edge 260) with text 50 wide
        // puts the icon at 5 and the label at 21, so the width is 21 + 50 + 5 = 76 and x becomes
        // 184.
        const platform::CGFloat width = platform::CGRectGetMaxX(callNumLab_->frame()) + rightMargin;
        setFrame({ oldFrame_.origin.x + oldFrame_.size.width - width, frame().origin.y, width, size.height });
    };
    switch (currentType_) {
    case 3:
        // A negative margin keeps the frame as it is and centres icon and text as one block; for
        // example, width 120 and text 60 put the icon at (120 - 71) / 2 = 24.5.
        fit((size.width - (textWidth + callIconWidth)) / 2, -1);
        break;
    case 2:
        fit(10, 10);
        break;
    case 1:
        fit(5, 5);
        break;
    // Other types only get the new text; nothing is moved or resized.
    default:
        break;
    }
    // Refitted after any resize so the tap area matches the new bounds.
    backgroundBtn_->setFrame(bounds());
}

void CallPhoneView::clickedCallPhone(const std::shared_ptr<platform::UIButton>& button)
{
    // The delegate is held weakly; once it is gone a tap does nothing.
    if (auto listener = delegate_.lock())
        listener->callPhone(button);
}
