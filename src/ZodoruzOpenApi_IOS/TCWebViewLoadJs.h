#pragma once

// Writes the facade's encrypted token into the local storage of the Orchard static-page host's
// pages: a hidden, zero-sized web view in the key window loads that host's page, and the storage
// script is evaluated whenever the view is about to load an address on that host. The view goes
// when the page has finished or failed; a new request replaces a pending one.
//
// The key and the value reach the script as JSON string literals with "</", U+2028 and U+2029
// escaped as well, so that no value (a quote, a backslash, a line break, a closing script tag)
// can end the literal and run as script of its own.
//
// One shared instance per application process. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/phone/UIWebView.h"

class TCWebViewLoadJs final : public platform::UIWebViewDelegate, public std::enable_shared_from_this<TCWebViewLoadJs> {
public:
    static std::shared_ptr<TCWebViewLoadJs> getInstance();
    // Drops the shared instance (the facade's release).
    static void clear();

    // -[TCWebViewLoadJs loadJS:openId:andKey:]: nothing unless all three are present.
    void loadJS(const std::optional<std::string>& appId, const std::optional<std::string>& openId,
        const std::optional<std::string>& key);

    // The storage script for the storage key "<openId>_<appId>" and the value.
    static std::string storageScript(std::string_view storageKey, std::string_view value);
    // A JSON string literal that is also safe inside a page's script element.
    static std::string scriptStringLiteral(std::string_view text);

    const std::shared_ptr<platform::UIWebView>& webView() const { return webView_; }
    // What the last write stored, and under whose open id and application id.
    const std::optional<std::string>& key() const { return key_; }
    const std::optional<std::string>& openId() const { return openId_; }
    const std::optional<std::string>& appId() const { return appId_; }

    // UIWebViewDelegate
    bool webViewShouldStartLoadWithRequest(const std::shared_ptr<platform::UIWebView>& webView,
        const std::shared_ptr<platform::NSURLRequest>& request, platform::UIWebViewNavigationType type) override;
    void webViewDidFinishLoad(const std::shared_ptr<platform::UIWebView>& webView) override;
    void webViewDidFailLoadWithError(const std::shared_ptr<platform::UIWebView>& webView,
        const platform::NSError& error) override;

private:
    TCWebViewLoadJs() = default;
    void evaluateStorage();
    void dropWebView();

    std::optional<std::string> key_;
    std::optional<std::string> openId_;
    std::optional<std::string> appId_;
    std::shared_ptr<platform::UIWebView> webView_;
};
