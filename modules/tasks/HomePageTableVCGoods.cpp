// The lower half of the home page: today's hot goods, the promotion tiles and the looping banner,
// their two requests and their taps.

#include "modules/tasks/HomePageTableVC.h"

#include "Common/CFunction.h"
#include "Common/categories/UIViewControllerHVK.h"
#include "Common/categories/YRSafeCategory.h"
#include "Common/models/HotModel.h"
#include "Common/models/PromotionModel.h"
#include "Common/models/ShareModel.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/HVKReplyEnvelope.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/VcNetManager.h"
#include "Common/widgets/CustomAlertView.h"
#include "Common/widgets/QHCycleScrollView.h"
#include "Common/widgets/QHSliderTabController.h"
#include "modules/promoter/HomeEntries.h"
#include "modules/promoter/lists/ActListTableVC.h"
#include "modules/promoter/web/PublicWebViewVC.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/libs/MTLJSONAdapter.h"
#include "platform/libs/UIButtonWebCache.h"
#include "platform/libs/UIImageViewWebCache.h"
#include "platform/net/NSURL.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"

namespace {

using platform::CGRectMake;

// The red shared by the hot goods' price text and the background of their discount badges.
platform::UIColor homeGoodsBrandRed() { return platform::UIColor::rgb255(232, 76, 61); }

// A neutral grey with all three channels set to `value`: 204 draws the hairlines, and 64 draws the
// section titles and the "更多" buttons.
platform::UIColor homeGoodsGrey(int value) { return platform::UIColor::rgb255(value, value, value); }

// This is read at each call, so every section takes the main screen's width at the moment it is
// built.
platform::CGFloat homeGoodsScreenWidth() { return platform::UIScreen::mainScreen().bounds().size.width; }

// Tag bases keep the tagged views apart by index: a hot good's picture is 400 plus its index and
// its button is 300 plus it, and the promotion tiles are 200 to 203, above the business tiles' 100
// plus index.
constexpr long kHomeGoodsHotImageTagBase = 400;
constexpr long kHomeGoodsHotButtonTagBase = 300;
constexpr long kHomeGoodsPromotionTileTagBase = 200;
constexpr int kHomeGoodsPromotionTileCount = 4;
// A shown hot section is the 44-point title row plus the 141-point strip, so 44 + 141 = 185. A
// hidden one shrinks to the title row alone.
constexpr platform::CGFloat kHomeGoodsHotSectionHeight = 185;
constexpr platform::CGFloat kHomeGoodsHotStripHeight = 141;
constexpr platform::CGFloat kHomeGoodsSectionTitleHeight = 44;
constexpr platform::CGFloat kHomeGoodsSectionGap = 13;
// The banner fills the bottom 100 points of this 330-point section, under the title row and the
// tiles.
constexpr platform::CGFloat kHomeGoodsPromotionSectionHeight = 330;
constexpr platform::CGFloat kHomeGoodsBannerHeight = 100;
// The interval handed to the banner when it is made.
constexpr double kHomeGoodsBannerSeconds = 2.5;

// A view filled with grey 204. Callers give it a half-point height so that it draws as a line.
std::shared_ptr<platform::UIView> homeGoodsHairline(const platform::CGRect& frame)
{
    auto line = platform::UIView::create(frame);
    line->setBackgroundColor(homeGoodsGrey(204));
    return line;
}

// A hot good from one element of the reply's lists; every value read as a text (a number as its
// text, a missing one as the empty text).
std::shared_ptr<HotModel> homeGoodsHotModel(const nlohmann::json& element, int hotType)
{
    const auto text = [&](const char* key) { return YRSafeCategory::stringForKeySafe(element, key).value_or(""); };
    auto model = HotModel::create();
    model->setImageUrl(text("image"));
    model->setLinkUrl(text("url"));
    // Prices arrive as text and are parsed with floatValue, so an empty or non-numeric text gives
    // 0.
    model->setQhPrice(platform::NSString::floatValue(text("qhPrice")));
    model->setMPrice(platform::NSString::floatValue(text("mPrice")));
    model->setWareName(text("wareName"));
    // The type records which list a good came from: 1 for "rexiao" and 2 for "cunmin", the same
    // numbers clickedMoreHotGoods gives the two HotListTableVC tabs.
    model->setHotType(hotType);
    return model;
}

// An item without an address has no page yet: the tap answers "敬请期待" and opens nothing.
bool homeGoodsAnswerNoPage(const std::optional<std::string>& address)
{
    // The address is wrapped as a JSON string so that CFunction::isEmptyForStr can judge it. An
    // absent address goes in as no value at all.
    if (!CFunction::isEmptyForStr(address ? std::optional<nlohmann::json>(*address) : std::nullopt))
        return false;
    CustomAlertView::showAlertMessage("敬请期待", nullptr);
    return true;
}

std::shared_ptr<platform::NSURL> homeGoodsURL(const std::optional<std::string>& address)
{
    // With no address the URL is null, so the web-cache calls are left with only their placeholder
    // image.
    return address ? platform::NSURL::URLWithString(*address) : nullptr;
}

} // namespace

