// The web login on a test application of the simulated phone, with the open platform of an
// in-process fieldlark-backend serving the page: how each end of the page (the redirect with the
// token, the cancel address, a browser's return) reaches a recording login delegate, once.

#include <atomic>
#include <cctype>
#include <filesystem>

#include <gtest/gtest.h>
#include <httplib.h>

#include "backend/core/BackendServer.h"
#include "backend/core/RequestLog.h"
#include "backend/kwopen/KWOpenPlatform.h"
#include "platform/net/NetworkHostMap.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"
#include "src/ZodoruzOpenApi_IOS/TCLoginViewKit.h"
#include "tests/backend/BackendFixture.h"
#include "tests/src/ZodoruzOpenApi_IOS/KWScreensPhone.h"

namespace {

using fieldlark::test::kKWScreensAppId;
using fieldlark::test::runUntil;

struct LoginReport {
    bool success = false;
    std::optional<platform::NSError> error;
    std::optional<std::string> serial;
};

class RecordingLoginDelegate : public TCLoginViewDelegate {
public:
    std::vector<LoginReport> reports;
    void loginViewKitDidSucceedLogin(const std::shared_ptr<TCLoginViewKit>&,
        const std::optional<std::string>& serial) override
    {
        reports.push_back({ true, std::nullopt, serial });
    }
    void loginViewKitDidFailuredWithError(const std::shared_ptr<TCLoginViewKit>&,
        const std::optional<platform::NSError>& error, const std::optional<std::string>& serial) override
    {
        reports.push_back({ false, error, serial });
    }
};

// Records every address it is opened with, as a browser on the phone would take it.
class RecordingBrowser : public platform::UIApplicationDelegate {
public:
    explicit RecordingBrowser(std::shared_ptr<std::vector<std::string>> opened)
        : opened_(std::move(opened))
    {
    }
    bool applicationOpenURL(const std::shared_ptr<platform::UIApplication>&,
        const std::shared_ptr<platform::NSURL>& url, const std::optional<std::string>&, const nlohmann::json&) override
    {
        opened_->push_back(url->absoluteString());
        return true;
    }
    bool respondsToApplicationOpenURL() const override { return true; }

private:
    std::shared_ptr<std::vector<std::string>> opened_;
};

class TCLoginViewKitTest : public fieldlark::test::KWScreensPhoneTest {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter { 0 };
        dataDir_ = folder.path() / ("backend-" + std::to_string(counter++));
        backend::BackendServer::Options options;
        options.dataDir = dataDir_;
        server_ = std::make_unique<backend::BackendServer>(options);
        auto error = server_->start();
        ASSERT_FALSE(error.has_value()) << error->message;
        auto& hosts = platform::NetworkHostMap::shared();
        hosts.mapHost(TCOSDKEndpoints::kOpenApiHost, 80, server_->ports().kwOpen);
        hosts.mapHost(TCOSDKEndpoints::kOpenApiHost, 443, server_->ports().kwOpenTls);
        hosts.mapHost(TCOSDKEndpoints::kHomeHost, 80, server_->ports().kwOpen);
        hosts.setTrustedCertificateFile(server_->caFile().string());
        KWScreensPhoneTest::SetUp();
        if (HasFatalFailure())
            return;
        kit = TCLoginViewKit::initWithAppId(std::string(kKWScreensAppId), std::nullopt,
            { "get_user_info", "get_simple_userinfo" }, delegate);
        kit->setSerial(std::string("7"));
    }

    void TearDown() override
    {
        if (kit)
            kit->doCloseWithNotAnimation();
        kit.reset();
        KWScreensPhoneTest::TearDown();
        auto& hosts = platform::NetworkHostMap::shared();
        hosts.unmapHost(TCOSDKEndpoints::kOpenApiHost, 80);
        hosts.unmapHost(TCOSDKEndpoints::kOpenApiHost, 443);
        hosts.unmapHost(TCOSDKEndpoints::kHomeHost, 80);
        server_.reset();
    }

