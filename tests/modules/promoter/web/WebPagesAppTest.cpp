// The retailer's pages opened from the home page of the whole application after a real login
// against fieldlark-backend: each opens signed in through a jump token, shows its plain form, and
// the retailer pages see what the application sent.

#include "tests/modules/promoter/RetailerPagesPhone.h"

#include "Common/net/ServiceConfig.h"
#include "modules/promoter/web/ExchequerWebViewVC.h"
#include "modules/promoter/web/PublicWebViewVC.h"
#include "platform/phone/NSHTTPCookieStorage.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"

using fieldlark::test::finishedRequests;

namespace {

using WebPagesAppTest = fieldlark::test::RetailerPagesTest;

} // namespace

// The general page's tiles: nothing is fetched before the token, then the page through the jump
// address (or, for the credit page, its own address with "&kpmpkey="), signed in, with the
// application's agent once.
TEST_F(WebPagesAppTest, TheCreditAndRechargeTilesOpenTheirPagesSignedIn)
{
    const struct {
        const char* tile;
        std::string title;
        const char* path;
        bool viaJump;
        const char* host;
        std::vector<std::string> shows; // beginnings of shown texts
    } cases[] = {
        { "乡村粟信", "农村金融", "/credit", false, "rural.fieldlark.test",
            { "乡村粟信", "• 授信额度：￥", "• 已用额度：￥", "• 可用额度：￥" } },
        { "充值", "话费充值", "/chongzhi/index.action", true, "recharge.fieldlark.test",
            { "手机话费充值", "手机号码：", "• 充值 30元", "• 充值 100元 售价 ￥99.50" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tile);
        const std::size_t jumpsBefore = logged("/mobile/jump").size();
        const std::size_t pagesBefore = logged(c.path).size();
        ASSERT_TRUE(driver->tapText(c.tile)) << driver->lastError();
        const auto page = std::dynamic_pointer_cast<PublicWebViewVC>(top());
        ASSERT_TRUE(page);
        ASSERT_TRUE(page->webView());
        ASSERT_TRUE(runUntil([&] { return page->title() == c.title; })) << page->title().value_or("(none)");
        driver->settle();

        const auto texts = shownTexts(page->webView());
        EXPECT_NE(std::find(texts.begin(), texts.end(), "已登录：王建国"), texts.end())
            << testing::PrintToString(texts);
        for (const auto& shown : c.shows)
            EXPECT_TRUE(showsTextStartingWith(texts, shown)) << shown << " in " << testing::PrintToString(texts);
        const auto jumps = logged("/mobile/jump");
        const auto pages = logged(c.path);
        const nlohmann::json& served = c.viaJump ? jumps.back() : pages.back();
        EXPECT_EQ(jumps.size(), jumpsBefore + (c.viaJump ? 1 : 0));
        // The jump sends the page on to its own host, where it opens with the key.
        EXPECT_EQ(pages.size(), pagesBefore + 1);
        EXPECT_EQ(pages.back().value("note", ""), "signed in demo_promoter");
        EXPECT_EQ(page->webView()->request()->URL()->host(), std::optional<std::string>(c.host));
        EXPECT_EQ(served.value("note", ""), "signed in demo_promoter");
        const std::string agent = header(served, "User-Agent");
        EXPECT_TRUE(agent.starts_with("qhapp;ios; Mozilla/")) << agent;
        EXPECT_EQ(agent.find("qhapp;ios;", 1), std::string::npos) << "the prefix once: " << agent;
        EXPECT_EQ(header(served, "isShowTitle"), c.viaJump ? "false" : "");
        const std::string target = served.value("target", "");
        if (c.viaJump)
            EXPECT_NE(target.find("&to=http%3A%2F%2F"), std::string::npos) << "the target escaped: " << target;
        else
            EXPECT_NE(target.find("&kpmpkey="), std::string::npos) << target;
        // The credit page's session cookie lives until the next general page is set up.
        const auto creditCookies = platform::NSHTTPCookieStorage::sharedHTTPCookieStorage()->cookiesForURL(
            platform::NSURL::URLWithString(ServiceConfig::current().pageURL(ServiceConfig::Page::Credit)));
        EXPECT_EQ(creditCookies.size(), c.viaJump ? 0u : 1u);
        EXPECT_TRUE(page->shareButton()->isHidden());
        EXPECT_TRUE(page->indicatorView()->isHidden());

        // Back on the first page closes the screen. The home page asks again as it returns, under
        // its progress view, which would take the next tap: the loop runs until its three answers
        // are in and the view has faded.
        const long homeAnswers = finishedRequests(*home()) + 3;
        ASSERT_TRUE(driver->tap(page->navigationItem()->leftBarButtonItem()->customView())) << driver->lastError();
        ASSERT_TRUE(runUntil([&] { return top() == std::static_pointer_cast<platform::UIViewController>(home()); }));
        EXPECT_TRUE(fieldlark::test::awaitScreenReplies(
            *driver, [&] { return finishedRequests(*home()) >= homeAnswers; }, home()->vcNetManger(), home()->view()));
        EXPECT_FALSE(platform::MBProgressHUD::HUDForView(home()->view()));
    }
}

TEST_F(WebPagesAppTest, TheWalletTileOpensTheWalletSignedInAndSyncsItsStatusOnce)
{
    const std::size_t syncsBefore = logged("/pzt/syncExchequerStatus").size();
    ASSERT_TRUE(driver->tapText("润囊")) << driver->lastError();
    auto wallet = std::dynamic_pointer_cast<ExchequerWebViewVC>(top());
    ASSERT_TRUE(wallet);
    ASSERT_TRUE(runUntil([&] { return wallet->title() == std::optional<std::string>("我的钱包"); }))
        << wallet->title().value_or("(none)");
    EXPECT_TRUE(fieldlark::test::awaitScreenReplies(
        *driver, [&] { return logged("/pzt/syncExchequerStatus").size() == syncsBefore + 1; }, wallet->vcNetManager(),
        wallet->view()));
    EXPECT_FALSE(platform::MBProgressHUD::HUDForView(wallet->view())) << "no progress view covers the page";
    const auto texts = shownTexts(wallet->webView());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "已登录：王建国"), texts.end()) << testing::PrintToString(texts);
    EXPECT_TRUE(showsTextStartingWith(texts, "润囊")) << testing::PrintToString(texts);
    EXPECT_TRUE(showsTextStartingWith(texts, "余额：￥")) << testing::PrintToString(texts);
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with("• "); }), 5)
        << "the last transactions: " << testing::PrintToString(texts);
    const auto jumps = logged("/mobile/jump");
    ASSERT_FALSE(jumps.empty());
    EXPECT_EQ(jumps.back().value("note", ""), "signed in demo_promoter");

    // The screen goes with its manager: nothing of it is left once it is popped.
    std::weak_ptr<ExchequerWebViewVC> gone = wallet;
    wallet.reset();
    app->rootVC()->homeNavController()->popViewControllerAnimated(false);
    ASSERT_TRUE(runUntil([&] { return gone.expired(); }));
    driver->settle();
    EXPECT_EQ(logged("/pzt/syncExchequerStatus").size(), syncsBefore + 1);
}
