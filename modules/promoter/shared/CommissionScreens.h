#pragma once

// What the commission and customer screens share: their colours, the plain labels and hairlines
// they build their rows from, the height of a list that fills a screen under the navigation bar,
// the navigation title that drops down a choice list, the station code their gateway calls name,
// and the page view each sends when it appears.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"

#include "platform/uikit/UIControl.h"

class ClientTimeView;
class ClientTimeViewDelegate;

namespace platform {
class UIButton;
class UIFont;
class UIImageView;
class UIView;
class UIViewController;
}

namespace CommissionScreens {

// Red 232, green 76, blue 61: figures and accents.
platform::UIColor brandRed();
// One value for red, green and blue.
platform::UIColor grey(int value);
// Red 236, green 240, blue 241: behind the white panels.
platform::UIColor pageBackground();
// Red 222, green 227, blue 228.
platform::UIColor hairlineColor();

// A clear label in the system font of that size.
std::shared_ptr<platform::UILabel> label(const platform::CGRect& frame, platform::CGFloat fontSize,
    const platform::UIColor& color, platform::NSTextAlignment alignment = platform::NSTextAlignmentLeft);
// A plain view of that colour (a hairline, a band).
std::shared_ptr<platform::UIView> filledView(const platform::CGRect& frame, const platform::UIColor& color);

// A plain list with the screen's own look (clear, no separators) as its data source and delegate.
std::shared_ptr<platform::UITableView> makeList(const platform::CGRect& frame,
    const std::shared_ptr<platform::UITableViewDataSource>& dataSource,
    const std::shared_ptr<platform::UITableViewDelegate>& delegate);

// A queued cell of that identifier, or a new one without selection look.
template <class Cell>
std::shared_ptr<Cell> dequeueCell(const std::shared_ptr<platform::UITableView>& tableView, const char* identifier);

// Rows of a caption on the left and a value label on the right, `step` apart from `firstY`;
// the value labels are handed back in order.
struct CaptionedValues {
    platform::CGFloat captionX = 15;
    platform::CGFloat captionWidth = 100;
    platform::CGFloat valueX = 0;
    platform::CGFloat valueWidth = 150;
    platform::CGFloat firstY = 10;
    platform::CGFloat step = 22;
    platform::UIColor captionColor = grey(129);
    platform::UIColor valueColor = grey(64);
    platform::NSTextAlignment valueAlignment = platform::NSTextAlignmentLeft;
};
std::vector<std::shared_ptr<platform::UILabel>> addCaptionedValues(const std::shared_ptr<platform::UIView>& into,
    const std::vector<std::string>& captions, const CaptionedValues& look);

// The grey band at the head of a paged list: a caption, an icon beside it and a large total.
struct TotalBand {
    std::shared_ptr<platform::UIView> header;
    std::shared_ptr<platform::UILabel> caption;
    std::shared_ptr<platform::UILabel> total;
};
TotalBand makeTotalBand(platform::CGFloat width, const std::shared_ptr<platform::UIView>& icon);

// The navigation bar of a screen whose title drops down a choice list (ClientTimeView): a back
// button on the left, an empty button as wide on the right that keeps the title centred, and as
// title view the choice's name in bold white with an arrow beside it, under a clear button that
// opens and closes the list. The screen names its two actions: `backVC` and `clickedCategoryBtn`.
struct DropDownTitle {
    std::shared_ptr<platform::UILabel> label;
    std::shared_ptr<platform::UIButton> button;
    std::shared_ptr<platform::UIImageView> arrow;
};
DropDownTitle addDropDownTitle(platform::UIViewController& screen, const std::string& name,
    platform::UIControl::Action back, platform::UIControl::Action toggle);
template <class Screen>
DropDownTitle addDropDownTitle(const std::shared_ptr<Screen>& screen, const std::string& name);
// Shows the name and centres it with its arrow in the room the bar buttons leave.
void layoutDropDownTitle(const DropDownTitle& title, const std::string& name, platform::CGFloat viewWidth);
// The choice list the title drops down: hidden at first, over `frame` of the screen's view, the
// choice `selected` checked; it tells `delegate` (held weakly) what is chosen.
std::shared_ptr<ClientTimeView> addChoiceList(const std::shared_ptr<platform::UIView>& into,
    const platform::CGRect& frame, const std::shared_ptr<ClientTimeViewDelegate>& delegate,
    const std::vector<std::string>& choices, long selected);
// Shows or hides the choice list; the arrow points up while it is open, down while it is closed.
void setDropDownOpen(const DropDownTitle& title, const std::shared_ptr<ClientTimeView>& list, bool open);
// Helvetica-Bold 16.
platform::UIFont dropDownTitleFont();

// A list filling a screen of that height: less the status and navigation bars from system
// version 8 on, the whole height before.
platform::CGFloat listHeight(platform::CGFloat viewHeight);

// The cooperation point's code the home page keeps; nothing before the home page has loaded.
std::optional<std::string> stationCode();

// Fills the shared page-view record with the page and the one it was reached from and hands it
// to the analytics library.
void sendPageView(const std::string& currentPage, const std::string& previousPage);

// "%0.2f" of a single-precision amount, as the screens write money.
std::string money(float amount);

} // namespace CommissionScreens

template <class Screen>
CommissionScreens::DropDownTitle CommissionScreens::addDropDownTitle(const std::shared_ptr<Screen>& screen,
    const std::string& name)
{
    // The buttons hold the screen weakly: the screen owns them through its navigation item.
    const std::weak_ptr<Screen> weak = screen;
    return addDropDownTitle(
        *screen, name,
        [weak](const std::shared_ptr<platform::UIControl>&) {
            if (const auto strong = weak.lock())
                strong->backVC();
        },
        [weak](const std::shared_ptr<platform::UIControl>&) {
            if (const auto strong = weak.lock())
                strong->clickedCategoryBtn();
        });
}

template <class Cell>
std::shared_ptr<Cell> CommissionScreens::dequeueCell(const std::shared_ptr<platform::UITableView>& tableView,
    const char* identifier)
{
    auto cell = std::dynamic_pointer_cast<Cell>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = Cell::create(platform::UITableViewCellStyleDefault, std::string(identifier));
        cell->setSelectionStyle(platform::UITableViewCellSelectionStyleNone);
    }
    return cell;
}