    void installBrowser(const std::string& identifier, const std::string& scheme)
    {
        platform::PhoneApplication browser;
        browser.bundleIdentifier = identifier;
        browser.displayName = identifier;
        browser.urlSchemes = { scheme };
        browser.makeDelegate = [opened = browserOpened] { return std::make_shared<RecordingBrowser>(opened); };
        ASSERT_TRUE(phone->installApplication(browser).hasValue());
    }

    // Opens the page in the web window and waits until it has loaded.
    void openPage()
    {
        ASSERT_TRUE(kit->open());
        ASSERT_TRUE(kit->window());
        const auto page = kit->webViewController()->webview();
        ASSERT_TRUE(runUntil([&] { return page->request() != nullptr && !page->isLoading(); })) << [&] {
            std::string paths;
            for (const auto& entry : server_->requestLog().since(0))
                paths += entry.path + " " + std::to_string(entry.status) + "; ";
            return paths;
        }() << " loading " << page->isLoading() << " reports " << delegate->reports.size();
        ASSERT_TRUE(settle(kit->window()));
    }

    // Waits until the kit's window has slid out and gone.
    bool closes()
    {
        return waitSliding([&] { return kit->window() == nullptr; }, [&] { return kit->isClosing(); });
    }

    // The page goes to `address`; answers once the window is gone.
    bool pageGoesTo(const std::string& address)
    {
        const auto page = kit->webViewController()->webview();
        page->followLinkForTesting(address);
        return closes();
    }

    // A browser login under way, and the address its return would come back on.
    std::string startBrowserLogin(const std::string& serial)
    {
        kit->setSerial(serial);
        EXPECT_TRUE(kit->openWithSafari());
        EXPECT_TRUE(runUntil([&] { return !browserOpened->empty(); }));
        return browserOpened->empty() ? std::string() : browserOpened->back();
    }

    // The token key the login page was given in the browser's address.
    static std::string tokenKeyOf(const std::string& browserAddress)
    {
        const auto at = browserAddress.find("token_key=");
        return at == std::string::npos ? std::string()
                                       : browserAddress.substr(at + 10, browserAddress.find('&', at) - at - 10);
    }

    std::string callback(const std::string& fragment) const
    {
        return std::string("zodoruz") + kKWScreensAppId + "://" + TCOSDKEndpoints::kCallbackHost + "/?#" + fragment;
    }

    // Scripts the back-end's next login answer.
    void scriptLogin(const nlohmann::json& answer)
    {
        httplib::Client control("127.0.0.1", server_->ports().control);
        const auto reply = control.Post("/control/kw/login", answer.dump(), "application/json");
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->status, 200) << reply->body;
    }

    // What the back-end's grant answers for the page a browser was opened on: the Location of its
    // redirect.
    std::string grantInBrowser(const std::string& browserAddress)
    {
        const std::string prefix = "mkwbrowser://url=https://kwopenapi.fieldlark.test/oauth2.0/m_authorize?";
        EXPECT_TRUE(browserAddress.starts_with(prefix)) << browserAddress;
        httplib::SSLClient tls(TCOSDKEndpoints::kOpenApiHost, server_->ports().kwOpenTls);
        tls.set_hostname_addr_map({ { TCOSDKEndpoints::kOpenApiHost, "127.0.0.1" } });
        tls.set_ca_cert_path(server_->caFile().c_str());
        tls.enable_server_certificate_verification(true);
        const auto reply = tls.Get("/oauth2.0/m_authorize/grant?" + browserAddress.substr(prefix.size()));
        EXPECT_TRUE(reply);
        if (!reply)
            return {};
        EXPECT_EQ(reply->status, 302) << reply->body;
        return reply->get_header_value("Location");
    }

    std::filesystem::path dataDir_;
    std::unique_ptr<backend::BackendServer> server_;
    std::shared_ptr<RecordingLoginDelegate> delegate = std::make_shared<RecordingLoginDelegate>();
    std::shared_ptr<TCLoginViewKit> kit;
    std::shared_ptr<std::vector<std::string>> browserOpened = std::make_shared<std::vector<std::string>>();
};

