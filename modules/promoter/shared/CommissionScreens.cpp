/*
 * Builds and styles the shared pieces of the commission and customer screens, and reads the two
 * shared stores they use. Each builder creates its views, styles them, adds them where asked and
 * hands them back for the caller to fill. The drop-down title works in steps. `addDropDownTitle`
 * installs the bar items and title view and returns their handles. `layoutDropDownTitle` then
 * sizes the title to the name, and `setDropDownOpen` pairs the arrow with the hidden list that
 * `addChoiceList` made. The only state outside the views is the user-defaults entry that
 * `stationCode` reads and the analytics library's single page-view record that `sendPageView`
 * overwrites.
 */
#include "modules/promoter/shared/CommissionScreens.h"

#include "Common/CFunction.h"
#include "Common/models/QHMAModel.h"
#include "QHMA/QHMA.h"
#include "QHMA/QHMAPVObject.h"
#include "modules/promoter/shared/ClientTimeView.h"
#include "modules/promoter/shared/ClientTimeViewDelegate.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/UIDevice.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

namespace CommissionScreens {

platform::UIColor brandRed() { return platform::UIColor::rgb255(232, 76, 61); }

platform::UIColor grey(int value) { return platform::UIColor::rgb255(value, value, value); }

platform::UIColor pageBackground() { return platform::UIColor::rgb255(236, 240, 241); }

platform::UIColor hairlineColor() { return platform::UIColor::rgb255(222, 227, 228); }

// The background is cleared so the label shows the panel behind it; the alignment defaults to
// left.
std::shared_ptr<platform::UILabel> label(const platform::CGRect& frame, platform::CGFloat fontSize,
    const platform::UIColor& color, platform::NSTextAlignment alignment)
{
    auto made = platform::UILabel::create(frame);
    made->setBackgroundColor(platform::UIColor::clearColor());
    made->setFont(platform::UIFont::systemFontOfSize(fontSize));
    made->setTextColor(color);
    made->setTextAlignment(alignment);
    return made;
}

std::shared_ptr<platform::UIView> filledView(const platform::CGRect& frame, const platform::UIColor& color)
{
    auto view = platform::UIView::create(frame);
    view->setBackgroundColor(color);
    return view;
}

std::shared_ptr<platform::UITableView> makeList(const platform::CGRect& frame,
    const std::shared_ptr<platform::UITableViewDataSource>& dataSource,
    const std::shared_ptr<platform::UITableViewDelegate>& delegate)
{
    // Separators are off, so any divider a row shows is part of its own cell content.
    auto list = platform::UITableView::create(frame, platform::UITableViewStylePlain);
    list->setBackgroundColor(platform::UIColor::clearColor());
    list->setSeparatorStyle(platform::UITableViewCellSeparatorStyleNone);
    list->setDataSource(dataSource);
    list->setDelegate(delegate);
    return list;
}

std::vector<std::shared_ptr<platform::UILabel>> addCaptionedValues(const std::shared_ptr<platform::UIView>& into,
    const std::vector<std::string>& captions, const CaptionedValues& look)
{
    std::vector<std::shared_ptr<platform::UILabel>> values;
    // Both labels of row i share one y, 12 pt tall in a 12 pt font; with the defaults, row 2 sits
    // at 10 + 22 × 2 = 54.
    for (std::size_t i = 0; i < captions.size(); ++i) {
        const platform::CGFloat y = look.firstY + look.step * static_cast<platform::CGFloat>(i);
        auto caption = label({ look.captionX, y, look.captionWidth, 12 }, 12, look.captionColor);
        caption->setText(captions[i]);
        into->addSubview(caption);
        auto value = label({ look.valueX, y, look.valueWidth, 12 }, 12, look.valueColor, look.valueAlignment);
        // Values start empty; the returned label at index i belongs to captions[i], so the caller
        // fills them in that order.
        value->setText("");
        into->addSubview(value);
        values.push_back(value);
    }
    return values;
}

// The 110 pt header leaves a clear 10 pt strip above a 100 pt grey box. The caption sits at 16 in
// the box and the total spans 37 to 87, inside the box's height. The icon keeps the caller's
// frame, read in box coordinates. The caption and the total start without text.
TotalBand makeTotalBand(platform::CGFloat width, const std::shared_ptr<platform::UIView>& icon)
{
    TotalBand band;
    band.header = platform::UIView::create({ 0, 0, width, 110 });
    band.header->setBackgroundColor(platform::UIColor::clearColor());
    auto box = filledView({ 0, 10, width, 100 }, pageBackground());
    band.caption = label({ 0, 16, width, 12 }, 12, platform::UIColor::blackColor(), platform::NSTextAlignmentCenter);
    box->addSubview(band.caption);
    box->addSubview(icon);
    // 9 below the caption.
    band.total = label({ 0, 37, width, 50 }, 50, brandRed(), platform::NSTextAlignmentCenter);
    box->addSubview(band.total);
    band.header->addSubview(box);
    return band;
}

DropDownTitle addDropDownTitle(platform::UIViewController& screen, const std::string& name,
    platform::UIControl::Action back, platform::UIControl::Action toggle)
{
    auto backButton = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
    backButton->setFrame({ 0, 0, 44, 44 });
    backButton->setBackgroundColor(platform::UIColor::clearColor());
    backButton->setImage(platform::UIImage::imageNamed("left_up_button"), platform::UIControlStateNormal);
    backButton->setImage(platform::UIImage::imageNamed("left_down_button"), platform::UIControlStateHighlighted);
    // The insets shrink the 44 × 44 image area to 24 × 24 at the left edge, pulling the arrow
    // towards the screen edge.
    backButton->setImageEdgeInsets({ 10, 0, 10, 20 });
    backButton->addTarget(std::move(back), platform::UIControlEventTouchUpInside);
    screen.navigationItem()->setLeftBarButtonItem(platform::UIBarButtonItem::createWithCustomView(backButton));

    // The right button has no image and no action; it only balances the 44 pt of the back button.
    auto right = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
    right->setFrame({ 0, 0, 44, 44 });
    right->setBackgroundColor(platform::UIColor::clearColor());
    screen.navigationItem()->setRightBarButtonItem(platform::UIBarButtonItem::createWithCustomView(right));

    const platform::CGFloat width = screen.view()->bounds().size.width;
    // The mask lets the bar stretch the title view; the label and button start at the full view
    // width until `layoutDropDownTitle` narrows them.
    auto titleView = platform::UIView::create({ 0, 0, width, 44 });
    titleView->setAutoresizingMask(platform::UIViewAutoresizingFlexibleLeftMargin
        | platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleRightMargin);
    titleView->setAutoresizesSubviews(true);
    DropDownTitle title;
    title.label = platform::UILabel::create({ 0, 0, width, 44 });
    title.label->setBackgroundColor(platform::UIColor::clearColor());
    title.label->setFont(dropDownTitleFont());
    title.label->setTextColor(platform::UIColor::whiteColor());
    title.label->setTextAlignment(platform::NSTextAlignmentCenter);
    title.label->setText(name);
    titleView->addSubview(title.label);
    // The button is added after the label, so it lies above it and takes the taps meant for the
    // title.
    title.button = platform::UIButton::buttonWithType(platform::UIButtonTypeSystem);
    title.button->setFrame({ 0, 0, 44, 44 });
    title.button->setBackgroundColor(platform::UIColor::clearColor());
    title.button->addTarget(std::move(toggle), platform::UIControlEventTouchUpInside);
    titleView->addSubview(title.button);
    // The arrow starts at the left edge and 14 down; `layoutDropDownTitle` moves it beside the
    // name, 15 down.
    title.arrow = platform::UIImageView::create({ 0, 14, 15, 15 });
    title.arrow->setImage(platform::UIImage::imageNamed("pullDown_icon"));
    titleView->addSubview(title.arrow);
    screen.navigationItem()->setTitleView(titleView);
    return title;
}

// The label and arrow are centred as one block in the title's room. For example, with viewWidth
// 320, a name 100 wide and a 15 pt arrow, the room is 320 − 118 = 202 and the label x is (202 −
// 100 − 15) / 2 = 43.5. The arrow then goes at 43.5 + 100 + 5 = 148.5. The 5 pt gap is not part of
// the centring sum.
void layoutDropDownTitle(const DropDownTitle& title, const std::string& name, platform::CGFloat viewWidth)
{
    title.label->setText(name);
    // The 10000 pt limit leaves the width of a one-line name unbounded.
    const platform::CGFloat w = CFunction::getTextSize(name, dropDownTitleFont(), { 10000, 44 }).width;
    // Twice the wider bar item plus its margin: the room the navigation bar leaves the title.
    const platform::CGFloat itemsWidth = 2 * (44 + 15);
    // The label's frame is read before the label moves, so the button keeps the label's old origin
    // and covers the whole title room.
    const auto previous = title.label->frame();
    const platform::CGFloat arrowWidth = title.arrow->frame().size.width;
    title.label->setFrame({ (viewWidth - itemsWidth - w - arrowWidth) / 2, 0, w, previous.size.height });
    title.button->setFrame({ previous.origin.x, previous.origin.y, viewWidth - itemsWidth, previous.size.height });
    const auto labelFrame = title.label->frame();
    title.arrow->setFrame({ labelFrame.origin.x + labelFrame.size.width + 5, 15, 15, 15 });
    // Without a superview, only the label, button and arrow move.
    if (const auto titleView = title.label->superview()) {
        auto frame = titleView->frame();
        frame.size.width = viewWidth - itemsWidth;
        titleView->setFrame(frame);
    }
}

std::shared_ptr<ClientTimeView> addChoiceList(const std::shared_ptr<platform::UIView>& into,
    const platform::CGRect& frame, const std::shared_ptr<ClientTimeViewDelegate>& delegate,
    const std::vector<std::string>& choices, long selected)
{
    // The list starts hidden; `setDropDownOpen` shows it.
    auto list = ClientTimeView::create(frame);
    list->setHidden(true);
    list->setDelegate(delegate);
    list->setTimeArray(choices);
    list->setSelectType(selected);
    into->addSubview(list);
    return list;
}

void setDropDownOpen(const DropDownTitle& title, const std::shared_ptr<ClientTimeView>& list, bool open)
{
    list->setHidden(!open);
    title.arrow->setImage(platform::UIImage::imageNamed(open ? "pullUp_icon" : "pullDown_icon"));
}

platform::UIFont dropDownTitleFont() { return platform::UIFont::fontWithName("Helvetica-Bold", 16); }

platform::CGFloat listHeight(platform::CGFloat viewHeight)
{
    // On a 568 pt view, from version 8 on, this gives 504.
    const bool eightOrLater = platform::UIDevice::currentDevice().systemVersionIsAtLeast(8);
    return eightOrLater ? viewHeight - 64 : viewHeight;
}

std::optional<std::string> stationCode()
{
    // Empty until something stores the key.
    return platform::NSUserDefaults::standardUserDefaults()->stringForKey("stationCode");
}

void sendPageView(const std::string& currentPage, const std::string& previousPage)
{
    // The record is the library's single shared object, so each call overwrites the previous page
    // pair before sending; no completion is passed.
    const auto record = QHMAModel::shareInstanceQHMA()->qhPvObject();
    record->currentPageUrl = currentPage;
    record->previousPageUrl = previousPage;
    QHMA::sendPagePv(record, nullptr);
}

// The float is widened to double for the variadic format; 3.5f gives "3.50".
std::string money(float amount) { return platform::NSString::stringWithFormat("%0.2f", static_cast<double>(amount)); }

} // namespace CommissionScreens
