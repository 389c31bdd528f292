// Jump tokens end to end: the key's layout, the plain-HTTP request, the retailer pages that check
// `kpmpkey` and `to`, the web back-to-app login with a key, and the outcomes that must not leave a
// web page waiting.

#include "tests/login/facade/FacadeFixture.h"

#include "harness/HangGuard.h"
#include "login/services/ticket/KPLoginService0x2x9.h"
#include "tests/login/LoginTestSupport.h"

namespace {

using FacadeSupport::FacadeFixture;

// What the web-page screens send: the target address unescaped inside a fixed JSON text.
std::string jumpText(const std::string& target)
{
    return "{\"action\":\"to\",\"to\":\"" + target + "\",  \"app\" : \"FieldlarkManager\"}";
}

TEST(JumpKeyTest, LayoutHoldsByteForByte)
{
    struct Case {
        const char* name;
        std::string pin;
        KPLoginBytes token;
        const char* bytesHex;
        const char* key;
    };
    const Case cases[] = {
        { "two-character pin, three-byte token", "ab", { 1, 2, 3 }, "00026162007b0003010203", "AAJhYgB7AAMBAgM" },
        { "URL-safe alphabet, no padding", "ab", { 0xfb, 0xff, 0xbf }, "00026162007b0003fbffbf", "AAJhYgB7AAP7_78" },
        { "pin length counts UTF-8 bytes", "张三", { 't', 'o', 'k' }, "0006e5bca0e4b889007b0003746f6b",
            "AAblvKDkuIkAewADdG9r" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto key = KPLoginService0x2x9::jumpKey(c.pin, 123, c.token);
        ASSERT_TRUE(key);
        EXPECT_EQ(*key, c.key);
        EXPECT_EQ(LoginTestSupport::hexFromBytes(KPLoginBase64::dataFromBase64String(*key)), c.bytesHex);
        EXPECT_EQ(key->find('='), std::string::npos);
    }
    EXPECT_FALSE(KPLoginService0x2x9::jumpKey(std::string(70000, 'x'), 123, { 1 }));
    EXPECT_EQ(KPLoginService0x2x9::plainAddress("https://account.fieldlark.test/applogin_v2"),
        "http://account.fieldlark.test/applogin_v2");
    EXPECT_EQ(KPLoginService0x2x9::plainAddress("http://10.0.8.20:8080/applogin_v2"),
        "http://10.0.8.20:8080/applogin_v2");
    EXPECT_EQ(KPLoginService0x2x9::plainAddress("HTTPS://x/"), "HTTPS://x/");
}

class FacadeJumpTokenTest : public FacadeFixture {
protected:
    std::string pages() const { return "http://127.0.0.1:" + std::to_string(server_->ports().retailerPages); }

    // The title of the page the retailer pages answer for a path with its query, as given; the
    // jump's redirect to the page itself is followed.
    std::string pageTitle(const std::string& pathAndQuery)
    {
        auto pagesClient = client(server_->ports().retailerPages);
        pagesClient->set_follow_location(true);
        auto res = pagesClient->Get(pathAndQuery);
        if (!res)
            return "(no answer)";
        const auto start = res->body.find("<title>");
        const auto end = res->body.find("</title>");
        if (start == std::string::npos || end == std::string::npos)
            return "(no title: HTTP " + std::to_string(res->status) + ")";
        return res->body.substr(start + 7, end - start - 7);
    }

    // Asks for a jump token for `target` and answers the key.
    std::string jumpKeyFor(const std::shared_ptr<KPLoginClientService>& facade, const std::string& target)
    {
        delegate_->clear();
        facade->requestJumpToken(jumpText(target));
        if (!awaitCalls(1, facade) || delegate_->calls() != std::vector<std::string>({ "onJumpTokenSuccess" }))
            return {};
        return delegate_->lastJumpKey();
    }
};

TEST_F(FacadeJumpTokenTest, KeyOpensTheRetailerPageItWasIssuedFor)
{
    auto facade = makeFacade();
    logIn(facade);
    // (The back-end's HTTP library refuses a request target with a second "?", so the pages a
    // jump opens carry no query of their own; the credit page, opened differently, does.)
    const std::string wallet = pages() + "/wallet";
    const std::string key = jumpKeyFor(facade, wallet);
    ASSERT_FALSE(key.empty()) << testing::PrintToString(delegate_->calls());
    EXPECT_EQ(delegate_->lastUrl(), std::string(backend::kAccountPagesPublicBase) + "/mobile/jump");

    // The key is the layout over the pin that was sent, application id 123 and the service's token.
    const KPLoginBytes raw = KPLoginBase64::dataFromBase64String(key);
    const std::string pin = *facade->a2Info()->pin();
    ASSERT_GE(raw.size(), 6 + pin.size());
    EXPECT_EQ(std::string(raw.begin() + 2, raw.begin() + 2 + static_cast<long>(pin.size())), pin);
    EXPECT_EQ(raw[2 + pin.size()], 0x00);
    EXPECT_EQ(raw[3 + pin.size()], 0x7b);

    // The jump token went over plain HTTP; the login over HTTPS.
    const auto attempts = commandAttempts();
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[0], "accountTls");
    EXPECT_EQ(attempts[1], "account");

    // The application's load address: returned address, key and target, the target unescaped.
    const std::string jump = "/mobile/jump?kpmpkey=" + key + "&to=" + wallet;
    struct Case {
        const char* name;
        std::string pathAndQuery;
        std::string title;
    };
    std::string tampered = key;
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    const Case cases[] = {
        { "signed in", jump, "我的钱包" },
        // The key is a credential: it opens its page once.
        { "again (a reload)", jump, "未登录" },
        { "the page itself with its key", "/wallet?kpmpkey=" + key, "未登录" },
        { "no key", "/mobile/jump?to=" + wallet, "未登录" },
        { "bad key", "/mobile/jump?kpmpkey=" + tampered + "&to=" + wallet, "未登录" },
        { "not a key", "/mobile/jump?kpmpkey=%FF%00&to=" + wallet, "未登录" },
        { "another page", "/mobile/jump?kpmpkey=" + key + "&to=" + pages() + "/recharge", "未登录" },
        { "another page opened directly", "/recharge?kpmpkey=" + key, "未登录" },
        { "no to", "/mobile/jump?kpmpkey=" + key, "未登录" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pageTitle(c.pathAndQuery), c.title);
    }

    // The credit page is opened as "<credit address>&kpmpkey=<key>".
    const std::string credit = pages() + "/credit?channel=fieldlark";
    const std::string creditKey = jumpKeyFor(facade, credit);
    ASSERT_FALSE(creditKey.empty());
    EXPECT_EQ(pageTitle("/credit?channel=fieldlark&kpmpkey=" + creditKey), "农村金融");
    EXPECT_EQ(pageTitle("/credit?channel=fieldlark&kpmpkey=" + key), "未登录");

    // Five minutes later the key has lapsed.
    ASSERT_TRUE(control("POST", "/control/clock", { { "advanceMs", 301 * 1000 } }).value("ok", false));
    EXPECT_EQ(pageTitle(jump), "未登录");
}

// The recharge site's page and the user centre's order list are signed like the other pages (each
// opens only with a key issued for it); the shopping application's download page is public.
TEST_F(FacadeJumpTokenTest, TheRechargeAndOrderPagesAreSignedAndTheDownloadPageIsPublic)
{
    auto facade = makeFacade();
    logIn(facade);
    const std::string recharge = pages() + "/chongzhi/index.action";
    const std::string orders = pages() + "/user/allOrders.action";
    const std::string rechargeKey = jumpKeyFor(facade, recharge);
    const std::string ordersKey = jumpKeyFor(facade, orders);
    // A key opens its page once, so the page opened directly has a key of its own.
    const std::string directKey = jumpKeyFor(facade, recharge);
    ASSERT_FALSE(directKey.empty());
    ASSERT_FALSE(rechargeKey.empty());
    ASSERT_FALSE(ordersKey.empty());
    struct Case {
        const char* name;
        std::string pathAndQuery;
        std::string title;
    };
    const Case cases[] = {
        { "recharge through the jump", "/mobile/jump?kpmpkey=" + rechargeKey + "&to=" + recharge, "话费充值" },
        { "recharge with its key", "/chongzhi/index.action?kpmpkey=" + directKey, "话费充值" },
        { "orders with their key", "/user/allOrders.action?kpmpkey=" + ordersKey, "我的订单" },
        { "orders with the recharge key", "/user/allOrders.action?kpmpkey=" + rechargeKey, "未登录" },
        { "recharge without a key", "/chongzhi/index.action", "未登录" },
        { "the download page", "/active/download/download.html", "下载栖槐商城" },
        { "the download page with a query", "/active/download/download.html?from=app", "下载栖槐商城" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pageTitle(c.pathAndQuery), c.title);
    }
}

TEST_F(FacadeJumpTokenTest, AJumpKeyHandedBackLogsTheAppIn)
{
    auto first = makeFacade();
    logIn(first);
    const std::string key = jumpKeyFor(first, pages() + "/recharge");
    ASSERT_FALSE(key.empty());

    // Another installation's facade, without a login, takes the key from a web page.
    auto facade = makeFacade();
    facade->tlvInfo()->update([](KPLoginTLVInfo& info) {
        info.setPin(std::nullopt);
        info.setTgtA2(std::nullopt);
    });
    delegate_->clear();
    facade->H5BackToAppWithToken(key);
    ASSERT_TRUE(awaitCalls(1, facade));
    EXPECT_EQ(delegate_->calls(), std::vector<std::string>({ "onH5BackToAppSuccess" }));
    EXPECT_EQ(facade->a2Info()->pin(), first->a2Info()->pin());
    EXPECT_EQ(formCallCode(*facade->a2Info()->pin(), *facade->a2Info()->a2()), 0);

    delegate_->clear();
    facade->H5BackToAppWithToken("AAJhYgB7AAMBAgM");
    ASSERT_TRUE(awaitCalls(1, facade));
    EXPECT_EQ(delegate_->calls(), std::vector<std::string>({ "onH5BackToAppFailed(11,text)" }));
}

TEST_F(FacadeJumpTokenTest, OutcomesThatWouldLeaveAPageWaiting)
{
    auto facade = makeFacade();
    logIn(facade);

    // Status 0 without a token: the failure method instead of silence.
    ASSERT_TRUE(control("POST", "/control/account/omit", { { "mainCmd", 2 }, { "subCmd", 9 }, { "types", { 0x11 } } })
                    .value("ok", false));
    delegate_->clear();
    facade->requestJumpToken(jumpText(pages() + "/wallet"));
    ASSERT_TRUE(awaitCalls(1, facade));
    EXPECT_EQ(delegate_->calls(), std::vector<std::string>({ "onJumpTokenError(-102)" }));

    // A second request while the first runs is refused at once, on the caller's thread, and only
    // the first is sent.
    const size_t sentBefore = commandAttempts().size();
    delegate_->clear();
    facade->requestJumpToken(jumpText(pages() + "/wallet"));
    facade->requestJumpToken(jumpText(pages() + "/recharge"));
    ASSERT_EQ(delegate_->calls(), std::vector<std::string>({ "onJumpTokenError(-103)" }));
    EXPECT_EQ(delegate_->threads().front(), testThread_);
    ASSERT_TRUE(awaitCalls(2, facade));
    EXPECT_EQ(delegate_->calls().back(), "onJumpTokenSuccess");
    EXPECT_EQ(commandAttempts().size(), sentBefore + 1);

    // After logout the request carries no pin and no ticket, and the service refuses it.
    facade->logout();
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return !facade->tlvInfo()->snapshot().tgtA2(); }));
    delegate_->clear();
    facade->requestJumpToken(jumpText(pages() + "/wallet"));
    ASSERT_TRUE(awaitCalls(1, facade));
    EXPECT_EQ(delegate_->calls(), std::vector<std::string>({ "onJumpTokenFailed(11,text)" }));
}

} // namespace
