// The home page's lower half against fieldlark-backend: today's hot goods, the promotion tiles and
// the looping banner, their replies (scripted where the demo data does not show a case) and their
// taps.

#include "tests/modules/tasks/HomePagePhone.h"

#include "Common/CFunction.h"
#include "Common/models/HotModel.h"
#include "Common/models/PromotionModel.h"
#include "Common/models/ShareModel.h"
#include "Common/widgets/QHCycleScrollView.h"
#include "Common/widgets/QHSliderTabController.h"
#include "modules/promoter/lists/ActListTableVC.h"
#include "modules/promoter/web/PublicWebViewVC.h"
#include "platform/libs/UIImageViewWebCache.h"
#include "platform/net/NSURL.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScrollView.h"

namespace {

using fieldlark::test::HomePageTest;
using fieldlark::test::labelTexts;

class HomeGoodsTest : public HomePageTest {
protected:
    std::string address(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(ports_.delivery) + path;
    }

    nlohmann::json material(const std::string& name, const std::string& clickUrl) const
    {
        return { { "id", name }, { "name", name }, { "url", address("/img/banner/" + name + ".png") },
            { "unionUrl", "" }, { "clickUrl", clickUrl } };
    }

    static nlohmann::json slot(nlohmann::json materials)
    {
        return { { "width", 310 }, { "height", 176 }, { "materials", std::move(materials) } };
    }

    static nlohmann::json success(nlohmann::json data)
    {
        return { { "envelope", { { "code", 0 }, { "msg", "" }, { "data", std::move(data) } } } };
    }

    // The next activities request answers `fault`; the page has settled afterwards (a table whose
    // header changed height may still be moving, and a touch then stops it rather than tapping).
    bool answerActivities(const nlohmann::json& fault)
    {
        script("getActivities", fault);
        const bool answered = whileRequests(1, [&] { home->asynRequestPromotionData(); });
        driver->settle();
        return answered;
    }

    bool answerHotGoods(const nlohmann::json& fault)
    {
        script("getNewHotGoods", fault);
        const bool answered = whileRequests(1, [&] { home->asynRequestHotGoodsData(); });
        driver->settle();
        return answered;
    }

    // The demo data's hot goods again.
    bool reloadDemoHotGoods()
    {
        return whileRequests(1, [&] { home->asynRequestHotGoodsData(); });
    }

    // Scrolls the page so the promotions and the banner are on screen.
    void showPromotions()
    {
        home->homeTableView()->setContentOffset({ 0, 400 });
        driver->settle();
    }

    std::vector<std::string> bannerClickUrls() const
    {
        std::vector<std::string> urls;
        for (const auto& entry : home->bannerArray())
            urls.push_back(entry->clickUrl().value_or("(none)"));
        return urls;
    }

    // Advances the virtual clock a tenth of a second at a time until the banner has turned, and
    // answers how long it took (a negative value when it did not turn within `limit` seconds).
    double secondsUntilTurn(double limit = 10)
    {
        const int from = home->cycleScrollView()->currentPageIndex();
        for (double elapsed = 0.1; elapsed <= limit; elapsed += 0.1) {
            driver->advance(0.1);
            if (home->cycleScrollView()->currentPageIndex() != from)
                return elapsed;
        }
        return -1;
    }

    std::vector<std::shared_ptr<platform::UIView>> cards() const { return home->hotSV()->subviews(); }

    // A section's "更多" button: its one button without a tag.
    static std::shared_ptr<platform::UIButton> moreButtonOf(const std::shared_ptr<platform::UIView>& section)
    {
        for (const auto& view : section->subviews())
            if (auto button = std::dynamic_pointer_cast<platform::UIButton>(view); button && button->tag() == 0)
                return button;
        return nullptr;
    }

    // What a card shows: its price and its discount.
    static std::vector<std::string> cardTexts(float price, float marketPrice)
    {
        char text[32];
        std::snprintf(text, sizeof text, "￥%0.2f", static_cast<double>(price));
        return { text, CFunction::showDiscontWith(price, marketPrice) };
    }
};

} // namespace