// Layout

void HomePageTableVC::addSectionTitle(const std::shared_ptr<platform::UIView>& section, const std::string& icon,
    const std::string& title, void (HomePageTableVC::*more)())
{
    // Both the 20-point icon at y 12 and the 15-point title at y 14.5 are centred on y 22 of the
    // 44-point title row.
    auto iconView = platform::UIImageView::create(CGRectMake(15, 12, 20, 20));
    iconView->setImage(platform::UIImage::imageNamed(icon));
    section->addSubview(iconView);
    auto titleLabel
        = platform::UILabel::create(CGRectMake(platform::CGRectGetMaxX(iconView->frame()) + 5, 14.5, 150, 15));
    titleLabel->setFont(platform::UIFont::systemFontOfSize(15));
    titleLabel->setTextColor(homeGoodsGrey(64));
    titleLabel->setBackgroundColor(platform::UIColor::clearColor());
    titleLabel->setText(title);
    section->addSubview(titleLabel);
    auto moreButton = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
    // The x comes from the page view's width, not the section's. On a 375-point view the button
    // spans x 325 to 375 over the whole title row.
    moreButton->setFrame(CGRectMake(view()->frame().size.width - 50, 0, 50, kHomeGoodsSectionTitleHeight));
    moreButton->setBackgroundColor(platform::UIColor::clearColor());
    moreButton->setTitle(std::string("更多"), platform::UIControlStateNormal);
    moreButton->setTitleColor(homeGoodsGrey(64), platform::UIControlStateNormal);
    moreButton->titleLabel()->setFont(platform::UIFont::systemFontOfSize(13));
    // `more` is a member of this class, so each section's button calls back into the page itself:
    // clickedMoreHotGoods or clickedMorePromotionGoods.
    moreButton->addTarget(sharedAs<HomePageTableVC>(), more, platform::UIControlEventTouchUpInside);
    section->addSubview(moreButton);
}

void HomePageTableVC::addTodayHotView()
{
    const platform::CGFloat width = homeGoodsScreenWidth();
    // The hot section starts at y 373 of the header. addPromotionView and addCycleBannerView
    // position themselves from this frame, so this must run before them.
    todayHotView_ = platform::UIView::create(CGRectMake(0, 373, width, kHomeGoodsHotSectionHeight));
    todayHotView_->setBackgroundColor(platform::UIColor::whiteColor());
    addSectionTitle(todayHotView_, "hotsale_icon", "今日热卖", &HomePageTableVC::clickedMoreHotGoods);
    const platform::CGFloat sectionWidth = todayHotView_->frame().size.width;
    // The split line lies along the bottom of the title row (43.5 + 0.5 = 44), inset 15 points on
    // the left. handleHotViewShow hides it whenever there are no hot goods.
    splitLine_ = homeGoodsHairline(CGRectMake(15, 43.5, sectionWidth - 15, 0.5));
    tLine_ = homeGoodsHairline(CGRectMake(0, 0, sectionWidth, 0.5));
    // Its y is moved by handleHotViewShow so that it keeps following the section's bottom edge.
    bLine_ = homeGoodsHairline(CGRectMake(0, kHomeGoodsHotSectionHeight - 0.5, sectionWidth, 0.5));
    for (const auto& line : { splitLine_, tLine_, bLine_ })
        todayHotView_->addSubview(line);
    // The strip fills the section below the title row, from y 44 to y 185. Its cards are drawn by
    // refreshHotView.
    hotSV_
        = platform::UIScrollView::create(CGRectMake(0, kHomeGoodsSectionTitleHeight, width, kHomeGoodsHotStripHeight));
    hotSV_->setBackgroundColor(platform::UIColor::clearColor());
    hotSV_->setShowsHorizontalScrollIndicator(false);
    todayHotView_->addSubview(hotSV_);
    headerTableView_->addSubview(todayHotView_);
}

