/*
 * Starts the backend, points each SDK host's port 80 at the backend's KW open port, then starts a
 * phone whose one application is the sharing application and registers that application's id and
 * plugin scheme with the KW share side. Addresses opened into the application are recorded and
 * then passed to `handleOpenURL` with a responder, and that responder writes each response into
 * the same `WebShareHeard` the fixture holds. Static helpers read the share page's window and
 * rendered labels and buttons. `TearDown` undoes `SetUp` in reverse order.
 */
#pragma once

// A simulated phone for the web share's tests, against the KW open platform of
// an in-process fieldlark-backend: a sharing application ("禾岭通", schemes
// "zodoruz1104862731" and "KW41DADE0B", a window whose root says "应用首页")
// launched, current and registered with the KW share side, whose open-URL
// handler hands every address to `KWApiInterface::handleOpenURL` and keeps the
// responses it hears. KW is not installed unless a test installs it.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/NetworkHostMap.h"
#include "platform/phone/UIWebView.h"
#include "platform/uikit/UIButton.h"
#include "src/KWApi/KWApi.h"
#include "src/KWApi/KWApiInterface.h"
#include "src/KWApi/KWApiInterfaceDelegate.h"
#include "src/KWApi/KWApiMessage.h"
#include "src/KWApi/KWApiNewsObject.h"
#include "src/KWApi/KWBaseResp.h"
#include "src/KWApi/KWWebViewKit.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "src/ZodoruzOpenApi_IOS/TCWebViewController.h"
#include "tests/backend/BackendFixture.h"
#include "tests/support/KWTestPhone.h"
#include "tests/support/TemporaryDirectory.h"

namespace fieldlark::test {

inline constexpr char kWebShareApp[] = "com.test.kwwebshare";
// The id is registered with the share side and also forms the "zodoruz" scheme in `schemes()`.
inline constexpr char kWebShareAppId[] = "1104862731";
inline constexpr char kWebShareScheme[] = "KW41DADE0B";

// What the application heard: each address it was opened with, and each
// response.
struct WebShareHeard {
    std::vector<std::string> opened;
    // {error, description}
    std::vector<std::pair<std::string, std::string>> responses;
};

class WebShareResponder : public KWApiInterfaceDelegate {
public:
    explicit WebShareResponder(std::shared_ptr<WebShareHeard> heard)
        : heard_(std::move(heard))
    {
    }
    // A missing result or description is stored as "(none)", so tests can tell it apart from an
    // empty string.
    void onResp(const std::shared_ptr<KWBaseResp>& resp) override
    {
        heard_->responses.emplace_back(resp->result().value_or("(none)"), resp->errorDescription().value_or("(none)"));
    }

private:
    std::shared_ptr<WebShareHeard> heard_;
};

class WebShareAppDelegate : public HomeWindowAppDelegate {
public:
    // `heard_` is declared before `responder_`, so it already holds the shared record when the
    // responder is built from it.
    explicit WebShareAppDelegate(std::shared_ptr<WebShareHeard> heard)
        : heard_(std::move(heard))
        , responder_(std::make_shared<WebShareResponder>(heard_))
    {
    }
    bool applicationOpenURL(const std::shared_ptr<platform::UIApplication>&,
        const std::shared_ptr<platform::NSURL>& url, const std::optional<std::string>&, const nlohmann::json&) override
    {
        // The address is recorded before it is handled, so it is kept even when `handleOpenURL`
        // returns false.
        heard_->opened.push_back(url->absoluteString());
        return KWApiInterface::handleOpenURL(url, responder_);
    }
    bool respondsToApplicationOpenURL() const override { return true; }

private:
    std::shared_ptr<WebShareHeard> heard_;
    std::shared_ptr<WebShareResponder> responder_;
};

class KWWebSharePhoneTest : public backend::testing::BackendFixture, protected KWWindowHands {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The hosts are mapped before the phone starts, so the application's first requests
        // already reach the backend.
        for (const char* host : mappedHosts())
            platform::NetworkHostMap::shared().mapHost(host, 80, ports_.kwOpen);
        platform::PhoneApplication application;
        application.bundleIdentifier = kWebShareApp;
        application.displayName = "禾岭通";
        application.urlSchemes = schemes();
        application.bundlePath = folder.path() / "bundle";
        // The lambda copies the shared pointer, so every delegate the phone makes writes into this
        // fixture's `heard`.
        application.makeDelegate = [heard = heard] { return std::make_shared<WebShareAppDelegate>(heard); };
        // Fills `phone` and `scope`; a fatal failure here skips the registrations below.
        startTestPhone(folder.path() / "device", std::move(application), phone, scope);
        if (HasFatalFailure())
            return;
        KWApi::registerZURidovorAppId(std::string(kWebShareAppId));
        KWApi::registerPluginWithId(std::string(kWebShareScheme));
    }