TEST_F(HomeGoodsTest, TheDemoDataFillsTheStripTheTilesAndTheBanner)
{
    ASSERT_EQ(cards().size(), 10u);
    EXPECT_DOUBLE_EQ(home->hotSV()->contentSize().width, 915);
    EXPECT_DOUBLE_EQ(home->headerTableView()->frame().size.height, 963);
    EXPECT_DOUBLE_EQ(home->homeTableView()->tableHeaderView()->frame().size.height, 963);
    EXPECT_EQ(home->cunminArray()->size(), 6u);
    // Card 5 has no page and is priced at its market price.
    const auto fifth = labelTexts(cards()[4]);
    EXPECT_EQ(fifth, (std::vector<std::string> { "￥29.90", "优惠" }));
    EXPECT_EQ(labelTexts(cards()[0]), cardTexts(59.9f, 79.9f));

    // Tiles 200-203 show the single materials of slots 17, 18, 7 and 8, the banner slot 36's three.
    const auto logged = loggedRequests("/pzt/getActivities");
    ASSERT_EQ(logged.size(), 1u);
    const auto slots = nlohmann::json::parse(logged[0].value("responseBody", "{}"))["data"];
    ASSERT_EQ(slots.size(), 5u);
    ASSERT_EQ(home->promotionArray().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(home->promotionArray()[i]->imageUrl(), slots[i]["materials"][0]["url"].get<std::string>());
        const auto tile = std::dynamic_pointer_cast<platform::UIButton>(
            home->promotionView()->viewWithTag(200 + static_cast<long>(i)));
        ASSERT_TRUE(tile);
        ASSERT_TRUE(runUntil([&] {
            return tile->imageForState(platform::UIControlStateNormal)
                != platform::UIImage::imageNamed("default_act_item_img");
        })) << "the tile's picture arrives";
    }
    ASSERT_EQ(home->bannerArray().size(), 3u);
    const auto& pages = home->cycleScrollView()->contentViews();
    ASSERT_EQ(pages.size(), 3u);
    const auto shown = std::dynamic_pointer_cast<platform::UIImageView>(pages[1]);
    ASSERT_TRUE(shown);
    const auto url = platform::UIImageViewWebCache::sd_imageURL(shown);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), slots[4]["materials"][0]["url"].get<std::string>());
    EXPECT_TRUE(runUntil([&] {
        return shown->image() && shown->image() != platform::UIImage::imageNamed("default_banner_img");
    })) << "the page's picture arrives";
}

TEST_F(HomeGoodsTest, TheBannerTurnsEveryTwoAndAHalfSecondsAndPausesWhileDragged)
{
    const auto banner = home->cycleScrollView();
    ASSERT_EQ(banner->currentPageIndex(), 0);
    ASSERT_GT(secondsUntilTurn(), 0);
    EXPECT_EQ(banner->currentPageIndex(), 1);
    // From one turn to the next: 2.5 s (a turn completes when its scroll animation has ended).
    EXPECT_NEAR(secondsUntilTurn(), 2.5, 0.15);
    EXPECT_EQ(banner->currentPageIndex(), 2);
    EXPECT_NEAR(secondsUntilTurn(), 2.5, 0.15);
    EXPECT_EQ(banner->currentPageIndex(), 0) << "wraps to the first page";

    banner->scrollViewWillBeginDragging(banner->scrollView());
    driver->advance(6);
    EXPECT_EQ(banner->currentPageIndex(), 0) << "paused while dragged";
    banner->scrollViewDidEndDragging(banner->scrollView(), false);
    const double afterDrag = secondsUntilTurn();
    EXPECT_GE(afterDrag, 2.5);
    EXPECT_LE(afterDrag, 3);
    EXPECT_EQ(banner->currentPageIndex(), 1);

    // A tap on the page shown opens its entry.
    showPromotions();
    const auto clicksBefore = clickCount();
    ASSERT_TRUE(driver->tap(banner)) << driver->lastError();
    ASSERT_EQ(clickCount(), clicksBefore + 1);
    EXPECT_EQ(lastClick()->id, "QHcountry_i_201507214|8");
    EXPECT_EQ(lastClick()->curPage, "home");
    EXPECT_EQ(lastClick()->toPage, "");
    const auto page = std::dynamic_pointer_cast<PublicWebViewVC>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->urlString(), home->bannerArray()[static_cast<std::size_t>(banner->currentPageIndex())]->clickUrl());
    EXPECT_FALSE(page->isShowShareBtn());
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
}