TEST_F(TCLoginViewKitTest, ThePageRequestCarriesTheWebViewParameters)
{
    openPage();
    const auto address = kit->requestUrl().value_or("");
    EXPECT_TRUE(address.starts_with("https://kwopenapi.fieldlark.test/oauth2.0/m_authorize?")) << address;
    for (const char* part :
        { "response_type=token", "client_id=1104862731", "redirect_uri=auth%3A%2F%2Fkwhome.fieldlark.test",
            "display=mobile", "state=test", "switch=1", "scope=get_user_info%2Cget_simple_userinfo", "sdkv=2.8" })
        EXPECT_NE(address.find(part), std::string::npos) << part << " in " << address;
    EXPECT_EQ(address.find("browser_error"), std::string::npos);
    EXPECT_EQ(address.find("token_key"), std::string::npos);
}

TEST_F(TCLoginViewKitTest, APersonGrantsOnTheBackEndPage)
{
    openPage();
    const auto window = kit->window();
    const auto page = kit->webViewController()->webview();
    ASSERT_TRUE(runUntil([&] { return showsText(window, "授权并登录"); }));
    EXPECT_TRUE(showsText(window, "禾岭通 申请使用你的KW帐号登录"));
    EXPECT_TRUE(showsText(window, "王建国 (10001)"));
    EXPECT_NE(page->loadedHTMLString().find("<li>get_user_info</li>"), std::string::npos);
    ASSERT_TRUE(tap(window, "授权并登录"));
    ASSERT_TRUE(closes()) << delegate->reports.size() << " loading " << page->isLoading() << " " << [&] {
        std::string paths;
        for (const auto& entry : server_->requestLog().since(0))
            paths += entry.path + " " + std::to_string(entry.status) + "; ";
        return paths;
    }();
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_TRUE(delegate->reports[0].success);
    EXPECT_TRUE(kit->accessToken().value_or("").starts_with("kwtoken"));
    EXPECT_EQ(kit->openId(), std::optional(backend::KWOpenPlatform::openIdFor(kKWScreensAppId, 10001)));
    ASSERT_TRUE(kit->expirationDate());
    EXPECT_GT(kit->expirationDate()->timeIntervalSinceNow(), 7776000 - 60);
    EXPECT_EQ(kit->payToken(), std::optional("pay" + *kit->accessToken()));
}

