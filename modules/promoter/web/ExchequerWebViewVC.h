#pragma once

// The wallet page of the retailer's finance site, signed in through a jump token, from the home
// page's and the more page's wallet entries. While it opens it asks the service, without a
// progress view, to synchronise the promoter's wallet status; nothing is shown of the answer. It
// has the navigation bar's standard back item and no navigation rule of its own. Its network
// manager ends (its request cancelled) when the screen goes.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "login/KPLoginLoginProtocols.h"
#include "platform/phone/UIWebView.h"
#include "platform/uikit/UIViewController.h"

class KPLoginClientService;
class VcNetManager;

namespace platform {
class UIActivityIndicatorView;
} // namespace platform

class ExchequerWebViewVC : public platform::UIViewController,
                           public platform::UIWebViewDelegate,
                           public KPLoginJumpTokenProtocol {
public:
    static std::shared_ptr<ExchequerWebViewVC> create();
    ~ExchequerWebViewVC() override;

    const std::optional<std::string>& urlString() const { return urlString_; }
    void setUrlString(std::optional<std::string> urlString) { urlString_ = std::move(urlString); }
    const std::shared_ptr<platform::UIWebView>& webView() const { return webView_; }
    const std::shared_ptr<VcNetManager>& vcNetManager() const { return _vcNetManager; }
    const std::shared_ptr<platform::UIActivityIndicatorView>& indicatorView() const { return indicatorView_; }

    void viewDidLoad() override;
    // The wallet status sync; its answer is read and dropped.
    void asynExchequer();

    void webViewDidStartLoad(const std::shared_ptr<platform::UIWebView>& webView) override;
    void webViewDidFinishLoad(const std::shared_ptr<platform::UIWebView>& webView) override;
    void webViewDidFailLoadWithError(const std::shared_ptr<platform::UIWebView>& webView,
        const platform::NSError& error) override;

    void onJumpTokenSuccess(const std::string& token, const std::string& url) override;
    void onJumpTokenFailed(int status, const std::string& errorMessage) override;
    void onJumpTokenError(const platform::NSError& error) override;

protected:
    ExchequerWebViewVC() = default;

private:
    void initIndicatorView();

    std::optional<std::string> urlString_;
    std::shared_ptr<platform::UIWebView> webView_;
    std::shared_ptr<KPLoginClientService> _loginService;
    std::shared_ptr<platform::UIActivityIndicatorView> indicatorView_;
    std::shared_ptr<VcNetManager> _vcNetManager;
    bool awaitingJumpToken_ = false;
};
