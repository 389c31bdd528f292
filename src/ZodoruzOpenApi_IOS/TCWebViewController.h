#pragma once

// The page screen of the KW library's own windows: one web view filling the view and a grey
// spinner over it while a page loads. It loads `requestURLStr` (a bundled "local.html" from the
// resource folder, any other address from the network without the cache), fills `webTitle` from
// the page when the opener gave none, and reports loading and closing to its delegate, which it
// holds weakly. The close report reaches the delegate once: the delegate is cleared after it,
// whether the close button or the view's disappearance came first.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/phone/UIWebView.h"
#include "platform/uikit/UIInterfaceOrientation.h"
#include "platform/uikit/UIViewController.h"

namespace platform {
class UIActivityIndicatorView;
} // namespace platform

class TCWebViewController;

class TCWebViewControllerDelegate {
public:
    virtual ~TCWebViewControllerDelegate() = default;
    virtual void webViewControllerDidCloseWithLastError(const std::shared_ptr<TCWebViewController>& /*controller*/,
        const std::optional<platform::NSError>& /*error*/)
    {
    }
    virtual void webViewControllerDidFailLoadWithError(const std::shared_ptr<TCWebViewController>& /*controller*/,
        const platform::NSError& /*error*/)
    {
    }
    virtual bool webViewControllerShouldStartLoadWithRequest(const std::shared_ptr<TCWebViewController>& /*controller*/,
        const std::shared_ptr<platform::NSURLRequest>& /*request*/, platform::UIWebViewNavigationType /*type*/)
    {
        return true;
    }
    virtual bool webViewControllerShouldAutorotateToInterfaceOrientation(const std::shared_ptr<
                                                                             TCWebViewController>& /*controller*/,
        platform::UIInterfaceOrientation /*orientation*/)
    {
        return true;
    }
    virtual platform::UIInterfaceOrientationMask supportedInterfaceOrientationsWithWebVC(
        const std::shared_ptr<TCWebViewController>& /*controller*/)
    {
        return platform::UIInterfaceOrientationMaskAll;
    }
    virtual bool shouldAutorotateWithWebVC(const std::shared_ptr<TCWebViewController>& /*controller*/) { return true; }
};

class TCWebViewController final : public platform::UIViewController, public platform::UIWebViewDelegate {
public:
    // -[TCWebViewController initWithNibName:bundle:]
    static std::shared_ptr<TCWebViewController> create();

    TCWebViewController(const TCWebViewController&) = delete;
    TCWebViewController& operator=(const TCWebViewController&) = delete;

    void loadReqURL();
    void stopLoad();
    // The page is done: the close report (once), then the delegate is cleared.
    void doClose();

    // Rotation, asked of the delegate.
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation orientation);
    platform::UIInterfaceOrientationMask supportedInterfaceOrientations();
    bool shouldAutorotate();

    int nloadCount() const { return nloadCount_; }
    bool isFinished() const { return finished_; }
    const std::shared_ptr<platform::UIWebView>& webview() const { return webview_; }
    const std::shared_ptr<platform::UIActivityIndicatorView>& activityIndicatorView() const
    {
        return activityIndicatorView_;
    }
    const std::optional<std::string>& webTitle() const { return webTitle_; }
    void setWebTitle(std::optional<std::string> title) { webTitle_ = std::move(title); }
    const std::optional<std::string>& requestURLStr() const { return requestURLStr_; }
    void setRequestURLStr(std::optional<std::string> address) { requestURLStr_ = std::move(address); }
    const std::optional<platform::NSError>& error() const { return error_; }
    std::shared_ptr<TCWebViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TCWebViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    // UIWebViewDelegate
    bool webViewShouldStartLoadWithRequest(const std::shared_ptr<platform::UIWebView>& webView,
        const std::shared_ptr<platform::NSURLRequest>& request, platform::UIWebViewNavigationType type) override;
    void webViewDidStartLoad(const std::shared_ptr<platform::UIWebView>& webView) override;
    void webViewDidFinishLoad(const std::shared_ptr<platform::UIWebView>& webView) override;
    void webViewDidFailLoadWithError(const std::shared_ptr<platform::UIWebView>& webView,
        const platform::NSError& error) override;

private:
    TCWebViewController() = default;
    // The close report and the clearing of the delegate.
    void reportClose();

    int nloadCount_ = 0;
    bool finished_ = false;
    std::shared_ptr<platform::UIWebView> webview_;
    std::shared_ptr<platform::UIActivityIndicatorView> activityIndicatorView_;
    std::optional<std::string> webTitle_;
    std::optional<std::string> requestURLStr_;
    std::optional<platform::NSError> error_;
    std::weak_ptr<TCWebViewControllerDelegate> delegate_;
};
