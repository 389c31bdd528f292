// The detail's page: the customer, order and goods blocks on the scroll view, and the action bar
// of a pending task.

#include "modules/tasks/PickupInfoVC.h"

#include "Common/CFunction.h"
#include "Common/models/PickupModel.h"
#include "Common/widgets/CallWebView.h"
#include "modules/tasks/TaskScreens.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"

#include <algorithm>

namespace {

// The action bar's height. addPointView puts the bar at the bottom of the view, 64 points higher
// when barsOverlapContent is true.
constexpr platform::CGFloat kPickupInfoBarHeight = 49;
// The width of each right-aligned value column, which starts at the width less 15 and this: 320 -
// 15 - 150 = 155.
constexpr platform::CGFloat kPickupInfoValueWidth = 150;

// The y where a view ends; blocks and rows are placed from the bottom of the one above.
platform::CGFloat pickupInfoBottom(const std::shared_ptr<platform::UIView>& view)
{
    return view->frame().origin.y + view->frame().size.height;
}

std::shared_ptr<platform::UILabel> pickupInfoLabel(const platform::CGRect& frame, const std::string& text = {},
    platform::NSTextAlignment alignment = platform::NSTextAlignmentLeft)
{
    auto label = platform::UILabel::create(frame);
    label->setBackgroundColor(platform::UIColor::clearColor());
    label->setFont(platform::UIFont::systemFontOfSize(14));
    label->setTextColor(TaskScreens::grey(64));
    label->setTextAlignment(alignment);
    label->setText(text);
    return label;
}

// Runs from x to the block's right edge, so an inset of 15 leaves the left margin open.
void pickupInfoHairline(const std::shared_ptr<platform::UIView>& block, platform::CGFloat x, platform::CGFloat y)
{
    auto line = platform::UIView::create({ x, y, block->frame().size.width - x, 0.5 });
    line->setBackgroundColor(TaskScreens::hairlineColor());
    block->addSubview(line);
}

// A white block with a hairline along its top and bottom edges, added to the page.
std::shared_ptr<platform::UIView> pickupInfoBlock(const std::shared_ptr<platform::UIScrollView>& page,
    platform::CGFloat y, platform::CGFloat height)
{
    // The hairlines at 0 and at height - 0.5 both stay inside the block's bounds.
    auto block = platform::UIView::create({ 0, y, page->frame().size.width, height });
    block->setBackgroundColor(platform::UIColor::whiteColor());
    pickupInfoHairline(block, 0, 0);
    pickupInfoHairline(block, 0, height - 0.5);
    page->addSubview(block);
    return block;
}

} // namespace

void PickupInfoVC::addBackgroundView()
{
    const auto screen = platform::CGSize { TaskScreens::screenWidth(), TaskScreens::screenHeight() };
    // When barsOverlapContent is true the page is 64 points shorter.
    _backgroundSV = platform::UIScrollView::create(
        { 0, 0, screen.width, TaskScreens::barsOverlapContent() ? screen.height - 64 : screen.height });
    _backgroundSV->setBackgroundColor(platform::UIColor::clearColor());
    view()->addSubview(_backgroundSV);
    // The order matters: each block is placed 10 points below the bottom of the one built before
    // it.
    addUserInfoView();
    addOrderInfoView();
    addGoodsInfoView();
    // A pending task's bar covers the page's end: the page is longer by the bar.
    const platform::CGFloat barAllowance = _currentType == 1 ? 54 : 0;
    // For example, a goods block ending at 600 gives a pending page 674 points long and a done
    // page 620.
    _backgroundSV->setContentSize({ screen.width, pickupInfoBottom(_goodsView) + 20 + barAllowance });
}

