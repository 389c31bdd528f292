/*
 * Lays out one goods tile of the product street: a picture, a two-line name, a dotted rule, a
 * price and a discount badge. `setGoodsDataWithModel` fills them from a street item. It then moves
 * the resized badge back to the right edge its first frame had.
 */
#include "modules/promoter/street/GoodsView.h"

#include "Common/CFunction.h"
#include "Common/models/StreetItem.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "modules/promoter/street/DiscountView.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/libs/UIImageViewWebCache.h"
#include "platform/net/NSURL.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

std::shared_ptr<GoodsView> GoodsView::create(const platform::CGRect& frame)
{
    std::shared_ptr<GoodsView> view(new GoodsView());
    view->initWithFrame(frame);
    return view;
}

void GoodsView::initWithFrame(const platform::CGRect& frame)
{
    UIView::initWithFrame(frame);
    using namespace CommissionScreens;
    setBackgroundColor(platform::UIColor::whiteColor());
    layer().setCornerRadius(2);
    layer().setBorderWidth(0.5);
    layer().setBorderColor(grey(204));
    // The 150 × 130 picture fills the tile's top; the rows below start at 130.
    goodsIV_ = platform::UIImageView::create({ 0, 0, 150, 130 });
    addSubview(goodsIV_);
    nameLab_ = label({ 5, 130, 140, 40 }, 12, grey(64));
    nameLab_->setNumberOfLines(2);
    addSubview(nameLab_);
    auto dotted = platform::UIImageView::create({ 5, 170, 140, 0.5 });
    dotted->setImage(platform::UIImage::imageNamed("street_dotted_line"));
    addSubview(dotted);
    priceLab_ = label({ 5, 170.5, 90, 29.5 }, 13, brandRed());
    priceLab_->setText("￥");
    addSubview(priceLab_);
    // The badge's vertical centre, 177.25 + 8 = 185.25, matches the price row's (170.5 + 14.75).
    // Its right edge is 145.
    disView_ = DiscountView::create({ 129, 177.25, 16, 16 });
    oldDisViewFrame_ = disView_->frame();
    addSubview(disView_);
}

void GoodsView::setGoodsDataWithModel(const std::shared_ptr<StreetItem>& model)
{
    // A null model leaves the tile showing its previous content.
    if (!model)
        return;
    const auto& picture = model->image();
    platform::UIImageViewWebCache::sd_setImageWithURL(goodsIV_,
        picture ? platform::NSURL::URLWithString(*picture) : nullptr,
        platform::UIImage::imageNamed("street_defaultitem"));
    // The name is data: shown as it is, never read as a format.
    nameLab_->setText(model->wareName().value_or(""));
    priceLab_->setText(platform::NSString::stringWithFormat("￥ %0.2f", static_cast<double>(model->qhPrice())));
    disView_->setDiscountText(
        model->mPrice() == 0 ? std::string("0") : CFunction::showDiscontWith(model->qhPrice(), model->mPrice()));
    // Right-aligned on the badge's first right edge, whatever its new width.
    auto badge = disView_->frame();
    // For example, a badge widened to 40 moves to x = 145 − 40 = 105.
    badge.origin.x = platform::CGRectGetMaxX(oldDisViewFrame_) - badge.size.width;
    disView_->setFrame(badge);
}
