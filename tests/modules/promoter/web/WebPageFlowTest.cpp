// How the general page moves through the retailer's sites in the whole application, signed in
// against fieldlark-backend: an item page through its jump token and on to the order pages, an
// affiliate click, a "tel:" link before any token, the application's agent on every page, a
// target the token text must carry exactly, and a screen gone before its token came.

#include "tests/modules/promoter/RetailerPagesPhone.h"

#include "tests/backend/artwork/ArtworkRecord.h"

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIView.h"

using fieldlark::test::finishedRequests;

namespace {

class WebPageFlowTest : public fieldlark::test::RetailerPagesTest {
protected:
    void tapBack(const std::shared_ptr<PublicWebViewVC>& page)
    {
        ASSERT_TRUE(driver->tap(page->navigationItem()->leftBarButtonItem()->customView())) << driver->lastError();
    }

    bool homeOnTop() const { return top() == std::static_pointer_cast<platform::UIViewController>(home()); }
};

} // namespace

TEST_F(WebPageFlowTest, AnItemPageOpensThroughItsTokenAndItsOrderPagesLoadWithoutAnother)
{
    for (const bool backFromSubmit : { true, false }) {
        SCOPED_TRACE(backFromSubmit ? "back from the submit page" : "back from the order page");
        const std::size_t jumps = logged("/mobile/jump").size();
        const std::size_t items = logged("/m/item/1100201.html").size();
        // The loading title lasts as long as the page takes; a held jump keeps it until it is seen.
        const int64_t held = holdRequests({ { "path", "/mobile/jump" }, { "times", 1 } });
        ASSERT_TRUE(driver->tap(home()->hotSV()->viewWithTag(300))) << driver->lastError();
        const auto page = std::dynamic_pointer_cast<PublicWebViewVC>(top());
        ASSERT_TRUE(page);
        EXPECT_TRUE(runUntil([&] { return page->title() == std::optional<std::string>("加载中..."); }));
        releaseHeld(held);
        const auto shown = awaitPage("商品详情");
        ASSERT_EQ(shown, page);

        // One jump, then the item page itself, signed in: nothing of the site was fetched before.
        const auto jumpLog = logged("/mobile/jump");
        const auto itemLog = logged("/m/item/1100201.html");
        ASSERT_EQ(jumpLog.size(), jumps + 1);
        ASSERT_EQ(itemLog.size(), items + 1);
        const std::string target = jumpLog.back().value("target", "");
        EXPECT_NE(target.find("?kpmpkey="), std::string::npos) << target;
        EXPECT_NE(target.find("&to=http%3A%2F%2Fitem.fieldlark.test%2Fm%2Fitem%2F1100201.html"), std::string::npos)
            << target;
        EXPECT_EQ(header(jumpLog.back(), "isShowTitle"), "false");
        EXPECT_EQ(itemLog.back().value("note", ""), "signed in demo_promoter");
        EXPECT_FALSE(page->shareButton()->isHidden());
        // The good's page: its picture (the one drawn for it), name, price and discount, what it
        // is, and the ways on.
        {
            const auto texts = shownTexts(page->webView());
            for (const std::string shown : { "金龙鱼 优质东北大米 10kg", "栖槐价 ￥59.90　市场价 ￥79.90　7.5折",
                     "精选产区当季新粮", "立即购买", "客服电话", "邮件咨询" })
                EXPECT_TRUE(showsTextStartingWith(texts, shown)) << shown << " in " << testing::PrintToString(texts);
            ASSERT_TRUE(runUntil([&] { return !shownPictures(page->webView()).empty(); }));
            EXPECT_EQ(fieldlark::test::pngText(shownPictures(page->webView()).front()->data()), "goods/1100201");
        }

        // The order site loads directly, and has nothing to share.
        ASSERT_TRUE(driver->tapText("立即购买")) << driver->lastError();
        ASSERT_TRUE(awaitPage("确认订单"));
        EXPECT_EQ(logged("/mobile/jump").size(), jumps + 1) << "no second token";
        EXPECT_TRUE(page->shareButton()->isHidden());
        // The order form delivers to the promoter's cooperation point: the item page's key went along.
        for (const std::string shown : { "金龙鱼 优质东北大米 10kg", "• 单价：￥59.90", "• 数量：1",
                 "• 配送地址：河北省保定市涞水县石亭镇栖槐合作点", "合计：￥59.90", "提交订单" })
            EXPECT_TRUE(showsTextStartingWith(shownTexts(page->webView()), shown))
                << shown << " in " << testing::PrintToString(shownTexts(page->webView()));

        if (backFromSubmit) {
            ASSERT_TRUE(driver->tapText("提交订单")) << driver->lastError();
            ASSERT_TRUE(awaitPage("订单已提交"));
            EXPECT_TRUE(
                showsTextStartingWith(shownTexts(page->webView()), "• 配送到：河北省保定市涞水县石亭镇栖槐合作点"))
                << testing::PrintToString(shownTexts(page->webView()));
            // Going back would land on the order form again: the screen closes instead.
            const long homeAnswers = finishedRequests(*home()) + 3;
            ASSERT_NO_FATAL_FAILURE(tapBack(page));
            ASSERT_TRUE(runUntil([&] { return homeOnTop(); }));
            ASSERT_TRUE(fieldlark::test::awaitScreenReplies(
                *driver, [&] { return finishedRequests(*home()) >= homeAnswers; }, home()->vcNetManger(),
                home()->view()));
        } else {
            ASSERT_NO_FATAL_FAILURE(tapBack(page));
            EXPECT_TRUE(runUntil([&] { return page->title() == std::optional<std::string>("商品详情"); }));
            EXPECT_EQ(top(), page);
            driver->settle();
            EXPECT_FALSE(page->shareButton()->isHidden());
            ASSERT_NO_FATAL_FAILURE(popToHome());
        }
    }
}