void HomePageTableVC::addPromotionView()
{
    const platform::CGFloat width = homeGoodsScreenWidth();
    // The promotions sit 13 points under the hot section, first at 373 + 185 + 13 = 571.
    // handleHotViewShow moves them when the hot section changes height.
    promotionView_
        = platform::UIView::create(CGRectMake(0, platform::CGRectGetMaxY(todayHotView_->frame()) + kHomeGoodsSectionGap,
            width, kHomeGoodsPromotionSectionHeight));
    promotionView_->setBackgroundColor(platform::UIColor::whiteColor());
    addSectionTitle(promotionView_, "Promotion_icon", "促销活动", &HomePageTableVC::clickedMorePromotionGoods);
    const platform::CGFloat sectionWidth = promotionView_->frame().size.width;
    // Two 155-point tiles per row share the width with three equal margins. On a 375-point screen
    // each margin is (375 − 310) / 3 ≈ 21.7.
    const platform::CGFloat margin = (sectionWidth - 310) / 3;
    const auto self = sharedAs<HomePageTableVC>();
    for (int i = 0; i < kHomeGoodsPromotionTileCount; ++i) {
        auto tile = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
        // Index i goes to column i % 2 and row i / 2. For example, tile 3 lands at x = margin +
        // (margin + 155) and y = 44 + margin + 88.
        tile->setFrame(CGRectMake(margin + (margin + 155) * (i % 2),
            kHomeGoodsSectionTitleHeight + (margin + 88) * (i / 2), 155, 88));
        tile->setBackgroundColor(platform::UIColor::clearColor());
        tile->setImage(platform::UIImage::imageNamed("default_act_item_img"), platform::UIControlStateNormal);
        // This tag is how refreshPromotionView finds the tile and how clickedPromotion gets i
        // back.
        tile->setTag(kHomeGoodsPromotionTileTagBase + i);
        tile->addTarget(self, &HomePageTableVC::clickedPromotion, platform::UIControlEventTouchUpInside);
        promotionView_->addSubview(tile);
    }
    promotionView_->addSubview(homeGoodsHairline(CGRectMake(0, 0, sectionWidth, 0.5)));
    promotionView_->addSubview(
        homeGoodsHairline(CGRectMake(0, kHomeGoodsPromotionSectionHeight - 0.5, sectionWidth, 0.5)));
    headerTableView_->addSubview(promotionView_);
}

void HomePageTableVC::addCycleBannerView()
{
    // The banner takes the bottom 100 points of the promotion section, so on 330 points it starts
    // at y 230.
    const auto section = promotionView_->frame().size;
    cycleScrollView_ = QHCycleScrollView::create(CGRectMake(0, section.height - kHomeGoodsBannerHeight, section.width,
                                                     kHomeGoodsBannerHeight),
        kHomeGoodsBannerSeconds, "", "");
    // The banner is the page's own view: the block holds the page weakly, and reads the banner list
    // at each tap, so it always sees the current entries.
    cycleScrollView_->setTapActionBlock(
        platform::bindWeak(sharedAs<HomePageTableVC>(), &HomePageTableVC::clickedBannerPage));
    promotionView_->addSubview(cycleScrollView_);
}