TEST_F(TCLoginViewKitTest, TheBackEndPagesOtherAnswersAreFailures)
{
    struct Case {
        const char* name;
        nlohmann::json scripted;
        const char* tapped;
        bool withError;
    };
    const Case cases[] = {
        { "person cancels", nullptr, "取消", false },
        { "denied", { { "deny", true } }, "授权并登录", false },
        { "error code", { { "error_code", 100 } }, "授权并登录", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->reports.clear();
        if (!c.scripted.is_null())
            scriptLogin(c.scripted);
        openPage();
        const auto window = kit->window();
        ASSERT_TRUE(runUntil([&] { return showsText(window, c.tapped); }));
        ASSERT_TRUE(tap(window, c.tapped));
        ASSERT_TRUE(closes());
        ASSERT_EQ(delegate->reports.size(), 1u);
        EXPECT_FALSE(delegate->reports[0].success);
        EXPECT_EQ(delegate->reports[0].error.has_value(), c.withError);
    }
}

TEST_F(TCLoginViewKitTest, TheBrowserLoginsTokenComesBackThroughTheKey)
{
    installBrowser("test.browser.new", "mkwbrowser");
    openPage();
    ASSERT_TRUE(runUntil([&] { return showsText(kit->window(), "用浏览器登录"); }));
    ASSERT_TRUE(tap(kit->window(), "用浏览器登录"));
    ASSERT_TRUE(runUntil([&] { return !browserOpened->empty(); }));
    EXPECT_EQ(kit->errorUrl(), std::optional<std::string>("http://kwhome.fieldlark.test/favorite/share_error.html"));
    EXPECT_TRUE(kit->isUseSafari());
    const auto location = grantInBrowser(browserOpened->back());
    ASSERT_TRUE(location.starts_with("zodoruz1104862731://kwcallback.fieldlark.test/?#access_token=")) << location;
    EXPECT_TRUE(kit->handleOpenURL(location));
    ASSERT_TRUE(runUntil([&] { return !delegate->reports.empty(); }));
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_TRUE(delegate->reports[0].success);
    EXPECT_TRUE(kit->accessToken().value_or("").starts_with("kwtoken"));
}

TEST_F(TCLoginViewKitTest, AGrantThatLastsNoTimeIsAFailure)
{
    installBrowser("test.browser.new", "mkwbrowser");
    scriptLogin({ { "expires_in", 0 } });
    const auto location = grantInBrowser(startBrowserLogin("41"));
    ASSERT_NE(location.find("expires_in=0"), std::string::npos) << location;
    EXPECT_TRUE(kit->handleOpenURL(location));
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_FALSE(delegate->reports[0].success);
    EXPECT_TRUE(delegate->reports[0].error.has_value());
}

TEST_F(TCLoginViewKitTest, TheRedirectWithTheTokenEndsTheLoginInSuccess)
{
    struct Case {
        const char* name;
        const char* separator;
    };
    for (const Case c : { Case { "fragment", "#" }, Case { "query", "?" } }) {
        SCOPED_TRACE(c.name);
        delegate->reports.clear();
        kit->clearData();
        kit->setAuthorData(std::string(kKWScreensAppId), std::nullopt, {});
        openPage();
        const auto before = platform::NSDate::date();
        ASSERT_TRUE(pageGoesTo(std::string("auth://kwhome.fieldlark.test") + c.separator
            + "access_token=AT1&openid=OID1&expires_in=600&pay_token=PT&encrytoken=ET&extra=x%20y&state=test"));
        ASSERT_EQ(delegate->reports.size(), 1u);
        EXPECT_TRUE(delegate->reports[0].success);
        EXPECT_EQ(delegate->reports[0].serial, std::optional<std::string>("7"));
        EXPECT_EQ(kit->accessToken(), std::optional<std::string>("AT1"));
        EXPECT_EQ(kit->openId(), std::optional<std::string>("OID1"));
        EXPECT_EQ(kit->encryToken(), std::optional<std::string>("ET"));
        EXPECT_EQ(kit->payToken(), std::optional<std::string>("PT"));
        EXPECT_EQ(kit->passData(), nlohmann::json({ { "pay_token", "PT" }, { "extra", "x y" } }));
        ASSERT_TRUE(kit->expirationDate());
        EXPECT_NEAR(kit->expirationDate()->timeIntervalSinceDate(before), 600, 5);
        EXPECT_EQ(keyWindow(), appWindow());
    }
}

TEST_F(TCLoginViewKitTest, OddRedirectsEndTheLoginOnceWithoutHarm)
{
    const std::string big(64 * 1024, 'A');
    struct Case {
        const char* name;
        std::string address;
        bool success;
        std::optional<std::size_t> tokenSize;
    };
    const Case cases[] = {
        { "no token", "auth://kwhome.fieldlark.test#openid=O&expires_in=60", false, std::nullopt },
        { "expiry not a number", "auth://kwhome.fieldlark.test#access_token=T&expires_in=abc", true, 1 },
        { "64 KiB token", "auth://kwhome.fieldlark.test#access_token=" + big + "&expires_in=60", true, big.size() },
        { "empty token", "auth://kwhome.fieldlark.test?access_token=&expires_in=60", false, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->reports.clear();
        kit->clearData();
        kit->setAuthorData(std::string(kKWScreensAppId), std::nullopt, {});
        openPage();
        ASSERT_TRUE(pageGoesTo(c.address));
        ASSERT_EQ(delegate->reports.size(), 1u);
        EXPECT_EQ(delegate->reports[0].success, c.success);
        if (c.tokenSize) {
            EXPECT_EQ(kit->accessToken().value_or("").size(), *c.tokenSize);
        }
    }
}

TEST_F(TCLoginViewKitTest, CancelAndCloseAreFailures)
{
    openPage();
    ASSERT_TRUE(pageGoesTo(std::string("zodoruz") + kKWScreensAppId + "://cancel"));
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_FALSE(delegate->reports[0].success);
    EXPECT_FALSE(delegate->reports[0].error.has_value()) << "the user's own cancel";

    delegate->reports.clear();
    openPage();
    ASSERT_TRUE(tap(kit->window(), "关闭"));
    ASSERT_TRUE(closes());
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_FALSE(delegate->reports[0].success);
}

TEST_F(TCLoginViewKitTest, ARedirectURIWithoutSchemeIsTheHostWhole)
{
    kit->setAuthorData(std::string(kKWScreensAppId), std::string("my.host"), {});
    openPage();
    EXPECT_NE(kit->requestUrl()->find("redirect_uri=auth%3A%2F%2Fmy.host"), std::string::npos);
    ASSERT_TRUE(pageGoesTo("auth://my.host#access_token=A&expires_in=60&openid=O"));
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_TRUE(delegate->reports[0].success);
}

TEST_F(TCLoginViewKitTest, WithBothBrowsersOnlyTheNewOneOpens)
{
    installBrowser("test.browser.new", "mkwbrowser");
    installBrowser("test.browser.old", "mtbbrowser");
    const auto opened = startBrowserLogin("11");
    ASSERT_TRUE(runUntil(
        [&] { return phone->frontApplicationIdentifier() == std::optional<std::string>("test.browser.new"); }));
    EXPECT_EQ(browserOpened->size(), 1u);
    EXPECT_TRUE(opened.starts_with("mkwbrowser://url=https://kwopenapi.fieldlark.test/oauth2.0/m_authorize?"))
        << opened;
    for (const char* part : { "browser=1", "serial=11", "b_time=", "token_key=" })
        EXPECT_NE(opened.find(part), std::string::npos) << part;
    const auto key = tokenKeyOf(opened);
    EXPECT_TRUE(key.size() >= 2 && key.size() <= 16 && key.size() % 2 == 0) << key;
}

TEST_F(TCLoginViewKitTest, TheBrowsersReturnIsReadOnceWithItsKey)
{
    installBrowser("test.browser.new", "mkwbrowser");
    const auto key = tokenKeyOf(startBrowserLogin("21"));
    ASSERT_FALSE(key.empty());
    const auto cipher = TcApiTool::encryAccessToken(std::string("TOKEN-21"), key);
    ASSERT_TRUE(cipher);
    const auto address = callback("access_token=" + *cipher + "&openid=OID&expires_in=7776000&serial=21");
    // Another serial, and then the right one twice: only the first right one counts.
    EXPECT_FALSE(kit->handleOpenURL(callback("access_token=" + *cipher + "&expires_in=60&serial=99")));
    EXPECT_TRUE(kit->handleOpenURL(address));
    EXPECT_FALSE(kit->handleOpenURL(address));
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_TRUE(delegate->reports[0].success);
    EXPECT_EQ(delegate->reports[0].serial, std::optional<std::string>("21"));
    EXPECT_EQ(kit->accessToken(), std::optional<std::string>("TOKEN-21"));
    EXPECT_EQ(kit->openId(), std::optional<std::string>("OID"));
}

TEST_F(TCLoginViewKitTest, BrowserReturnsThatBringNoLoginAreFailures)
{
    installBrowser("test.browser.new", "mkwbrowser");
    struct Case {
        const char* name;
        std::string fragment; // "%s" stands for the serial
        bool handled;
        bool reported;
        bool withError;
    };
    const Case cases[] = {
        { "declined", "error=access_denied", true, true, false },
        { "error code", "error=access_denied&error_code=100", true, true, true },
        { "other error", "error=server_busy", true, true, true },
        { "no expiry", "access_token=%t&expires_in=0", true, true, true },
        { "expiry not a number", "access_token=%t&expires_in=abc", true, true, true },
        { "odd-length token", "access_token=abc&expires_in=60", true, true, true },
        { "token not hex", "access_token=zz&expires_in=60", true, true, true },
    };
    int serial = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->reports.clear();
        kit->clearData();
        kit->setAuthorData(std::string(kKWScreensAppId), std::nullopt, {});
        const std::string number = std::to_string(++serial);
        const auto key = tokenKeyOf(startBrowserLogin(number));
        std::string fragment = c.fragment;
        if (const auto at = fragment.find("%t"); at != std::string::npos)
            fragment.replace(at, 2, TcApiTool::encryAccessToken(std::string("T"), key).value_or(""));
        EXPECT_EQ(kit->handleOpenURL(callback(fragment + "&serial=" + number)), c.handled);
        ASSERT_EQ(delegate->reports.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_FALSE(delegate->reports[0].success);
            EXPECT_EQ(delegate->reports[0].error.has_value(), c.withError);
            EXPECT_EQ(delegate->reports[0].serial, std::optional<std::string>(number));
        }
    }
}

TEST_F(TCLoginViewKitTest, AReturnsCallbackRunsOnlyWhenItIsAPlainName)
{
    installBrowser("test.browser.new", "mkwbrowser");
    struct Case {
        const char* name;
        const char* cb;
        bool runs;
    };
    const Case cases[] = {
        { "plain", "window.$kw.done_1", true },
        { "statement", "alert(1);x", false },
        { "call", "a(b)", false },
    };
    int serial = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openPage();
        const auto page = kit->webViewController()->webview();
        const std::string number = std::to_string(++serial);
        startBrowserLogin(number);
        ASSERT_TRUE(kit->handleOpenURL(
            callback("error=access_denied&cb=" + backend::testing::escape(c.cb) + "&serial=" + number)));
        ASSERT_TRUE(closes());
        const auto after = page->evaluatedScripts();
        const bool ran = std::any_of(after.begin(), after.end(),
            [&](const std::string& script) { return script.starts_with(std::string(c.cb) + "("); });
        EXPECT_EQ(ran, c.runs);
    }
    // A return for no login under way runs nothing.
    openPage();
    const auto page = kit->webViewController()->webview();
    EXPECT_FALSE(kit->handleOpenURL(callback("cb=done&serial=999")));
    ASSERT_TRUE(settle(kit->window()));
    for (const auto& script : page->evaluatedScripts())
        EXPECT_EQ(script, "document.title");
    EXPECT_TRUE(kit->window());
}

TEST_F(TCLoginViewKitTest, NoBrowserAndNoSchemeMeanNoBrowserLogin)
{
    kit->setSerial(std::string("31"));
    // Neither KW browser: the system browser takes the https address.
    EXPECT_TRUE(kit->openWithSafari());
    EXPECT_EQ(kit->pendingBrowserLogins(), 1u);
    kit->setAuthorData(std::string("999"), std::nullopt, {});
    EXPECT_FALSE(kit->openWithSafari()) << "the application registers no zodoruz999 scheme";
    kit->setAuthorData(std::nullopt, std::nullopt, {});
    EXPECT_FALSE(kit->openWithSafari());
    EXPECT_FALSE(kit->open());
}

} // namespace
