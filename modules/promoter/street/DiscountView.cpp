/*
 * Draws a goods tile's discount badge, a rounded red view holding one centred white label.
 * `create` builds it hidden at its given frame. `setDiscountText` then decides whether it shows
 * and how wide it grows.
 */
#include "modules/promoter/street/DiscountView.h"

#include <algorithm>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

std::shared_ptr<DiscountView> DiscountView::create(const platform::CGRect& frame)
{
    std::shared_ptr<DiscountView> view(new DiscountView());
    view->initWithFrame(frame);
    return view;
}

void DiscountView::initWithFrame(const platform::CGRect& frame)
{
    UIView::initWithFrame(frame);
    setHidden(true);
    layer().setCornerRadius(8);
    setBackgroundColor(platform::UIColor::rgb255(236, 72, 61));
    discountLab_ = platform::UILabel::create(bounds());
    discountLab_->setBackgroundColor(platform::UIColor::clearColor());
    discountLab_->setTextColor(platform::UIColor::whiteColor());
    discountLab_->setFont(platform::UIFont::systemFontOfSize(12));
    discountLab_->setTextAlignment(platform::NSTextAlignmentCenter);
    addSubview(discountLab_);
}

void DiscountView::setDiscountText(const std::string& text)
{
    // Only the exact text "0" hides the badge; any other text shows it.
    setHidden(text == "0");
    discountLab_->setText(text);
    // Only UTF-8 lead bytes are counted, so a multibyte character counts once. A single character
    // keeps the badge's first frame.
    const auto characters = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
    if (characters <= 1)
        return;
    const platform::CGFloat width = platform::UIStringDrawing::sizeWithFont(text, discountLab_->font()).width;
    // The label starts 5 pt in and the badge is 10 pt wider, so each side gets 5 pt.
    discountLab_->setFrame({ 5, 0, width, badgeHeight });
    auto badge = frame();
    badge.size = { width + 10, badgeHeight };
    setFrame(badge);
}