// An affiliate click loads at once; its redirect to the item site is refused once, and the item
// page then opens through one token, signed in.
TEST_F(WebPageFlowTest, AnAffiliateClickLandsOnItsItemPageThroughOneToken)
{
    const std::size_t clicks = logged("/union/click").size();
    const std::size_t jumps = logged("/mobile/jump").size();
    const std::size_t items = logged("/m/item/1100202.html").size();
    // The second promotion tile of the demo data is an affiliate click; the page is scrolled to it.
    home()->homeTableView()->setContentOffset({ 0, 380 });
    driver->settle();
    ASSERT_TRUE(driver->tap(home()->promotionView()->viewWithTag(201))) << driver->lastError();
    const auto page = awaitPage("商品详情");
    ASSERT_TRUE(page);
    const auto clickLog = logged("/union/click");
    ASSERT_EQ(clickLog.size(), clicks + 1);
    EXPECT_EQ(header(clickLog.back(), "isShowTitle"), "false");
    const auto jumpLog = logged("/mobile/jump");
    ASSERT_EQ(jumpLog.size(), jumps + 1);
    EXPECT_NE(jumpLog.back().value("target", "").find("&to=http%3A%2F%2Fitem.fieldlark.test%2Fm%2Fitem%2F1100202.html"),
        std::string::npos);
    const auto itemLog = logged("/m/item/1100202.html");
    ASSERT_EQ(itemLog.size(), items + 1) << "the refused redirect fetched nothing";
    EXPECT_EQ(itemLog.back().value("note", ""), "signed in demo_promoter");
}

// A "tel:" link on the affiliate site, before any token, reaches the dialler; no token is asked.
TEST_F(WebPageFlowTest, ATelLinkBeforeTheFirstTokenReachesTheDialler)
{
    const std::size_t jumps = logged("/mobile/jump").size();
    const auto page = pushPage("http://union.fieldlark.test/union/click?wareId=no%20such", "商品不存在");
    ASSERT_TRUE(page);
    ASSERT_TRUE(driver->tapText("客服电话")) << driver->lastError();
    driver->settle();
    const auto dialled = phone->systemURLRequests(platform::SystemHandler::Dialler);
    ASSERT_EQ(dialled.size(), 1u);
    EXPECT_EQ(dialled[0].URL, "tel:4006065500");
    EXPECT_EQ(logged("/mobile/jump").size(), jumps);
    EXPECT_EQ(top(), page);
}