// Hot goods

void HomePageTableVC::asynRequestHotGoodsData()
{
    // The request below dereferences the network manager, so a page whose manager is missing loads
    // its view first.
    if (!vcNetManger_)
        view();
    // ScreenRequest sends the request through the page's network manager and hands the reply, or
    // no value, to handleHotGoodsReply.
    ScreenRequest::send(*vcNetManger_, DeliveryNetAPI::getHotsGoods(), sharedAs<HomePageTableVC>(),
        &HomePageTableVC::handleHotGoodsReply);
}

void HomePageTableVC::handleHotGoodsReply(const std::optional<nlohmann::json>& reply)
{
    // A reply may arrive before the view exists. Loading it first makes sure the strip, the lines
    // and the sections are there to be drawn into.
    if (!isViewLoaded())
        view();
    // A failed or cancelled transfer, a body that is not JSON or a refusal keeps both lists: the
    // strip is drawn again from them.
    if (HVKReplyEnvelope::isSuccess(reply)) {
        // Both lists are cleared on any success, even when the data dictionary or one of its
        // arrays is missing. Such a reply empties the strip and collapses the section.
        rexiaoArray_->clear();
        cunminArray_->clear();
        if (const auto data = HVKReplyEnvelope::dataDictionary(reply)) {
            // `list` is a reference, so the loop fills the shared lists in place, and any list
            // screen that shares them holds the same objects.
            const struct {
                const char* key;
                int hotType;
                HotModelList& list;
            } lists[] = { { "cunmin", 2, *cunminArray_ }, { "rexiao", 1, *rexiaoArray_ } };
            for (const auto& entry : lists) {
                const auto elements = YRSafeCategory::arrayForKeySafe(*data, entry.key);
                if (!elements)
                    continue;
                // Elements that are not objects are skipped. An object with no usable fields still
                // becomes a model with empty texts and zero prices.
                for (const auto& element : *elements)
                    if (element.is_object())
                        entry.list.push_back(homeGoodsHotModel(element, entry.hotType));
            }
        }
    }
    // Only "rexiao" decides whether the strip shows. With no entries there, the section collapses
    // even when "cunmin" has some; those stay reachable through "更多".
    if (!rexiaoArray_->empty()) {
        refreshHotView();
        handleHotViewShow(true);
    } else {
        handleHotViewShow(false);
    }
}