    void TearDown() override
    {
        // The phone stops before the hosts are unmapped and before the backend goes down, so
        // nothing it still sends finds them gone.
        stopTestPhone(phone, scope);
        for (const char* host : mappedHosts())
            platform::NetworkHostMap::shared().unmapHost(host, 80);
        BackendFixture::TearDown();
    }

    // Virtual so a derived fixture can launch the application with other schemes; the default
    // gives both.
    virtual std::vector<std::string> schemes() const
    {
        return { std::string("zodoruz") + kWebShareAppId, kWebShareScheme };
    }
    static std::vector<const char*> mappedHosts()
    {
        return { TCOSDKEndpoints::kOrchardHost, TCOSDKEndpoints::kOpenApiHost, TCOSDKEndpoints::kFusionHost,
            TCOSDKEndpoints::kStatsHost, TCOSDKEndpoints::kReportHost, TCOSDKEndpoints::kSpeedHost,
            TCOSDKEndpoints::kConnectHost, TCOSDKEndpoints::kHomeHost };
    }

    // Builds a news message with a fixed target address; only the title, summary, message type and
    // preview address vary.
    static std::shared_ptr<KWApiMessage> news(std::optional<std::string> title, std::optional<std::string> summary,
        uint32_t type = KWApiMessageTypeSendMessageToKW,
        const std::string& preview = "http://promotion.fieldlark.test/p.png")
    {
        auto object
            = KWApiNewsObject::objectWithURL(platform::NSURL::URLWithString("http://promotion.fieldlark.test/r/1"),
                std::move(title), std::move(summary), platform::NSURL::URLWithString(preview));
        return KWApiMessage::messageWithObject(object, type);
    }

    // The share page's web view while the share window is open.
    static std::shared_ptr<platform::UIWebView> shareWebView()
    {
        const auto& kit = KWWebViewKit::instance()->webViewKit();
        // A missing kit or controller at any step gives nullptr rather than failing.
        const auto& controller = kit ? kit->webViewController() : nullptr;
        return controller ? controller->webview() : nullptr;
    }
    // The texts of the share page's plain form.
    static std::vector<std::string> pageTexts()
    {
        std::vector<std::string> texts;
        const auto web = shareWebView();
        if (!web)
            return texts;
        // Texts follow the order of `renderedViews`. Labels give their text, buttons their
        // normal-state title (or "" when there is none), and any other view is skipped.
        for (const auto& view : web->renderedViews()) {
            if (const auto label = std::dynamic_pointer_cast<platform::UILabel>(view))
                texts.push_back(label->text());
            else if (const auto button = std::dynamic_pointer_cast<platform::UIButton>(view))
                texts.push_back(button->titleForState(platform::UIControlStateNormal).value_or(""));
        }
        return texts;
    }
    static bool pageShows(const std::string& text)
    {
        const auto texts = pageTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // The share window is gone (or never opened).
    static bool windowClosed()
    {
        const auto& kit = KWWebViewKit::instance()->webViewKit();
        return !kit || !kit->window();
    }
    // Waits until the share window has slid out.
    static bool waitWindowClosed()
    {
        // The second predicate holds while the window still exists and its kit reports it is
        // closing.
        return waitSliding([] { return windowClosed(); },
            [] { return !windowClosed() && KWWebViewKit::instance()->webViewKit()->isClosing(); });
    }

    // Reads the "shares" member of the backend's reply to GET "/control/kw/shares".
    nlohmann::json storedShares() const { return control("GET", "/control/kw/shares")["shares"]; }

    TemporaryDirectory folder;
    std::shared_ptr<platform::SimulatedPhone> phone;
    std::unique_ptr<platform::ApplicationContext::Scope> scope;
    std::shared_ptr<WebShareHeard> heard = std::make_shared<WebShareHeard>();
};

} // namespace fieldlark::test