void PickupInfoVC::addUserInfoView()
{
    const platform::CGFloat W = TaskScreens::screenWidth();
    _userName = pickupInfoLabel({ 15, 15, W - 85, 15 }, "姓名 :  ");
    _userName->setFont(platform::UIFont::systemFontOfSize(15));
    const platform::CGFloat nameBottom = pickupInfoBottom(_userName);
    auto place = platform::UIImageView::create({ 15, nameBottom + 8, 11, 18 });
    place->setImage(platform::UIImage::imageNamed("position_icon"));
    const auto addressFont = platform::UIFont::systemFontOfSize(12);
    // The address is measured from the task present at build time; refreshView later changes only
    // the text, not this height.
    const platform::CGFloat addressHeight
        = CFunction::getTextSize(pickupInfomodel_ ? pickupInfomodel_->customAddress() : std::nullopt, addressFont,
            { W - 50, 1e7 })
              .height;
    // The address sits 10 points under the name, 2 below the icon's top. A 30-point address makes
    // the block 15+15+10+30+15 = 85 high.
    _addressLab = pickupInfoLabel({ 36, nameBottom + 10, W - 50, addressHeight });
    _addressLab->setFont(addressFont);
    _addressLab->setTextColor(TaskScreens::grey(190));
    _addressLab->setNumberOfLines(0);
    _callPhoneNum = CallPhoneView::create({ W - 70, 10, 55, 23 }, 2);
    _callPhoneNum->setDelegate(std::static_pointer_cast<CallPhoneViewDelegate>(sharedAs<PickupInfoVC>()));

    _userView = pickupInfoBlock(_backgroundSV, 10, pickupInfoBottom(_addressLab) + 15);
    for (const std::shared_ptr<platform::UIView>& view :
        std::initializer_list<std::shared_ptr<platform::UIView>> { _userName, place, _addressLab, _callPhoneNum })
        _userView->addSubview(view);
}

void PickupInfoVC::addOrderInfoView()
{
    const platform::CGFloat W = TaskScreens::screenWidth();
    const bool pending = _currentType == 1;
    // A pending task has an extra 22-point order-number row, so its block is 178 instead of 156;
    // the later rows shift by the same 22.
    const platform::CGFloat height = pending ? 178 : 156;
    _orderView = pickupInfoBlock(_backgroundSV, pickupInfoBottom(_userView) + 10, height);
    const platform::CGFloat valueX = W - 15 - kPickupInfoValueWidth;
    const auto add = [&](const std::shared_ptr<platform::UIView>& view) { _orderView->addSubview(view); };

    _pickupOrderLab = pickupInfoLabel({ 15, 0, 280, 44 }, "取件单号 :  ");
    add(_pickupOrderLab);
    _statusLab = pickupInfoLabel({ valueX, 0, kPickupInfoValueWidth, 44 }, {}, platform::NSTextAlignmentRight);
    _statusLab->setFont(platform::UIFont::boldSystemFontOfSize(15));
    _statusLab->setTextColor(TaskScreens::accentRed());
    add(_statusLab);
    pickupInfoHairline(_orderView, 15, 44);

    if (pending) {
        add(pickupInfoLabel({ 15, 59.5, kPickupInfoValueWidth, 14 }, "订  单  号"));
        _orderLab = pickupInfoLabel({ valueX, 59.5, kPickupInfoValueWidth, 14 }, {}, platform::NSTextAlignmentRight);
        add(_orderLab);
    }
    // Pending: time at 81.5, items at 105.5, hairline at 134.5. Done: 59.5, 83.5 and 112.5.
    const platform::CGFloat timeY = pending ? 81.5 : 59.5;
    add(pickupInfoLabel({ 15, timeY, kPickupInfoValueWidth, 14 }, pending ? "预约时间" : "时      间"));
    _pickupTimeLab = pickupInfoLabel({ valueX, timeY, kPickupInfoValueWidth, 14 }, {}, platform::NSTextAlignmentRight);
    add(_pickupTimeLab);
    const platform::CGFloat itemsY = timeY + 14 + 10;
    add(pickupInfoLabel({ 15, itemsY, kPickupInfoValueWidth, 14 }, "件       数"));
    _itemNumLab = pickupInfoLabel({ valueX, itemsY, kPickupInfoValueWidth, 14 }, {}, platform::NSTextAlignmentRight);
    add(_itemNumLab);
    pickupInfoHairline(_orderView, 15, itemsY + 14 + 15);
    // The last row is placed from the block's height and fills its bottom 44 points: from 134 when
    // pending, 112 when done.
    add(pickupInfoLabel({ 15, height - 44, kPickupInfoValueWidth, 44 }, "售后类型"));
    _aftermarket
        = pickupInfoLabel({ valueX, height - 44, kPickupInfoValueWidth, 44 }, {}, platform::NSTextAlignmentRight);
    add(_aftermarket);
}