void HomePageTableVC::refreshHotView()
{
    splitLine_->setHidden(false);
    // The subviews are copied first, because removing each one changes the list that is being
    // walked.
    for (const auto& subview : std::vector(hotSV_->subviews()))
        subview->removeFromSuperview();
    const auto self = sharedAs<HomePageTableVC>();
    for (std::size_t i = 0; i < rexiaoArray_->size(); ++i) {
        const auto& model = (*rexiaoArray_)[i];
        const auto index = static_cast<long>(i);
        // Cards are 75 points wide and 90 apart, leaving a 15-point gap between them. For example,
        // card 2 starts at x 15 + 180 = 195.
        auto card = platform::UIView::create(CGRectMake(15 + 90 * static_cast<platform::CGFloat>(i), 0, 75, 125));
        auto picture = platform::UIImageView::create(CGRectMake(0, 10, 75, 75));
        // This tag lets goWebViewWithModel find the loaded picture later by the good's index.
        picture->setTag(kHomeGoodsHotImageTagBase + index);
        platform::UIImageViewWebCache::sd_setImageWithURL(picture, homeGoodsURL(model->imageUrl()),
            platform::UIImage::imageNamed("hot1"));
        card->addSubview(picture);

        auto price = platform::UILabel::create(CGRectMake(0, 90, 75, 15));
        price->setFont(platform::UIFont::systemFontOfSize(15));
        price->setTextColor(homeGoodsBrandRed());
        price->setTextAlignment(platform::NSTextAlignmentCenter);
        // The price shows two decimals, so 9.9 reads as ￥9.90.
        price->setText(platform::NSString::stringWithFormat("￥%0.2f", static_cast<double>(model->qhPrice())));
        card->addSubview(price);

        auto discount = platform::UILabel::create(CGRectMake(15, 110, 45, 15));
        discount->setBackgroundColor(homeGoodsBrandRed());
        discount->setTextColor(platform::UIColor::whiteColor());
        discount->setFont(platform::UIFont::systemFontOfSize(12));
        discount->setTextAlignment(platform::NSTextAlignmentCenter);
        discount->layer().setCornerRadius(7.5);
        discount->setClipsToBounds(true);
        discount->setText(CFunction::showDiscontWith(model->qhPrice(), model->mPrice()));
        card->addSubview(discount);

        auto button = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
        // The clear button covers the whole card, so a tap anywhere on it reaches clickedHotItem
        // with tag 300 plus the index.
        button->setFrame(card->bounds());
        button->setBackgroundColor(platform::UIColor::clearColor());
        button->setTag(kHomeGoodsHotButtonTagBase + index);
        button->addTarget(self, &HomePageTableVC::clickedHotItem, platform::UIControlEventTouchUpInside);
        card->addSubview(button);
        hotSV_->addSubview(card);
    }
    // The content width is 15 plus 90 per card. Three goods give 285 points, and the last card,
    // ending at 270, leaves a 15-point margin.
    hotSV_->setContentSize(
        { 15 + 90 * static_cast<platform::CGFloat>(rexiaoArray_->size()), hotSV_->frame().size.height });
}

void HomePageTableVC::handleHotViewShow(bool show)
{
    // When shown, the header is 963, the section 185 and the strip 141. When hidden, they are 822,
    // 44 and 0, so the header loses exactly the strip's 141 points.
    splitLine_->setHidden(!show);
    const platform::CGFloat headerHeight = show ? headerHeightWithHotGoods : headerHeightWithoutHotGoods;
    const platform::CGFloat sectionHeight = show ? kHomeGoodsHotSectionHeight : kHomeGoodsSectionTitleHeight;
    const platform::CGFloat stripHeight = show ? kHomeGoodsHotStripHeight : 0;
    const auto resize = [](const std::shared_ptr<platform::UIView>& view, platform::CGFloat height) {
        auto frame = view->frame();
        frame.size.height = height;
        view->setFrame(frame);
    };
    resize(headerTableView_, headerHeight);
    resize(todayHotView_, sectionHeight);
    resize(hotSV_, stripHeight);
    auto line = bLine_->frame();
    // The bottom hairline follows the section's new bottom: y 184.5 when shown and 43.5 when
    // hidden.
    line.origin.y = sectionHeight - 0.5;
    bLine_->setFrame(line);
    auto promotions = promotionView_->frame();
    // The promotions move to 373 + 185 + 13 = 571 when goods are shown, or to 373 + 44 + 13 = 430
    // when they are not.
    promotions.origin.y = platform::CGRectGetMaxY(todayHotView_->frame()) + kHomeGoodsSectionGap;
    promotionView_->setFrame(promotions);
    // Set again so that the table takes the header's new height.
    homeTableView_->setTableHeaderView(headerTableView_);
}

// Promotions and banner

void HomePageTableVC::asynRequestPromotionData()
{
    if (!vcNetManger_)
        view();
    // All five slot ids go out as one comma-separated text.
    ScreenRequest::send(*vcNetManger_, DeliveryNetAPI::getActivitiesWithSlotIds(std::string(promotionSlotIds)),
        sharedAs<HomePageTableVC>(), &HomePageTableVC::handlePromotionReply);
}

