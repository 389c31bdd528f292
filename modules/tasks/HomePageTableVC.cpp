/*
 * Runs the home page: a table view with no rows, whose header view stacks the user panel, a grid
 * of eight ShareButton tiles, then the hot-goods, promotion and banner views. Each appearance
 * hides the navigation bar, sets the default status bar style and sends the page view. When a user
 * pin exists, it also requests home info, hot goods and promotions; disappearance shows the bar
 * again. Before the home-info request, the current pin is recorded in user defaults. A different
 * recorded account has its figures and stored ids cleared, and a reply whose pin no longer matches
 * the recorded one is dropped. A tile tap turns the tile's tag back into an index into
 * kHomePageTiles.
 */
#include "modules/tasks/HomePageTableVC.h"

#include <limits>

#include "Common/CFunction.h"
#include "Common/categories/UIViewControllerHVK.h"
#include "Common/categories/YRSafeCategory.h"
#include "Common/models/QHMAModel.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/HVKReplyEnvelope.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/ServiceConfig.h"
#include "Common/net/VcNetManager.h"
#include "QHMA/QHMA.h"
#include "QHMA/QHMAPVObject.h"
#include "modules/promoter/HomeEntries.h"
#include "modules/promoter/clients/ClientTableVC.h"
#include "modules/promoter/commission/CommissionTableView.h"
#include "modules/promoter/web/LinkTableVC.h"
#include "modules/tasks/DeliveryVC.h"
#include "modules/tasks/HomeMoreVC.h"
#include "modules/tasks/PickupVC.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCell.h"

namespace {

using platform::CGRectMake;

// The brand red is used for the two month figures in the user panel.
platform::UIColor homePageBrandRed() { return platform::UIColor::rgb255(232, 76, 61); }

platform::UIColor homePageGrey(int value) { return platform::UIColor::rgb255(value, value, value); }

platform::CGFloat homePageScreenWidth() { return platform::UIScreen::mainScreen().bounds().size.width; }

// Labels get a clear background, so the panel's background image shows through behind them.
std::shared_ptr<platform::UILabel> homePageLabel(const platform::CGRect& frame, const platform::UIFont& font,
    const platform::UIColor& colour, platform::NSTextAlignment alignment = platform::NSTextAlignmentLeft)
{
    auto label = platform::UILabel::create(frame);
    label->setFont(font);
    label->setTextColor(colour);
    label->setTextAlignment(alignment);
    label->setBackgroundColor(platform::UIColor::clearColor());
    return label;
}

// "￥ %0.2f" of a figure of the home reply, a text or a number; anything else reads 0.
std::string homePageFigure(const nlohmann::json& data, const char* key)
{
    // The value is read as text and converted with NSString's doubleValue. For example, "1234.5"
    // shows as "￥ 1234.50", and an absent key reads "" and shows "￥ 0.00".
    const double value = platform::NSString::doubleValue(YRSafeCategory::stringForKeySafe(data, key).value_or(""));
    return platform::NSString::stringWithFormat("￥ %0.2f", value);
}

std::shared_ptr<platform::NSUserDefaults> homePageDefaults()
{
    return platform::NSUserDefaults::standardUserDefaults();
}

struct HomePageTile {
    const char* title;
    const char* image;
};

// The order sets each tile's tag, and therefore its case in clickedShareButton; index 7 is the
// "更多" tile.
constexpr HomePageTile kHomePageTiles[] = {
    { "佣金", "commission_menu_icon" },
    { "我的客户", "customer_menu_icon" },
    { "乡村粟信", "grainWrit_menu_icon" },
    { "润囊", "coffers_menu_icon" },
    { "推广链接", "extension_menu_icon" },
    { "栖槐商城", "QHmall_icon" },
    { "充值", "recharge_icon" },
    { "更多", "moreContent_menu_icon" },
};

// Tile i is tagged 100 + i, and clickedShareButton subtracts this base to get i back.
constexpr long kHomePageTileTagBase = 100;

constexpr char kHomePageCellIdentifier[] = "Cell";

} // namespace

