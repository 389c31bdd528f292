/*
 * Shows the "更多" page as a white scroll view holding one MoreItemView tile per kMoreItems entry.
 * Tiles are laid four to a row, and each is tagged 100 plus its index and has its own one-tap
 * recognizer. viewDidLoad runs initScrollview and initItemData before buildAllItems, because that
 * method adds tiles to scrollView_ and reads itemsArray_. A tap maps the tile's tag back to an
 * index and opens that entry. The entries at 8 and 9 first ask the current ServiceConfig whether
 * delivery and pickup are enabled; if not, they show kMoreNotOpenedMessage. Each appearance sends
 * a page view.
 */
#include "modules/tasks/HomeMoreVC.h"

#include "Common/categories/UIViewControllerHVK.h"
#include "Common/models/QHMAModel.h"
#include "Common/net/ServiceConfig.h"
#include "Common/widgets/CustomAlertView.h"
#include "QHMA/QHMA.h"
#include "QHMA/QHMAPVObject.h"
#include "modules/promoter/HomeEntries.h"
#include "modules/promoter/clients/ClientTableVC.h"
#include "modules/promoter/commission/CommissionTableView.h"
#include "modules/promoter/web/LinkTableVC.h"
#include "modules/tasks/DeliveryVC.h"
#include "modules/tasks/MoreItemView.h"
#include "modules/tasks/PickupVC.h"
#include "platform/foundation/UIDevice.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace {

// A tile's tag is this base plus its index, so handleTapFrom can subtract the base to get the
// index back; for example, tag 108 gives case 8.
constexpr long kMoreItemTagBase = 100;
constexpr char kMoreNotOpenedMessage[] = "您尚未开通此业务";

// The order here is the order of the switch in handleTapFrom, so inserting or moving an entry
// means renumbering its cases.
const HomeMoreVC::Item kMoreItems[] = {
    { "佣金", "more_commission_icon" },
    { "我的客户", "more_customer_icon" },
    { "乡村粟信", "more_grainWrit_icon" },
    { "润囊", "more_vault_icon" },
    { "推广链接", "more_extension_icon" },
    { "栖槐商城", "more_QHShop_icon" },
    { "充值", "more_recharge_icon" },
    { "我的订单", "more_orderForm_icon" },
    { "送货", "more_deliverGoods_icon" },
    { "取货", "more_getGoods_icon" },
};

} // namespace