void HomePageTableVC::handlePromotionReply(const std::optional<nlohmann::json>& reply)
{
    if (!isViewLoaded())
        view();
    // A reply that is not surely a success, or that has no "data" array, keeps both lists, yet the
    // tiles and the banner are still redrawn from them.
    const auto slots
        = HVKReplyEnvelope::isSuccess(reply) ? YRSafeCategory::arrayForKeySafe(*reply, "data") : std::nullopt;
    if (slots) {
        // Only the tile list is cleared here. bannerArray_ is replaced only by a slot with two or
        // more materials, so a reply without such a slot keeps the previous banner.
        promotionArray_.clear();
        for (const auto& slot : *slots) {
            if (!slot.is_object())
                continue;
            const auto materials = YRSafeCategory::arrayForKeySafe(slot, "materials");
            if (!materials)
                continue;
            // A slot with exactly one material gives one tile in slot order. An empty slot, or a
            // material the adapter cannot turn into a model, adds nothing, and the later tiles
            // move forward.
            if (materials->size() < 2) {
                if (!materials->empty())
                    if (auto model = platform::MTLJSONAdapter::modelOfClass<PromotionModel>((*materials)[0]))
                        promotionArray_.push_back(std::move(model));
                continue;
            }
            // A later slot of several materials replaces the banner of an earlier one. Only the
            // materials that make models are kept, so banner page i always opens entry i.
            bannerArray_ = platform::MTLJSONAdapter::modelsOfClass<PromotionModel>(*materials);
        }
    }
    refreshPromotionView();
    refreshCycleScrollview();
}

void HomePageTableVC::refreshPromotionView()
{
    // At most four tiles are set. Tiles past the end of the list keep whatever image they already
    // show.
    const auto count = std::min<std::size_t>(kHomeGoodsPromotionTileCount, promotionArray_.size());
    for (std::size_t i = 0; i < count; ++i) {
        // The tile is looked up by its tag inside the promotion section. A view with that tag that
        // is not a button is skipped.
        auto tile = std::dynamic_pointer_cast<platform::UIButton>(
            promotionView_->viewWithTag(kHomeGoodsPromotionTileTagBase + static_cast<long>(i)));
        if (!tile)
            continue;
        platform::UIButtonWebCache::sd_setImageWithURL(tile, homeGoodsURL(promotionArray_[i]->imageUrl()),
            platform::UIControlStateNormal, platform::UIImage::imageNamed("default_act_item_img"));
    }
}

void HomePageTableVC::refreshCycleScrollview()
{
    // Every page is built with the banner's own frame.
    const auto frame = cycleScrollView_->frame();
    std::vector<std::shared_ptr<platform::UIView>> pages;
    // With no entries, the banner gets one default still image, so there is always at least one
    // page.
    if (bannerArray_.empty()) {
        auto still = platform::UIImageView::create(frame);
        still->setImage(platform::UIImage::imageNamed("default_banner_img"));
        pages.push_back(still);
    } else {
        for (const auto& entry : bannerArray_) {
            auto page = platform::UIImageView::create(frame);
            platform::UIImageViewWebCache::sd_setImageWithURL(page, homeGoodsURL(entry->imageUrl()),
                platform::UIImage::imageNamed("default_banner_img"),
                platform::SDWebImageRetryFailed | platform::SDWebImageLowPriority);
            pages.push_back(page);
        }
    }
    // The blocks hold the page views, never the page.
    cycleScrollView_->setFetchContentViewAtIndex([pages](int index) {
        // An index out of range falls back to the first page, and pages always has at least one
        // entry.
        return index >= 0 && static_cast<std::size_t>(index) < pages.size() ? pages[static_cast<std::size_t>(index)]
                                                                            : pages[0];
    });
    const int count = static_cast<int>(bannerArray_.size());
    // The count is captured at this call. With no entries the banner reports 1 page, whose index 0
    // clickedBannerPage then ignores because bannerArray_ is empty.
    cycleScrollView_->setTotalPagesCount([count] { return count > 0 ? count : 1; });
}

// Taps