std::shared_ptr<HomePageTableVC> HomePageTableVC::create()
{
    std::shared_ptr<HomePageTableVC> controller(new HomePageTableVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

HomePageTableVC::~HomePageTableVC()
{
    // The session would otherwise keep the manager; running requests complete as cancelled, and
    // their completions find no page.
    if (vcNetManger_)
        vcNetManger_->invalidateSessionCancelingTasks(true);
}

void HomePageTableVC::viewDidLoad()
{
    platform::UIViewController::viewDidLoad();
    view()->setBackgroundColor(platform::UIColor::rgb255(236, 240, 241));
    // The manager is created with the page and used by asynRequestloadData. The destructor cancels
    // its session.
    vcNetManger_ = VcNetManager::initWithVc(sharedAs<HomePageTableVC>());
    // titleArray_ and businessImageArray_ are filled side by side, so index i in both describes
    // tile i.
    for (const auto& tile : kHomePageTiles) {
        titleArray_.emplace_back(tile.title);
        businessImageArray_.emplace_back(tile.image);
    }
    // The table and its header view are made first, because addUserView and addBusinessView add
    // into headerTableView_, and addBusinessView reads homeTableView_'s width. addUserView creates
    // the labels that adoptAccount and handleHomeReply write into.
    addTableView();
    addUserView();
    addBusinessView();
    addTodayHotView();
    addPromotionView();
    addCycleBannerView();
}

void HomePageTableVC::viewWillAppear(bool animated)
{
    platform::UIViewController::viewWillAppear(animated);
    // Data is requested on every appearance, so the figures refresh when the page comes back from
    // a pushed screen.
    loadData();
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
    setEdgesForExtendedLayout(platform::UIRectEdgeNone);
    // Deliberately not set back when the page goes: the design leaves the default style behind.
    if (auto application = platform::UIApplication::sharedApplication())
        application->setStatusBarStyle(platform::UIStatusBarStyleDefault);
    // Each appearance reports the page as "home" reached from "login".
    sendPageView();
}

void HomePageTableVC::viewWillDisappear(bool animated)
{
    platform::UIViewController::viewWillDisappear(animated);
    // This undoes the hiding in viewWillAppear, so pushed screens show the navigation bar.
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
}

void HomePageTableVC::sendPageView()
{
    const auto pv = QHMAModel::shareInstanceQHMA()->qhPvObject();
    pv->currentPageUrl = "home";
    pv->previousPageUrl = "login";
    QHMA::sendPagePv(pv, nullptr);
}

void HomePageTableVC::loadData()
{
    const auto pin = CFunction::getUserPin();
    // With no signed-in pin, nothing is requested and the view is not loaded.
    if (!pin)
        return;
    // The view is loaded first, so the labels exist before any reply writes into them.
    if (!isViewLoaded())
        view();
    asynRequestloadData();
    asynRequestHotGoodsData();
    asynRequestPromotionData();
}

// Compares the recorded owner of the home info with the current pin. For example, with "A"
// recorded and "B" signed in, stationCode and tgid are removed, the four labels are blanked, their
// frames are reset, and "B" is recorded. With nothing recorded, "B" is only recorded; with "B"
// already recorded, nothing changes.
void HomePageTableVC::adoptAccount(const std::string& pin)
{
    const auto defaults = homePageDefaults();
    const auto owner = defaults->stringForKey(homeInfoPinKey);
    if (owner == pin)
        return;
    // Values of no known account (none recorded yet) are kept; another account's go.
    if (owner) {
        defaults->removeObjectForKey("stationCode");
        defaults->removeObjectForKey("tgid");
        for (const auto& label : { userNameLab_, cooperationNameLab_, monthSaleNum_, commissionNum_ })
            label->setText("");
        // These are the frames addUserView starts with, undoing any widening that an earlier staff
        // name caused.
        userNameLab_->setFrame(CGRectMake(150, 50, 50, 20));
        helloLab_->setFrame(CGRectMake(205, 56, 80, 12));
    }
    defaults->setObject(pin, homeInfoPinKey);
}

// Home-info request

void HomePageTableVC::asynRequestloadData()
{
    // The send below dereferences vcNetManger_, which viewDidLoad sets, so the view is asked for
    // first when the manager is missing.
    if (!vcNetManger_)
        view();
    // Before the request: another account's figures and ids go now, not when its reply comes.
    const auto pin = CFunction::getUserPin();
    // Without a pin, no account is adopted, but the request is still sent, carrying nullopt.
    if (pin)
        adoptAccount(*pin);
    // The pin is sent along with the request and handed back to handleHomeReply, which compares it
    // with the recorded owner.
    ScreenRequest::send(*vcNetManger_, DeliveryNetAPI::getHomeInfo(), sharedAs<HomePageTableVC>(),
        &HomePageTableVC::handleHomeReply, pin);
}

void HomePageTableVC::handleHomeReply(const std::optional<std::string>& pin, const std::optional<nlohmann::json>& reply)
{
    // A reply for an account that has signed out since (or sent without any) belongs to nobody
    // shown here.
    if (homePageDefaults()->stringForKey(homeInfoPinKey) != pin)
        return;
    // A failed reply changes nothing, so the panel keeps what it showed.
    if (!HVKReplyEnvelope::isSuccess(reply))
        return;
    const auto data = HVKReplyEnvelope::dataDictionary(reply);
    if (!data)
        return;
    if (!isViewLoaded())
        view();
    // staffName is kept because its presence decides below whether the name label is resized.
    const auto staffName = YRSafeCategory::stringForKeySafe(*data, "staffName");
    userNameLab_->setText(staffName.value_or(""));
    cooperationNameLab_->setText(YRSafeCategory::stringForKeySafe(*data, "cooperationName").value_or(""));
    // An absent or null value keeps what is stored: the commission screens and the shared links
    // would otherwise lose the station and the promotion id.
    const auto defaults = homePageDefaults();
    // Only a present string value overwrites the stored one.
    if (const auto code = YRSafeCategory::stringForKeySafe(*data, "cooperationCode"))
        defaults->setObject(*code, "stationCode");
    if (const auto tgId = YRSafeCategory::stringForKeySafe(*data, "tgId"))
        defaults->setObject(*tgId, "tgid");
    // Both figures are always rewritten from this reply, as "￥ 0.00" when their key is missing.
    monthSaleNum_->setText(homePageFigure(*data, "currentMonthSaleSum"));
    commissionNum_->setText(homePageFigure(*data, "currentMonthFee"));

    // Without a staff name the label is left blank, and the frames keep their current size.
    if (!staffName)
        return;
    const auto& font = userNameLab_->font();
    // The text is measured on one line of unlimited width. For example, a name 60 points wide
    // gives userNameLab_ the frame (150, 50, 60, 20) and places helloLab_ at x 215.
    const auto size = CFunction::getTextSize(userNameLab_->text(), font,
        { std::numeric_limits<platform::CGFloat>::max(), font.lineHeight() });
    userNameLab_->setFrame(CGRectMake(150, 50, size.width, 20));
    helloLab_->setFrame(CGRectMake(platform::CGRectGetMaxX(userNameLab_->frame()) + 5, 56, 80, 14));
}

// Layout

void HomePageTableVC::addTableView()
{
    const auto bounds = view()->bounds();
    // The table fills the view's bounds as they are when the view loads.
    homeTableView_ = platform::UITableView::create(CGRectMake(0, 0, bounds.size.width, bounds.size.height));
    homeTableView_->setSeparatorStyle(platform::UITableViewCellSeparatorStyleNone);
    const auto self = sharedAs<HomePageTableVC>();
    homeTableView_->setDelegate(std::static_pointer_cast<platform::UITableViewDelegate>(self));
    homeTableView_->setDataSource(std::static_pointer_cast<platform::UITableViewDataSource>(self));
    homeTableView_->setBackgroundColor(platform::UIColor::clearColor());
    view()->addSubview(homeTableView_);
    // The header's height is headerHeightWithHotGoods, and every panel below is placed inside it.
    headerTableView_ = platform::UIView::create(CGRectMake(0, 0, homePageScreenWidth(), headerHeightWithHotGoods));
    headerTableView_->setBackgroundColor(platform::UIColor::clearColor());
    homeTableView_->setTableHeaderView(headerTableView_);
}

void HomePageTableVC::addUserView()
{
    const platform::CGFloat width = homePageScreenWidth();
    // The user panel is 170 tall at the top, and the figures strip covers its bottom 50 points,
    // from y 120.
    userView_ = platform::UIView::create(CGRectMake(0, 0, width, 170));
    userView_->setBackgroundColor(platform::UIColor::clearColor());
    auto background = platform::UIImageView::create(userView_->bounds());
    background->setImage(platform::UIImage::imageNamed("top_bg"));
    userView_->addSubview(background);

    const auto white = platform::UIColor::whiteColor();
    userNameLab_ = homePageLabel(CGRectMake(150, 50, 50, 20), platform::UIFont::boldSystemFontOfSize(20), white);
    helloLab_ = homePageLabel(CGRectMake(platform::CGRectGetMaxX(userNameLab_->frame()) + 5, 56, 80, 12),
        platform::UIFont::boldSystemFontOfSize(12), white);
    helloLab_->setText("你好！");
    cooperationNameLab_ = homePageLabel(CGRectMake(150, platform::CGRectGetMaxY(userNameLab_->frame()) + 5, 200, 12),
        platform::UIFont::systemFontOfSize(12), white);
    for (const auto& label : { userNameLab_, helloLab_, cooperationNameLab_ })
        userView_->addSubview(label);

    auto figures = platform::UIView::create(CGRectMake(0, 120, width, 50));
    figures->setBackgroundColor(platform::UIColor::blackColor().colorWithAlphaComponent(0.4));
    const auto caption = [&](const platform::CGRect& frame, const char* text) {
        auto label
            = homePageLabel(frame, platform::UIFont::systemFontOfSize(12), white, platform::NSTextAlignmentCenter);
        label->setText(text);
        figures->addSubview(label);
    };
    caption(CGRectMake(0, 8, width / 2, 12), "本月累计销售额");
    caption(CGRectMake(width / 2, 8, width / 2, 12), "预计提成");
    monthSaleNum_ = homePageLabel(CGRectMake(0, 26, width / 2, 16), platform::UIFont::systemFontOfSize(16),
        homePageBrandRed(), platform::NSTextAlignmentCenter);
    commissionNum_ = homePageLabel(CGRectMake(width / 2, 26, width / 2, 16), platform::UIFont::systemFontOfSize(16),
        homePageBrandRed(), platform::NSTextAlignmentCenter);
    figures->addSubview(monthSaleNum_);
    figures->addSubview(commissionNum_);
    // The divider is 0.5 wide and centred: on a 320-point screen its x is 159.75.
    auto divider = platform::UIView::create(CGRectMake((width - 0.5) / 2, 10, 0.5, 30));
    divider->setBackgroundColor(homePageGrey(204).colorWithAlphaComponent(0.5));
    figures->addSubview(divider);
    userView_->addSubview(figures);
    headerTableView_->addSubview(userView_);
}

void HomePageTableVC::addBusinessView()
{
    const platform::CGFloat width = homePageScreenWidth();
    // The grid starts at y 170, right under the user panel, and is 190 tall; its bottom line sits
    // at 189.5.
    businessView_ = platform::UIView::create(CGRectMake(0, 170, width, 190));
    businessView_->setBackgroundColor(platform::UIColor::whiteColor());
    // Four tiles 50 wide with a 23-point margin on each side fix 246 points, and the rest is split
    // into three gaps. On 320 points each gap is about 24.67, giving columns at 23, about 97.67,
    // about 172.33 and 247.
    const platform::CGFloat gap = (homeTableView_->frame().size.width - 246) / 3;
    const auto self = std::static_pointer_cast<ShareButtonDelegate>(sharedAs<HomePageTableVC>());
    for (std::size_t i = 0; i < titleArray_.size(); ++i) {
        const auto column = static_cast<platform::CGFloat>(i % 4);
        const auto row = static_cast<platform::CGFloat>(i / 4);
        // Rows are 83 apart from y 19, so the second row spans 102 to 171 inside the 190-tall
        // view; the image area is 50 by 50.
        auto tile = ShareButton::create(CGRectMake(23 + (50 + gap) * column, 19 + 83 * row, 50, 69), { 50, 50 });
        tile->setShareViewImage(businessImageArray_[i], "");
        tile->setShareViewText(titleArray_[i]);
        tile->setTag(kHomePageTileTagBase + static_cast<long>(i));
        tile->setDelegate(self);
        businessView_->addSubview(tile);
    }
    auto line = platform::UIView::create(CGRectMake(0, 189.5, width, 0.5));
    line->setBackgroundColor(homePageGrey(204));
    businessView_->addSubview(line);
    headerTableView_->addSubview(businessView_);
}

// Tiles

void HomePageTableVC::clickedShareButton(const std::shared_ptr<ShareButton>& button)
{
    // A null button is ignored.
    if (!button)
        return;
    // A tag outside 100 to 107 falls to the default case and does nothing.
    switch (button->tag() - kHomePageTileTagBase) {
    case 0:
        HomeEntries::pushHidingBottomBar(*this, CommissionTableView::create());
        break;
    case 1:
        HomeEntries::pushHidingBottomBar(*this, ClientTableVC::create());
        break;
    case 2:
        HomeEntries::toCredit(*this, "home");
        break;
    case 3:
        HomeEntries::toWallet(*this, "home");
        break;
    case 4:
        pushOnlineVC();
        // The click on "tuiguang" is recorded after the links screen has been pushed.
        UIViewControllerHVK::QHMAClickWithID(*this, "QHcountry_i_201507214|3", "home", "tuiguang");
        break;
    case 5:
        toQHapp();
        break;
    case 6:
        toRecharge();
        break;
    case 7:
        // The "更多" tile pushes HomeMoreVC, and viewWillDisappear shows the navigation bar for it.
        toHomeMore();
        break;
    default:
        break;
    }
}

void HomePageTableVC::toQHapp() { HomeEntries::toQHapp(*this, "home"); }

void HomePageTableVC::toRecharge() { HomeEntries::toRecharge(*this, "home"); }

void HomePageTableVC::toHomeMore() { HomeEntries::pushHidingBottomBar(*this, HomeMoreVC::create()); }

void HomePageTableVC::pushOnlineVC() { HomeEntries::pushHidingBottomBar(*this, LinkTableVC::create()); }

void HomePageTableVC::goWebViewPageWithUrl(const std::string& url) { HomeEntries::goWebViewPageWithUrl(*this, url); }

void HomePageTableVC::goExchequerWebViewWith(const std::string& url)
{
    HomeEntries::goExchequerWebViewWith(*this, url);
}

void HomePageTableVC::pushDeliveryVC() { HomeEntries::pushHidingBottomBar(*this, DeliveryVC::create()); }

void HomePageTableVC::pushPickupVC() { HomeEntries::pushHidingBottomBar(*this, PickupVC::create()); }

// Table

long HomePageTableVC::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long) { return 0; }

std::shared_ptr<platform::UITableViewCell> HomePageTableVC::
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath&)
{
    // Cells are reused under the single "Cell" identifier, and a new one is created only when none
    // is free.
    auto cell = tableView->dequeueReusableCellWithIdentifier(kHomePageCellIdentifier);
    if (!cell) {
        cell = platform::UITableViewCell::create(platform::UITableViewCellStyleDefault,
            std::string(kHomePageCellIdentifier));
        // Selection style none keeps a tapped cell from highlighting.
        cell->setSelectionStyle(platform::UITableViewCellSelectionStyleNone);
    }
    return cell;
}

std::optional<platform::CGFloat> HomePageTableVC::tableViewHeightForRowAtIndexPath(const std::shared_ptr<
                                                                                       platform::UITableView>&,
    const platform::NSIndexPath&)
{
    // Every row is given the fixed height of 44 points.
    return 44;
}
