#pragma once

// The web login's screen: a view controller whose view holds one web view as large as the main
// screen. It loads the addresses the login hands it and, before every load, tells its delegate
// whether the page asks for the bar's cancel button to hide (an address with "#hide") or to show.
// Every load is allowed; page errors are left to the page.
//
// The web view's delegate is this screen, held weakly by the web view; the screen's own delegate
// (the login handler) is held weakly too. Main thread only.

#include <memory>
#include <string>

#include "platform/phone/UIWebView.h"
#include "platform/uikit/UIViewController.h"

class NTUIWebViewControllDelegate {
public:
    virtual ~NTUIWebViewControllDelegate() = default;
    virtual void onHiddenLeftBar() { }
    virtual void onShowLeftBar() { }
};

class NTUIWebViewControll final : public platform::UIViewController, public platform::UIWebViewDelegate {
public:
    // -[NTUIWebViewControll initWithDelegate:]
    static std::shared_ptr<NTUIWebViewControll> initWithDelegate(
        const std::weak_ptr<NTUIWebViewControllDelegate>& delegate);

    // Loads the address into the web view (its view is made first when it is not yet).
    void refresh(const std::string& address);

    const std::shared_ptr<platform::UIWebView>& webView() const { return webView_; }
    std::shared_ptr<NTUIWebViewControllDelegate> delegate() const { return delegate_.lock(); }

    void viewDidLoad() override;
    bool webViewShouldStartLoadWithRequest(const std::shared_ptr<platform::UIWebView>& webView,
        const std::shared_ptr<platform::NSURLRequest>& request,
        platform::UIWebViewNavigationType navigationType) override;

private:
    NTUIWebViewControll() = default;

    std::shared_ptr<platform::UIWebView> webView_;
    std::weak_ptr<NTUIWebViewControllDelegate> delegate_;
};