std::shared_ptr<HomeMoreVC> HomeMoreVC::create()
{
    std::shared_ptr<HomeMoreVC> controller(new HomeMoreVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

void HomeMoreVC::viewDidLoad()
{
    platform::UIViewController::viewDidLoad();
    setTitle(std::string("更多"));
    view()->setBackgroundColor(platform::UIColor::rgb255(233, 233, 233));
    initScrollview();
    initItemData();
    buildAllItems();
}

void HomeMoreVC::viewWillAppear(bool animated)
{
    platform::UIViewController::viewWillAppear(animated);
    const auto pv = QHMAModel::shareInstanceQHMA()->qhPvObject();
    pv->currentPageUrl = "gengduo";
    pv->previousPageUrl = "home";
    QHMA::sendPagePv(pv, nullptr);
}

void HomeMoreVC::initItemData() { itemsArray_.assign(std::begin(kMoreItems), std::end(kMoreItems)); }

void HomeMoreVC::initScrollview()
{
    const auto screen = platform::UIScreen::mainScreen().bounds().size;
    // On system version 8 or later the scroll view is 64 points shorter than the screen. It starts
    // 10 points down in either case.
    const bool eightOrLater = platform::UIDevice::currentDevice().systemVersionIsAtLeast(8);
    scrollView_
        = platform::UIScrollView::create({ 0, 10, screen.width, eightOrLater ? screen.height - 64 : screen.height });
    scrollView_->setBackgroundColor(platform::UIColor::whiteColor());
    view()->addSubview(scrollView_);
}

void HomeMoreVC::buildAllItems()
{
    const auto screen = platform::UIScreen::mainScreen().bounds().size;
    // Each tile is a quarter of the screen wide and a third of it high. On a 320-point screen that
    // is 80 by about 106.7, so index 9 (column 1, row 2) sits at (80, about 213.3).
    const platform::CGFloat width = screen.width / 4;
    const platform::CGFloat height = screen.width / 3;
    const auto self = sharedAs<HomeMoreVC>();
    for (std::size_t i = 0; i < itemsArray_.size(); ++i) {
        auto tile = MoreItemView::create({ width * static_cast<platform::CGFloat>(i % 4),
            height * static_cast<platform::CGFloat>(i / 4), width, height });
        tile->setTag(kMoreItemTagBase + static_cast<long>(i));
        tile->setItemWithTitle(itemsArray_[i].title, itemsArray_[i].img, true, true);
        // Each tile gets its own recognizer, because a recognizer is attached to a single view;
        // the recognizer reports the tile back through its view().
        auto tap = platform::UITapGestureRecognizer::create(self, &HomeMoreVC::handleTapFrom);
        tap->setNumberOfTapsRequired(1);
        tile->addGestureRecognizer(tap);
        scrollView_->addSubview(tile);
    }
}

void HomeMoreVC::handleTapFrom(const std::shared_ptr<platform::UIGestureRecognizer>& recognizer)
{
    // A recognizer with no view, or no recognizer at all, is ignored.
    const auto tile = recognizer ? recognizer->view() : nullptr;
    if (!tile)
        return;
    const auto config = ServiceConfig::current();
    // A tag outside 100 to 109 falls to the default case and does nothing.
    switch (tile->tag() - kMoreItemTagBase) {
    case 0:
        pushCommissionVC();
        break;
    case 1:
        pushClientVC();
        break;
    case 2:
        HomeEntries::toCredit(*this, "gengduo");
        break;
    case 3:
        HomeEntries::toWallet(*this, "gengduo");
        break;
    case 4:
        pushOnlineVC();
        break;
    case 5:
        toQHapp();
        break;
    case 6:
        toRecharge();
        break;
    case 7:
        toMyOrder();
        break;
    case 8:
        // The setting is read on every tap, so a change to it takes effect without rebuilding the
        // tiles.
        if (config.isDeliveryAndPickupEnabled())
            pushDeliveryVC();
        else
            CustomAlertView::showAlertMessage(kMoreNotOpenedMessage, nullptr);
        break;
    case 9:
        if (config.isDeliveryAndPickupEnabled())
            pushPickupVC();
        else
            CustomAlertView::showAlertMessage(kMoreNotOpenedMessage, nullptr);
        break;
    default:
        break;
    }
}

void HomeMoreVC::pushCommissionVC() { HomeEntries::pushHidingBottomBar(*this, CommissionTableView::create()); }

void HomeMoreVC::pushClientVC() { HomeEntries::pushHidingBottomBar(*this, ClientTableVC::create()); }

void HomeMoreVC::pushOnlineVC() { HomeEntries::pushHidingBottomBar(*this, LinkTableVC::create()); }

void HomeMoreVC::toQHapp() { HomeEntries::toQHapp(*this, "gengduo"); }

void HomeMoreVC::toRecharge() { HomeEntries::toRecharge(*this, "gengduo"); }

void HomeMoreVC::toMyOrder()
{
    const auto orderList = ServiceConfig::current().pageURL(ServiceConfig::Page::OrderList);
    // The click is recorded with the same URL before the web page for the order list opens.
    UIViewControllerHVK::QHMAClickWithID(*this, "QHcountry_i_201507214|11", "gengduo", orderList);
    goWebViewPageWithUrl(orderList);
}

void HomeMoreVC::goWebViewPageWithUrl(const std::string& url) { HomeEntries::goWebViewPageWithUrl(*this, url); }

void HomeMoreVC::goExchequerWebViewWith(const std::string& url) { HomeEntries::goExchequerWebViewWith(*this, url); }

void HomeMoreVC::pushDeliveryVC() { HomeEntries::pushHidingBottomBar(*this, DeliveryVC::create()); }

void HomeMoreVC::pushPickupVC() { HomeEntries::pushHidingBottomBar(*this, PickupVC::create()); }