void HomePageTableVC::clickedHotItem(const std::shared_ptr<platform::UIButton>& button)
{
    // The click is recorded before the index is checked, so even a tap on an outdated card is
    // counted.
    UIViewControllerHVK::QHMAClickWithID(*this, "QHcountry_i_201507214|6", "home", "remai");
    // The good's index is the tag minus 300. A null sender, or an index outside the current list,
    // does nothing; the list may have shrunk since the cards were drawn.
    const long index = button ? button->tag() - kHomeGoodsHotButtonTagBase : -1;
    if (index < 0 || static_cast<std::size_t>(index) >= rexiaoArray_->size())
        return;
    const auto model = (*rexiaoArray_)[static_cast<std::size_t>(index)];
    // An empty address answers with the alert. Otherwise the good opens with its index, so that
    // its loaded picture can be passed on.
    if (!homeGoodsAnswerNoPage(model->linkUrl()))
        goWebViewWithModel(model, index);
}

void HomePageTableVC::clickedPromotion(const std::shared_ptr<platform::UIButton>& button)
{
    UIViewControllerHVK::QHMAClickWithID(*this, "QHcountry_i_201507214|7", "home", "cuxiao");
    // The tile's index is its tag minus 200, checked against the promotions that were actually
    // stored.
    const long index = button ? button->tag() - kHomeGoodsPromotionTileTagBase : -1;
    if (index < 0 || static_cast<std::size_t>(index) >= promotionArray_.size())
        return;
    const auto model = promotionArray_[static_cast<std::size_t>(index)];
    if (!homeGoodsAnswerNoPage(model->clickUrl()))
        goWebViewPageWithProModel(model);
}

void HomePageTableVC::clickedBannerPage(int index)
{
    // Unlike the other taps, the index is checked before the click is recorded. The default page
    // shown with an empty list is therefore neither counted nor opened.
    if (index < 0 || static_cast<std::size_t>(index) >= bannerArray_.size())
        return;
    UIViewControllerHVK::QHMAClickWithID(*this, "QHcountry_i_201507214|8", "home", "");
    const auto model = bannerArray_[static_cast<std::size_t>(index)];
    if (!homeGoodsAnswerNoPage(model->clickUrl()))
        goWebViewPageWithProModel(model);
}

void HomePageTableVC::goWebViewWithModel(const std::shared_ptr<HotModel>& model, long index)
{
    std::shared_ptr<const platform::UIImage> shown;
    // The picture is found by the tag 400 plus the index inside the strip. If it is missing or is
    // not an image view, no image is passed on.
    if (auto picture
        = std::dynamic_pointer_cast<platform::UIImageView>(hotSV_->viewWithTag(kHomeGoodsHotImageTagBase + index)))
        shown = picture->image();
    HomeEntries::goWebViewWithHotGood(*this, *model, std::move(shown));
}

void HomePageTableVC::goWebViewPageWithProModel(const std::shared_ptr<PromotionModel>& model)
{
    // The promotion's click address becomes the web page's address. Both the tiles and the banner
    // pages open this way.
    auto page = PublicWebViewVC::create();
    page->setUrlString(model->clickUrl());
    HomeEntries::pushHidingBottomBar(*this, page);
}

void HomePageTableVC::clickedMoreHotGoods()
{
    auto slider = QHSliderTabController::create();
    slider->setNavBarTitle(std::string("热销专区"));
    // The tabs get the shared list objects, with types 1 and 2 matching the hotType each model
    // carries.
    slider->setItems({ QHSliderTabController::makeItem("今日特卖", HotListTableVC::create(rexiaoArray_, 1)),
        QHSliderTabController::makeItem("村民最爱", HotListTableVC::create(cunminArray_, 2)) });
    HomeEntries::pushHidingBottomBar(*this, slider);
}

void HomePageTableVC::clickedMorePromotionGoods()
{
    auto slider = QHSliderTabController::create();
    slider->setNavBarTitle(std::string("活动专区"));
    // The activity tabs receive only a type, 1 for 特价 and 2 for 品牌, and nothing else from this
    // page.
    slider->setItems({ QHSliderTabController::makeItem("特价", ActListTableVC::create(1)),
        QHSliderTabController::makeItem("品牌", ActListTableVC::create(2)) });
    HomeEntries::pushHidingBottomBar(*this, slider);
}