// Ten general pages in turn: every page request carries the application's agent prefix once.
TEST_F(WebPageFlowTest, EveryPageCarriesTheApplicationsAgentOnce)
{
    for (int i = 0; i < 10; ++i) {
        const std::string id = std::to_string(1100201 + i);
        SCOPED_TRACE(id);
        const auto page = pushPage("http://item.fieldlark.test/m/item/" + id + ".html", "商品详情");
        ASSERT_TRUE(page);
        for (const auto& entry : { logged("/mobile/jump").back(), logged("/m/item/" + id + ".html").back() }) {
            const std::string agent = header(entry, "User-Agent");
            EXPECT_TRUE(agent.starts_with("qhapp;ios; ")) << agent;
            EXPECT_EQ(agent.find("qhapp;ios;", 1), std::string::npos) << agent;
        }
        app->rootVC()->homeNavController()->popViewControllerAnimated(false);
        driver->settle();
    }
}

// A target with quotes, a backslash, an ampersand, a fragment and a query of its own: the token is
// issued for exactly that address (the jump accepts the key for it), and the page opens signed in.
TEST_F(WebPageFlowTest, ATargetWithQuotesAndItsOwnQueryOpensSignedIn)
{
    const std::string target = "http://item.fieldlark.test/m/item/1100203.html?from=\"home\"&x=a\\b&y=1#top";
    const std::size_t items = logged("/m/item/1100203.html").size();
    const auto page = pushPage(target, "商品详情");
    ASSERT_TRUE(page);
    const auto jump = logged("/mobile/jump").back();
    EXPECT_EQ(jump.value("note", ""), "signed in demo_promoter");
    EXPECT_EQ(jump.value("decoded", nlohmann::json::object()).value("to", ""), target);
    const auto itemLog = logged("/m/item/1100203.html");
    ASSERT_EQ(itemLog.size(), items + 1);
    EXPECT_EQ(itemLog.back().value("note", ""), "signed in demo_promoter");
}

// A screen freed while its token is on its way is not touched when the answer comes (the
// sanitizers would catch it), and the next page opens normally.
TEST_F(WebPageFlowTest, AScreenGoneBeforeItsTokenIsLeftAlone)
{
    const int64_t held = holdRequests({ { "mainCmd", 2 }, { "subCmd", 9 }, { "times", 1 } }, true);
    const std::size_t attempts = commandAttempts().size();
    std::weak_ptr<PublicWebViewVC> gone;
    {
        platform::ApplicationContext::Scope scope(appContext());
        auto page = PublicWebViewVC::create();
        page->setUrlString(std::string("http://item.fieldlark.test/m/item/1100204.html"));
        app->rootVC()->homeNavController()->pushViewController(page, false);
        gone = page;
    }
    driver->settle();
    app->rootVC()->homeNavController()->popViewControllerAnimated(false);
    ASSERT_TRUE(runUntil([&] { return gone.expired(); }));
    releaseHeld(held, true);
    ASSERT_TRUE(runUntil([&] { return commandAttempts().size() > attempts; }));
    // The back-end has answered; the answer reaches the application once its exchange, on a
    // worker, has ended and posted it. Until then the next page could take the freed screen's
    // place as the one the login library answers, and open with a token of another page.
    ASSERT_TRUE(fieldlark::test::runUntilQuiet());
    driver->settle();
    EXPECT_TRUE(logged("/m/item/1100204.html").empty()) << "nothing loaded for the freed screen";

    const auto next = pushPage("http://item.fieldlark.test/m/item/1100205.html", "商品详情");
    ASSERT_TRUE(next);
    EXPECT_EQ(logged("/m/item/1100205.html").back().value("note", ""), "signed in demo_promoter");
}
