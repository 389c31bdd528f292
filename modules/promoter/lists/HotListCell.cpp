/*
 * Builds a two-good row from two identical halves and fills them from models. initWithStyle sizes
 * the cell to the screen width and the fixed row height, builds each half with makeHalf and wires
 * both buttons to this cell. updateCellWithModel then records the row, hides a half without a
 * model and fills the others with fillHalf. A tap goes from a half's button through leftBtnClick
 * or rightBtnClick to tellDelegate, which turns the stored row into the good's list index.
 */
#include "modules/promoter/lists/HotListCell.h"

#include <algorithm>

#include "Common/CFunction.h"
#include "Common/models/HotModel.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/libs/UIImageViewWebCache.h"
#include "platform/net/NSURL.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"

namespace {

// The gap around and between the halves, and also each half's top inset, so a half's white view is
// 228 − 5 = 223 tall.
constexpr platform::CGFloat kHotListCellMargin = 5;
// The largest picture side; a narrower half shrinks the picture to the half's width less 10.
constexpr platform::CGFloat kHotListCellPictureSide = 140;

} // namespace

std::shared_ptr<HotListCell> HotListCell::create(platform::UITableViewCellStyle style,
    std::optional<std::string> reuseIdentifier)
{
    // The cell is owned by the shared pointer before initWithStyle runs, because initWithStyle
    // registers the cell itself, through sharedAs, as its buttons' target.
    std::shared_ptr<HotListCell> cell(new HotListCell());
    cell->initWithStyle(style, std::move(reuseIdentifier));
    return cell;
}

std::shared_ptr<HotListCell> HotListCell::cellForTableView(const std::shared_ptr<platform::UITableView>& tableView)
{
    return CommissionScreens::dequeueCell<HotListCell>(tableView, reuseIdentifier);
}

void HotListCell::initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    platform::UITableViewCell::initWithStyle(style, std::move(reuseIdentifier));
    const platform::CGFloat width = platform::UIScreen::mainScreen().bounds().size.width;
    auto frame = this->frame();
    frame.size = { width, height() };
    setFrame(frame);
    setBackgroundColor(platform::UIColor::clearColor());
    contentView()->setBackgroundColor(platform::UIColor::clearColor());
    // Three margins and two equal halves fill the width. On a 320-point screen each half is (320 −
    // 15) / 2 = 152.5 wide, the left one at x 5 and the right one at 10 + 152.5 = 162.5.
    const platform::CGFloat halfWidth = (width - 3 * kHotListCellMargin) / 2;
    const Half left = makeHalf(kHotListCellMargin, halfWidth);
    const Half right = makeHalf(2 * kHotListCellMargin + halfWidth, halfWidth);
    leftView_ = left.view;
    leftImageView_ = left.image;
    leftLabel_ = left.name;
    leftPriceLabel_ = left.price;
    leftDiscontLabel_ = left.discount;
    leftButton_ = left.button;
    rightView_ = right.view;
    rightImageView_ = right.image;
    rightLabel_ = right.name;
    rightPriceLabel_ = right.price;
    rightDiscontLabel_ = right.discount;
    rightButton_ = right.button;
    const auto self = sharedAs<HotListCell>();
    leftButton_->addTarget(self, &HotListCell::leftBtnClick, platform::UIControlEventTouchUpInside);
    rightButton_->addTarget(self, &HotListCell::rightBtnClick, platform::UIControlEventTouchUpInside);
}

HotListCell::Half HotListCell::makeHalf(platform::CGFloat x, platform::CGFloat width)
{
    using namespace CommissionScreens;
    Half half;
    half.view
        = filledView({ x, kHotListCellMargin, width, height() - kHotListCellMargin }, platform::UIColor::whiteColor());
    // For a 152.5 half the side is min(140, 142.5) = 140, centred at x 6.25. The picture ends at 8
    // + 140 = 148, above the name at y 156.
    const platform::CGFloat side = std::min(kHotListCellPictureSide, width - 10);
    half.image = platform::UIImageView::create({ (width - side) / 2, 8, side, side });
    half.view->addSubview(half.image);
    half.name = label({ 10, 156, width - 20, 16 }, 13, grey(64));
    half.view->addSubview(half.name);
    half.price = label({ 10, 184, width - 70, 18 }, 15, brandRed());
    half.view->addSubview(half.price);
    // The badge ends 10 points before the half's right edge; the price label ends at width − 60, 5
    // points before the badge.
    half.discount
        = label({ width - 55, 185.5, 45, 15 }, 12, platform::UIColor::whiteColor(), platform::NSTextAlignmentCenter);
    half.discount->setBackgroundColor(brandRed());
    half.view->addSubview(half.discount);
    // The button is added last and spans the half's bounds, so it lies over the picture and labels
    // and takes any tap on the half.
    half.button = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
    half.button->setFrame(half.view->bounds());
    half.button->setBackgroundColor(platform::UIColor::clearColor());
    half.view->addSubview(half.button);
    contentView()->addSubview(half.view);
    return half;
}

void HotListCell::updateCellWithModel(const std::shared_ptr<HotModel>& left, const std::shared_ptr<HotModel>& right,
    long row)
{
    row_ = row;
    // A half without a model is hidden, and fillHalf leaves its views as they were. A reused cell
    // may therefore keep an older good behind the hidden half.
    leftView_->setHidden(!left);
    rightView_->setHidden(!right);
    fillHalf({ leftView_, leftImageView_, leftLabel_, leftPriceLabel_, leftDiscontLabel_, leftButton_ }, left);
    fillHalf({ rightView_, rightImageView_, rightLabel_, rightPriceLabel_, rightDiscontLabel_, rightButton_ }, right);
}

void HotListCell::fillHalf(const Half& half, const std::shared_ptr<HotModel>& model)
{
    if (!model)
        return;
    const auto& address = model->imageUrl();
    // Without an image address the view gets a null URL and shows the placeholder picture.
    platform::UIImageViewWebCache::sd_setImageWithURL(half.image,
        address ? platform::NSURL::URLWithString(*address) : nullptr,
        platform::UIImage::imageNamed("street_defaultitem"));
    // The name is data: shown as it is, never read as a format.
    half.name->setText(model->wareName().value_or(""));
    // Two decimals: a price of 12.5 shows as ￥12.50.
    half.price->setText(platform::NSString::stringWithFormat("￥%0.2f", static_cast<double>(model->qhPrice())));
    half.discount->setText(CFunction::showDiscontWith(model->qhPrice(), model->mPrice()));
    // The radius only shows with clipping on; on the 15-point-high badge, 7 rounds the ends almost
    // fully.
    half.discount->layer().setCornerRadius(7);
    half.discount->setClipsToBounds(true);
}

// Row 3's halves report indexes 6 and 7.
void HotListCell::leftBtnClick() { tellDelegate(2 * row_); }

void HotListCell::rightBtnClick() { tellDelegate(2 * row_ + 1); }

void HotListCell::tellDelegate(long index)
{
    // The delegate is held weakly; once the list is gone, a tap does nothing.
    if (const auto listener = delegate_.lock())
        listener->didSelectItemByIndex(index);
}