TEST_F(HomeGoodsTest, AHotGoodOpensItsPageWithTheShareContentAndOneWithoutAPageAnswersComingSoon)
{
    const auto first = (*home->rexiaoArray())[0];
    const auto picture = std::dynamic_pointer_cast<platform::UIImageView>(home->hotSV()->viewWithTag(400));
    ASSERT_TRUE(picture);
    ASSERT_TRUE(runUntil([&] { return picture->image() && picture->image() != platform::UIImage::imageNamed("hot1"); }))
        << "the good's picture arrives";
    ASSERT_TRUE(driver->tap(home->hotSV()->viewWithTag(300))) << driver->lastError();
    EXPECT_EQ(lastClick()->id, "QHcountry_i_201507214|6");
    EXPECT_EQ(lastClick()->curPage, "home");
    EXPECT_EQ(lastClick()->toPage, "remai");
    const auto page = std::dynamic_pointer_cast<PublicWebViewVC>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->urlString(), first->linkUrl());
    EXPECT_TRUE(page->isShowShareBtn());
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
    const auto share = page->shareModel();
    ASSERT_TRUE(share);
    EXPECT_EQ(share->shareTitle(), "热卖商品");
    EXPECT_EQ(share->shareDescription(), "金龙鱼 优质东北大米 10kg");
    // The page, once set up, adds the promoter's id to the link and fits the tile's picture into
    // the 60 × 60 share image.
    const auto tgid = platform::NSUserDefaults::standardUserDefaults()->stringForKey("tgid");
    EXPECT_EQ(share->shareLinkUrl(), first->linkUrl().value_or("") + "?tgId=" + tgid.value_or("(none)"));
    EXPECT_EQ(share->shareImgUrl(), first->imageUrl());
    ASSERT_TRUE(share->shareImg()) << "the picture the strip shows, scaled";
    EXPECT_NE(share->shareImg(), picture->image());
    EXPECT_EQ(share->shareImg()->size().width, 60);
    EXPECT_EQ(share->shareImg()->size().height, 60);
    backHome();

    // Card 5 lies beyond the screen's edge: the strip is scrolled to it.
    home->hotSV()->setContentOffset({ 200, 0 });
    const auto clicksBefore = clickCount();
    ASSERT_TRUE(driver->tap(home->hotSV()->viewWithTag(304))) << driver->lastError();
    EXPECT_EQ(clickCount(), clicksBefore + 1) << "the click goes out first";
    EXPECT_TRUE(driver->findViewByText("敬请期待"));
    EXPECT_EQ(top(), home);
}

