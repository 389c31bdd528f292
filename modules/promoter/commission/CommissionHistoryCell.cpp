/*
 * Builds a month card with a tappable header (the month and a pull button) and a hidden detail
 * area with four captioned amounts and an arrow. Taps on the header or button go to
 * clickedPullBtn, taps on the detail area to pushNextVc; both only forward the cell's tag to the
 * weakly held delegate. The controller decides and calls showCommissionHistory, which records the
 * state and leaves it to layoutSubviews to show the detail, size the card and pick the button
 * image.
 */
#include "modules/promoter/commission/CommissionHistoryCell.h"

#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"

std::shared_ptr<CommissionHistoryCell> CommissionHistoryCell::create(platform::UITableViewCellStyle style,
    std::optional<std::string> reuseIdentifier)
{
    std::shared_ptr<CommissionHistoryCell> cell(new CommissionHistoryCell());
    cell->initWithStyle(style, std::move(reuseIdentifier));
    return cell;
}

void CommissionHistoryCell::initWithStyle(platform::UITableViewCellStyle style,
    std::optional<std::string> reuseIdentifier)
{
    platform::UITableViewCell::initWithStyle(style, std::move(reuseIdentifier));
    using namespace CommissionScreens;
    setBackgroundColor(platform::UIColor::clearColor());
    contentView()->setBackgroundColor(platform::UIColor::clearColor());
    const platform::CGFloat width = platform::UIScreen::mainScreen().bounds().size.width;
    const auto self = sharedAs<CommissionHistoryCell>();

    _backgroundView = filledView({ 10, 10, width - 20, 44 }, platform::UIColor::whiteColor());
    // Rounded, bordered card; clipping keeps the detail area inside the rounded corners.
    _backgroundView->layer().setCornerRadius(5);
    _backgroundView->layer().setBorderWidth(0.5);
    _backgroundView->layer().setBorderColor(grey(204));
    _backgroundView->setClipsToBounds(true);
    contentView()->addSubview(_backgroundView);
    // The card is the screen width less 10 on each side; the header, button and detail area are
    // placed against this width.
    const platform::CGFloat cardWidth = _backgroundView->frame().size.width;

    _headerView = filledView({ 0, 0, cardWidth, 44 }, platform::UIColor::whiteColor());
    // The recognizers hold only a weak reference, so they do not keep the cell alive.
    const std::weak_ptr<CommissionHistoryCell> weak = self;
    _headerView->addGestureRecognizer(platform::UITapGestureRecognizer::create(
        platform::bindWeak(weak, [](CommissionHistoryCell& cell, const auto&) { cell.clickedPullBtn(); })));
    _backgroundView->addSubview(_headerView);
    _dateLab = label({ 10, 0, 200, 44 }, 16, brandRed());
    _headerView->addSubview(_dateLab);
    _pullBtn = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
    // The 44-point button ends 10 in from the card's right edge (cardWidth - 54 + 44).
    _pullBtn->setFrame({ cardWidth - 54, 0, 44, 44 });
    _pullBtn->setBackgroundColor(platform::UIColor::clearColor());
    _pullBtn->setImageEdgeInsets({ 11, 22, 11, 0 });
    // Header taps and button taps both end in clickedPullBtn.
    _pullBtn->addTarget(self, &CommissionHistoryCell::clickedPullBtn, platform::UIControlEventTouchUpInside);
    _headerView->addSubview(_pullBtn);

    // Starts right under the 44-point header; 44 + 95 gives the 139-point height of the expanded
    // card.
    _detailView = filledView({ 0, 44, cardWidth, 95 }, platform::UIColor::whiteColor());
    _detailView->setHidden(true);
    _detailView->addGestureRecognizer(platform::UITapGestureRecognizer::create(
        platform::bindWeak(weak, [](CommissionHistoryCell& cell, const auto&) { cell.pushNextVc(); })));
    _backgroundView->addSubview(_detailView);
    auto rule = platform::UIImageView::create({ 10, 0, cardWidth - 20, 0.5 });
    rule->setImage(platform::UIImage::imageNamed("history_line"));
    _detailView->addSubview(rule);
    // Each caption 5 below the previous value; money and tax 150 wide, the others wider.
    CaptionedValues look;
    look.captionWidth = 60;
    look.valueX = 85;
    look.firstY = 17;
    look.step = 17;
    look.captionColor = grey(204);
    // The returned labels follow the caption order, which the four assignments below rely on.
    const auto values
        = addCaptionedValues(_detailView, { "佣金金额:", "税      金:", "实发金额:", "状      态:" }, look);
    _moneyLab = values[0];
    _taxLab = values[1];
    _actualLab = values[2];
    _stateLab = values[3];
    // Paid amount and state are widened to the screen width less 150.
    for (const auto& wide : { _actualLab, _stateLab }) {
        auto frame = wide->frame();
        frame.size.width = width - 150;
        wide->setFrame(frame);
    }
    auto arrow = platform::UIImageView::create({ cardWidth - 49, 36.5, 22, 22 });
    arrow->setImage(platform::UIImage::imageNamed("history_commission_right"));
    _detailView->addSubview(arrow);
}

void CommissionHistoryCell::setCommissionHistoryTitle(const std::string& title) { _dateLab->setText(title); }

void CommissionHistoryCell::setCommissionHistoryWithData(const CommissionHistorySummary& data)
{
    // Each amount is shown with 元 appended; the state text is shown as it comes.
    _moneyLab->setText(platform::NSString::stringWithFormat("%@元", data.money));
    _taxLab->setText(platform::NSString::stringWithFormat("%@元", data.tax));
    _actualLab->setText(platform::NSString::stringWithFormat("%@元", data.actual));
    _stateLab->setText(data.state);
}

void CommissionHistoryCell::showCommissionHistory(bool isShow)
{
    _isShow = isShow;
    // Only records the state; the views change in the next layout pass.
    setNeedsLayout();
}

void CommissionHistoryCell::clickedPullBtn()
{
    // Asks for what the row needs as this cell shows it now. The design's own toggle per cell
    // (`_willShow`) is deliberately not kept: a reused cell would carry it over from an earlier
    // row and need two taps to expand a collapsed month.
    if (auto host = delegate_.lock())
        host->showCommissionHistoryCellWithIndex(tag(), !_isShow);
}

void CommissionHistoryCell::pushNextVc()
{
    // Does nothing once the delegate is gone; the tag, which the controller sets to the row, tells
    // it which month.
    if (auto host = delegate_.lock())
        host->pushCompanyDetailVc(tag());
}

void CommissionHistoryCell::layoutSubviews()
{
    platform::UITableViewCell::layoutSubviews();
    // Collapsed shows only the 44-point header; expanded shows the detail area in a 139-point
    // card.
    _detailView->setHidden(!_isShow);
    auto card = _backgroundView->frame();
    card.size.height = _isShow ? 139 : 44;
    _backgroundView->setFrame(card);
    const auto image = platform::UIImage::imageNamed(_isShow ? "history_commission_down" : "history_commission_up");
    // Same image for normal and highlighted, so a press does not swap it.
    _pullBtn->setImage(image, platform::UIControlStateNormal);
    _pullBtn->setImage(image, platform::UIControlStateHighlighted);
}
