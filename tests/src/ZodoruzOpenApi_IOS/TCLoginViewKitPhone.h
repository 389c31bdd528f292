#pragma once

// A simulated phone for the web login: the KW screens' test application with the open platform of
// an in-process fieldlark-backend serving the login page, a login kit for the application's id
// with a recording login delegate, and helpers to open the page, follow it to its end, and stand
// in for the browser a login is handed to.

#include <atomic>
#include <filesystem>

#include <gtest/gtest.h>
#include <httplib.h>

#include "backend/core/BackendServer.h"
#include "backend/core/RequestLog.h"
#include "platform/net/NetworkHostMap.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "src/ZodoruzOpenApi_IOS/TCLoginViewKit.h"
#include "tests/src/ZodoruzOpenApi_IOS/KWScreensPhone.h"

namespace fieldlark::test {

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

} // namespace fieldlark::test