// Hot-goods replies: only a success empties and refills the two lists; anything else redraws the
// strip from the lists as they were.
TEST_F(HomeGoodsTest, HotGoodsRepliesRedrawFromTheLastSuccess)
{
    const nlohmann::json good = { { "image", address("/img/goods/x.png") }, { "url", address("/m/item/x.html") },
        { "qhPrice", "12.5" }, { "mPrice", 20 }, { "wareName", "样品" } };
    struct Case {
        const char* name;
        nlohmann::json fault;
        size_t cards;
        size_t favourites;
        std::vector<std::string> firstCard;
    };
    const Case cases[] = {
        { "a refusal",
            { { "envelope",
                { { "code", 500 }, { "msg", "忙" }, { "data", { { "rexiao", nlohmann::json::array() } } } } } },
            10, 6, cardTexts(59.9f, 79.9f) },
        { "a dropped connection", { { "drop", true } }, 10, 6, cardTexts(59.9f, 79.9f) },
        { "a body that is not JSON", { { "body", "<html>502</html>" }, { "contentType", "text/html" } }, 10, 6,
            cardTexts(59.9f, 79.9f) },
        { "no code", { { "envelope", { { "data", { { "rexiao", nlohmann::json::array() } } } } } }, 10, 6,
            cardTexts(59.9f, 79.9f) },
        { "elements that are not objects skipped",
            success({ { "rexiao", { 5, "x", nullptr, good } }, { "cunmin", { good, { 1, 2 } } } }), 1, 1,
            cardTexts(12.5f, 20) },
        { "prices as numbers and texts",
            success({ { "rexiao", { { { "qhPrice", 8 }, { "mPrice", "10" } }, good } },
                { "cunmin", nlohmann::json::array() } }),
            2, 0, cardTexts(8, 10) },
        { "a success without data empties both", success(nullptr), 0, 0, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(reloadDemoHotGoods());
        ASSERT_TRUE(answerHotGoods(c.fault));
        EXPECT_EQ(home->rexiaoArray()->size(), c.cards);
        EXPECT_EQ(home->cunminArray()->size(), c.favourites);
        // Without goods the strip keeps its cards but has no height left to show them.
        EXPECT_DOUBLE_EQ(home->hotSV()->frame().size.height, c.cards ? 141 : 0);
        if (c.cards) {
            ASSERT_EQ(cards().size(), c.cards);
            EXPECT_EQ(labelTexts(cards()[0]), c.firstCard);
        }
        EXPECT_DOUBLE_EQ(home->headerTableView()->frame().size.height, c.cards ? 963 : 822);
    }
}

TEST_F(HomeGoodsTest, WithoutTodaysHotGoodsTheSectionCollapsesAndTheFavouritesStayInTheirTab)
{
    const nlohmann::json favourite = { { "image", "" }, { "url", address("/m/item/f.html") }, { "qhPrice", 1 },
        { "mPrice", 2 }, { "wareName", "玉米种子" } };
    ASSERT_TRUE(
        answerHotGoods(success({ { "rexiao", nlohmann::json::array() }, { "cunmin", { favourite, favourite } } })));
    EXPECT_DOUBLE_EQ(home->headerTableView()->frame().size.height, 822);
    EXPECT_DOUBLE_EQ(home->homeTableView()->tableHeaderView()->frame().size.height, 822);
    EXPECT_DOUBLE_EQ(home->todayHotView()->frame().size.height, 44);
    EXPECT_DOUBLE_EQ(home->hotSV()->frame().size.height, 0);
    EXPECT_TRUE(home->splitLine()->isHidden());
    EXPECT_DOUBLE_EQ(home->bLine()->frame().origin.y, 43.5);
    EXPECT_DOUBLE_EQ(home->promotionView()->frame().origin.y, 373 + 44 + 13) << "the promotions move up";

    // "更多" of the hot goods opens the two lists over the page's own lists.
    ASSERT_TRUE(driver->tap(moreButtonOf(home->todayHotView()))) << driver->lastError();
    const auto slider = std::dynamic_pointer_cast<QHSliderTabController>(top());
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->navBarTitle(), "热销专区");
    EXPECT_TRUE(slider->hidesBottomBarWhenPushed());
    ASSERT_EQ(slider->items().size(), 2u);
    EXPECT_EQ(slider->items()[0]->name, "今日特卖");
    EXPECT_EQ(slider->items()[1]->name, "村民最爱");
    EXPECT_FALSE(slider->items()[1]->isloaded);
    const auto favourites = std::dynamic_pointer_cast<HotListTableVC>(slider->items()[1]->controller);
    ASSERT_TRUE(favourites);
    EXPECT_EQ(favourites->type(), 2);
    EXPECT_EQ(favourites->dataArray(), home->cunminArray()) << "the page's own list, not a copy";
    EXPECT_EQ(favourites->dataArray()->size(), 2u);
    backHome();

    // "更多" of the promotions opens the two activity lists.
    showPromotions();
    ASSERT_TRUE(driver->tap(moreButtonOf(home->promotionView()))) << driver->lastError();
    const auto activities = std::dynamic_pointer_cast<QHSliderTabController>(top());
    ASSERT_TRUE(activities);
    EXPECT_EQ(activities->navBarTitle(), "活动专区");
    ASSERT_EQ(activities->items().size(), 2u);
    EXPECT_EQ(activities->items()[0]->name, "特价");
    EXPECT_EQ(activities->items()[1]->name, "品牌");
    EXPECT_EQ(std::dynamic_pointer_cast<ActListTableVC>(activities->items()[0]->controller)->tableType(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ActListTableVC>(activities->items()[1]->controller)->tableType(), 2);
}

// Activities replies: single-material slots become the tiles, the last slot of several materials
// the banner; a failure changes no list. Materials that make no model are left out, so the banner
// pages and their taps stay aligned.
TEST_F(HomeGoodsTest, ActivityRepliesFillTheTilesAndTheBanner)
{
    const auto demoBanner = bannerClickUrls();
    ASSERT_EQ(demoBanner.size(), 3u);
    const auto one
        = [&](const char* name) { return slot({ material(name, address(std::string("/m/act/") + name + ".html")) }); };
    struct Case {
        const char* name;
        nlohmann::json fault;
        size_t promotions;
        std::vector<std::string> banner;
    };
    const Case cases[] = {
        { "five single-material slots", success({ one("a"), one("b"), one("c"), one("d"), one("e") }), 5, demoBanner },
        { "two slots of several materials",
            success({ slot({ material("p", "1"), material("q", "2") }), one("a"),
                slot({ material("x", "7"), material("y", "8"), material("z", "9") }) }),
            1, { "7", "8", "9" } },
        { "materials that are not objects", success({ slot({ 5, material("x", "7"), "y", material("z", "9") }) }), 0,
            { "7", "9" } },
        { "a slot without materials, a slot that is no object",
            success({ slot(nlohmann::json::array()), 17, one("a") }), 1, { "7", "9" } },
        { "a refusal", { { "envelope", { { "code", 1 }, { "data", nlohmann::json::array() } } } }, 1, { "7", "9" } },
        { "data not an array", success({ { "materials", 1 } }), 1, { "7", "9" } },
        { "no reply", { { "drop", true } }, 1, { "7", "9" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(answerActivities(c.fault));
        EXPECT_EQ(home->promotionArray().size(), c.promotions);
        EXPECT_EQ(bannerClickUrls(), c.banner);
        // The carousel lays out the previous, current and next page; one page stands alone.
        EXPECT_EQ(home->cycleScrollView()->contentViews().size(), c.banner.size() == 1 ? 1u : 3u);
    }

    // Page 1 of the last banner opens its own entry, the second material that made a model.
    ASSERT_GT(secondsUntilTurn(), 0);
    ASSERT_EQ(home->cycleScrollView()->currentPageIndex(), 1);
    showPromotions();
    ASSERT_TRUE(driver->tap(home->cycleScrollView()));
    const auto page = std::dynamic_pointer_cast<PublicWebViewVC>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->urlString(), "9");
}

TEST_F(HomeGoodsTest, EntriesWithoutAPageAnswerComingSoonAndATileWithoutAnEntryOnlyClicks)
{
    ASSERT_TRUE(
        answerActivities(success({ slot({ material("a", "") }), slot({ material("x", " "), material("y", "") }) })));
    ASSERT_EQ(home->promotionArray().size(), 1u);
    ASSERT_EQ(home->bannerArray().size(), 2u);
    showPromotions();
    struct Case {
        const char* name;
        std::shared_ptr<platform::UIView> view;
        const char* clickId;
        bool comingSoon;
    };
    const Case cases[] = {
        { "tile with an empty address", home->promotionView()->viewWithTag(200), "QHcountry_i_201507214|7", true },
        { "tile without an entry", home->promotionView()->viewWithTag(203), "QHcountry_i_201507214|7", false },
        { "banner page with a blank address", home->cycleScrollView(), "QHcountry_i_201507214|8", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous notice has faded.
        driver->advance(3);
        ASSERT_FALSE(driver->findViewByText("敬请期待"));
        const auto clicksBefore = clickCount();
        ASSERT_TRUE(driver->tap(c.view)) << driver->lastError();
        EXPECT_EQ(clickCount(), clicksBefore + 1);
        EXPECT_EQ(lastClick()->id, c.clickId);
        EXPECT_EQ(driver->findViewByText("敬请期待") != nullptr, c.comingSoon);
        EXPECT_EQ(top(), home) << "nothing is pushed";
    }
}

// A first load without any slot of several materials: the banner is the still default picture,
// and a tap on it does nothing.
TEST_F(HomeGoodsTest, WithoutBannerEntriesTheBannerIsTheStillDefaultPicture)
{
    window->setRootViewController(nullptr);
    script("getActivities", success({ slot({ material("a", "1") }) }));
    home = HomePageTableVC::create();
    navigation = platform::UINavigationController::create(home);
    ASSERT_TRUE(whileRequests(3, [&] { window->setRootViewController(navigation); }));
    driver->settle();

    EXPECT_TRUE(home->bannerArray().empty());
    const auto& pages = home->cycleScrollView()->contentViews();
    ASSERT_EQ(pages.size(), 1u);
    const auto still = std::dynamic_pointer_cast<platform::UIImageView>(pages[0]);
    ASSERT_TRUE(still && still->image());
    EXPECT_EQ(still->image()->name(), "default_banner_img");
    driver->advance(6);
    EXPECT_EQ(home->cycleScrollView()->currentPageIndex(), 0);
    showPromotions();
    const auto clicksBefore = clickCount();
    ASSERT_TRUE(driver->tap(home->cycleScrollView()));
    EXPECT_EQ(clickCount(), clicksBefore);
    EXPECT_EQ(top(), home);
}

// A banner of one entry (a slot of two materials, one of which makes no model) has one page and
// stands still; its tap opens that entry.
TEST_F(HomeGoodsTest, OneBannerEntryStandsStill)
{
    ASSERT_TRUE(answerActivities(success({ slot({ material("only", address("/m/act/only.html")), { 1, 2 } }) })));
    ASSERT_EQ(bannerClickUrls(), (std::vector<std::string> { address("/m/act/only.html") }));
    EXPECT_EQ(home->cycleScrollView()->contentViews().size(), 1u);
    EXPECT_LT(secondsUntilTurn(6), 0) << "no turning";
    showPromotions();
    ASSERT_TRUE(driver->tap(home->cycleScrollView()));
    const auto page = std::dynamic_pointer_cast<PublicWebViewVC>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->urlString(), address("/m/act/only.html"));
}