void PickupInfoVC::addGoodsInfoView()
{
    const platform::CGFloat W = TaskScreens::screenWidth();
    const auto font = platform::UIFont::systemFontOfSize(14);
    const auto& model = pickupInfomodel_;
    std::vector<std::shared_ptr<platform::UIView>> views;

    views.push_back(pickupInfoLabel({ 15, 15, 150, 14 }, "商品名称"));
    // Measured at the label's own 185-point width and in the same 14-point font.
    const platform::CGFloat g = getTextHeight(model ? model->goodsDetailList() : std::nullopt, font, 185);
    // A description that wraps starts at the left; a single line sits at the right edge.
    _goodsNameLab = pickupInfoLabel({ W - 200, 15, 185, g }, {},
        g > 28 ? platform::NSTextAlignmentLeft : platform::NSTextAlignmentRight);
    _goodsNameLab->setNumberOfLines(0);
    views.push_back(_goodsNameLab);
    // firstLine is the y of the hairline 15 points under the description.
    const platform::CGFloat firstLine = pickupInfoBottom(_goodsNameLab) + 15;

    const auto attachmentCaption = pickupInfoLabel({ 15, firstLine + 15, 90, 14 }, "附件明细");
    views.push_back(attachmentCaption);
    const platform::CGFloat a
        = CFunction::getTextSize(model ? model->attachDetail() : std::nullopt, font, { 185, 1e7 }).height;
    _attachmentLab = pickupInfoLabel({ W - 200, firstLine + 15, 185, a }, {}, platform::NSTextAlignmentRight);
    _attachmentLab->setNumberOfLines(0);
    views.push_back(_attachmentLab);
    // The remark row follows the attachment text, but never rises into the attachment caption: a
    // task without an attachment text measures it 0 high, and the two captions would be drawn
    // over each other.
    const platform::CGFloat remarkY
        = std::max(pickupInfoBottom(_attachmentLab), pickupInfoBottom(attachmentCaption)) + 5;
    // With firstLine 44 the caption ends at 73. An attachment text 0 high would end at 59, so the
    // remark row still goes at 78.
    views.push_back(pickupInfoLabel({ 15, remarkY, 90, 14 }, "取件备注"));
    _remarkLab = pickupInfoLabel({ W - 200, remarkY, 185, 14 }, {}, platform::NSTextAlignmentRight);
    views.push_back(_remarkLab);
    // secondLine is the hairline under the remark, whose label is always one 14-point line high.
    const platform::CGFloat secondLine = remarkY + 14 + 15;

    // Pointers to the members, so the loop can store each mark it makes in its own field, in
    // caption order.
    std::shared_ptr<platform::UIImageView>* marks[]
        = { &_invoiceIV, &_pickupIV, &_invoiceCopyIV, &_changeOrderIV, &_unpackingIV, &_outerPackingIV, &_detectionIV };
    platform::CGFloat lastBottom = secondLine;
    // Bounded by both sizes, so an extra caption or an extra mark field is skipped.
    for (std::size_t i = 0; i < _infoArray.size() && i < std::size(marks); ++i) {
        // Two columns: even captions at x 15, odd ones at half the width plus 15. Each pair shares
        // a row 24 points lower, so caption 5 is in column 1, row 2, at y = secondLine + 15 + 48.
        const platform::CGFloat x = 15 + static_cast<platform::CGFloat>(i % 2) * W / 2;
        const platform::CGFloat y = secondLine + 15 + static_cast<platform::CGFloat>(i / 2) * 24;
        auto caption = pickupInfoLabel({ x, y, 60, 14 }, _infoArray[i]);
        views.push_back(caption);
        // The mark sits 15 points after its 60-point caption and stays hidden until refreshView
        // reads the flags.
        auto mark = platform::UIImageView::create({ x + 60 + 15, y, 15, 13 });
        mark->setImage(platform::UIImage::imageNamed("hook_icon"));
        mark->setHidden(true);
        *marks[i] = mark;
        views.push_back(mark);
        // After the loop this is the last row's bottom: seven captions make four rows, so it is
        // secondLine + 15 + 72 + 13.
        lastBottom = y + 13;
    }

    // The block is made only now, once its height is known. The collected views are added after
    // the hairlines, so they are drawn above them.
    _goodsView = pickupInfoBlock(_backgroundSV, pickupInfoBottom(_orderView) + 10, lastBottom + 15);
    pickupInfoHairline(_goodsView, 15, firstLine);
    pickupInfoHairline(_goodsView, 15, secondLine);
    for (const auto& view : views)
        _goodsView->addSubview(view);
}

void PickupInfoVC::addPointView()
{
    const auto size = view()->frame().size;
    // The bar's y is the view's height less the bar, and 64 more when barsOverlapContent is true:
    // 568 - 49 = 519 otherwise.
    _pointView = platform::UIView::create(
        { 0, size.height - (TaskScreens::barsOverlapContent() ? 64 : 0) - kPickupInfoBarHeight, size.width,
            kPickupInfoBarHeight });
    _pointView->setBackgroundColor(platform::UIColor::blackColor().colorWithAlphaComponent(0.8));
    view()->addSubview(_pointView);

    const auto self = sharedAs<PickupInfoVC>();
    // Both buttons share this look: 80 by 30, centred in the 49-point bar at y 9.5, corner radius
    // 4, with a grey title while pressed.
    const auto makeButton = [&](platform::CGFloat x, const char* title) {
        auto button = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
        button->setFrame({ x, 9.5, 80, 30 });
        button->titleLabel()->setFont(platform::UIFont::systemFontOfSize(15));
        button->layer().setCornerRadius(4);
        button->setTitle(std::string(title), platform::UIControlStateNormal);
        button->setTitleColor(TaskScreens::grey(204), platform::UIControlStateHighlighted);
        _pointView->addSubview(button);
        return button;
    };
    // The stop button starts 190 from the right edge and the finish button 95, which leaves 15
    // points between them and 15 at the right.
    auto stop = makeButton(size.width - 190, "取件终止");
    stop->setBackgroundColor(platform::UIColor::clearColor());
    stop->setTitleColor(TaskScreens::accentRed(), platform::UIControlStateNormal);
    stop->layer().setBorderWidth(1);
    stop->layer().setBorderColor(TaskScreens::accentRed());
    // Touch down recolours the button; touch up inside restores it and opens the confirmation.
    stop->addTarget(self, &PickupInfoVC::clickedCanleDown, platform::UIControlEventTouchDown);
    stop->addTarget(self, &PickupInfoVC::clickedCanleHighlight, platform::UIControlEventTouchUpInside);

    auto finish = makeButton(size.width - 95, "完成取件");
    finish->setBackgroundColor(TaskScreens::accentRed());
    finish->setTitleColor(platform::UIColor::whiteColor(), platform::UIControlStateNormal);
    finish->addTarget(self, &PickupInfoVC::clickedDoneDown, platform::UIControlEventTouchDown);
    finish->addTarget(self, &PickupInfoVC::clickedDoneHighlight, platform::UIControlEventTouchUpInside);
}

void PickupInfoVC::addCallView()
{
    // Added to the view so callPhone can dial through it.
    _callView = CallWebView::create();
    view()->addSubview(_callView);
}
